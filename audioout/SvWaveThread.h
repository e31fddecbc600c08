// The wave thread and the state an output shares with it.
//
// The device driver reports every finished buffer through a callback that
// runs on a driver thread. That callback only appends a small record to the
// wave thread's list and signals its semaphore; the wave thread takes the
// records one per signal, in the order the driver reported them, and hands
// each to the output's message handler. All work on completions therefore
// happens on the wave thread, which runs at the highest priority so that
// the next buffer reaches the device before it runs dry.
//
// One wave thread lives exactly as long as one opening of the device.
// Releasing the last reference terminates it (wakes it, waits for its end)
// and frees the records it had not taken; once terminated it drops every
// further message.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/runtime/BasicThread.h"
#include "platform/runtime/SyncObjs.h"
#include "platform/waveout/WaveOut.h"

namespace velmora {

class TLockComponent;
class TSvWaveBuffer;

// Processes one driver message on the wave thread.
using TSvWaveProcessMessage = std::function<void(std::uint32_t uMsg, std::intptr_t hwo, PWaveHdr AWaveHdr)>;

// One queued driver message.
struct TSvWaveItemNode {
  TSvWaveItemNode* Next;
  std::intptr_t hwo;
  std::uint32_t uMsg;
  PWaveHdr WaveHdr;
};
using PSvWaveItemNode = TSvWaveItemNode*;

class ISvWaveThread : public virtual IThread {
 public:
  static constexpr TGUID IID = TGUID::Parse("{7C1D3E5F-9A2B-4C6D-8E0F-1A3B5C7D9E2F}");
  // Driver callback thread: queues one message and signals the thread.
  virtual void PushRecord(std::uint32_t uMsg, std::intptr_t hwo, PWaveHdr AWaveHdr) = 0;
  // Drops every queued message unprocessed.
  virtual void ClearRecords() = 0;
  // The list's section (re-entrant).
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};

class TSvWaveThread : public TBasicThread, public virtual ISvWaveThread {
 public:
  // Made with TBasicThread::Create<TSvWaveThread>(owner, handler); it starts
  // running at once. The debugger name is the owner's name (its class name
  // when unnamed), a point and this class's name.
  TSvWaveThread(const TLockComponent* AOwner, TSvWaveProcessMessage AOnProcess);

  void PushRecord(std::uint32_t uMsg, std::intptr_t hwo, PWaveHdr AWaveHdr) override;
  void ClearRecords() override;
  void Lock() override { FSection.Enter(); }
  void Unlock() override { FSection.Leave(); }

  // Marks the thread terminated, wakes it and waits for its end (returns at
  // once on the wave thread itself).
  void Terminate() override;

  // Messages queued and not yet taken.
  int QueuedRecords();

 protected:
  ~TSvWaveThread() override;
  void Execute() override;
  // Where a node comes from; nil drops the message.
  virtual PSvWaveItemNode NewNode();

 private:
  bool PopRecord(std::uint32_t& uMsg, std::intptr_t& hwo, PWaveHdr& AWaveHdr);

  const TSvWaveProcessMessage FOnProcess;
  TSemaphore FSemaphore{0, 2000};
  PSvWaveItemNode FFirstNode = nullptr;
  PSvWaveItemNode FLastNode = nullptr;
  TCriticalSection FSection;
};

class ISvAudioParams : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{2B4D6F80-1C3E-4A5B-9D7F-0E2A4C6B8D1F}");
  // The flags are read and written without the lock; take Lock around every
  // sequence that must be consistent.
  virtual bool GetIsOpen() = 0;
  virtual void SetIsOpen(bool AValue) = 0;
  virtual bool GetIsPump() = 0;
  virtual void SetIsPump(bool AValue) = 0;
  // Buffers written to the device and not finished, in writing order; only
  // under Lock.
  virtual std::vector<TSvWaveBuffer*>& GetList() = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};

// The state an output shares with its wave thread: the device handle is in
// use (open), the output has claimed the stream's pump, and the buffers at
// the device. Destroying it frees the list, not the buffers in it: the
// output frees those when it closes the device.
class TSvAudioParams : public TInterfacedObject, public virtual ISvAudioParams {
 public:
  bool GetIsOpen() override { return FIsOpen.load(std::memory_order_acquire); }
  void SetIsOpen(bool AValue) override { FIsOpen.store(AValue, std::memory_order_release); }
  bool GetIsPump() override { return FIsPump.load(std::memory_order_acquire); }
  void SetIsPump(bool AValue) override { FIsPump.store(AValue, std::memory_order_release); }
  std::vector<TSvWaveBuffer*>& GetList() override { return FBufferList; }
  void Lock() override { FSection.Enter(); }
  void Unlock() override { FSection.Leave(); }

 private:
  std::atomic<bool> FIsOpen{false};
  std::atomic<bool> FIsPump{false};
  std::vector<TSvWaveBuffer*> FBufferList;
  TCriticalSection FSection;
};

// Scoped Lock/Unlock of the parameters.
class TSvParamsGuard {
 public:
  explicit TSvParamsGuard(ISvAudioParams& AParams) : FParams(&AParams) { FParams->Lock(); }
  ~TSvParamsGuard() { Unlock(); }
  TSvParamsGuard(const TSvParamsGuard&) = delete;
  TSvParamsGuard& operator=(const TSvParamsGuard&) = delete;
  void Unlock() {
    if (FParams) std::exchange(FParams, nullptr)->Unlock();
  }

 private:
  ISvAudioParams* FParams;
};

}  // namespace velmora
