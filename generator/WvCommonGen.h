// The base component of every generator: turns Enabled into the start and
// stop of a stream, decides who paces the stream and handles the operations
// that sinks send back up the output pin.
//
// A stream is paced in one of three ways:
// - by the generator itself, with a clock thread (TWvClockGen) made by the
//   derived class in StartPump;
// - by an external clock linked to ClockPin (ClockSource csExternal, or
//   csAuto with ClockPin connected), or by explicit Pump() calls;
// - by a downstream component that claims the pump when the generator asks
//   (TLkPumpRequestOperation) and then pulls each buffer with a
//   TLkMasterPumpOperation.
//
// Locks: every path that makes a buffer or changes the stream state takes
// the component's write lock; StreamStop takes the stop section, which lets
// a clock thread that is waiting for the lock finish its step, so that a
// stop on the main thread can wait for the clock thread. The generator's
// lock always comes before the sinks' locks (a buffer is delivered while it
// is held).
//
// Clock release: a stop on the main thread ends the clock thread at once and
// waits for it. A stop on any other thread (a sink's stop coming back during
// delivery, RequestStop, a master-pump thread) hands the clock over to the
// main-thread executor, which ends exactly that clock later; a stream started
// again meanwhile gets a clock of its own. A clock that is on its way out
// makes no buffer any more, not even a step that was waiting for the lock
// when its clock went. A stop sent up by a sink (or asked for by a step)
// while another thread's stop is under way is part of that stop and
// returns at once: the running stop may be waiting for this very thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "buffers/WvTypes.h"
#include "platform/pins/LkClockPins.h"
#include "platform/pins/LkOperations.h"
#include "platform/runtime/BasicThread.h"
#include "platform/runtime/LockComponent.h"

namespace velmora {

class TWvBasicCommonGen : public TLockComponent {
 public:
  explicit TWvBasicCommonGen(TLockComponent* AOwner);

  // ---- published properties ----
  // The external clock input; lives until the generator's destruction
  // begins.
  TLkClockMultiSinkPin* ClockPin() const { return FClockPin.get(); }

  // True starts the stream (unless loading, designing, already running, or
  // the format cannot start: the generator then stays enabled but not
  // started); False stops it. A generator created in code starts disabled.
  bool Enabled() const { return FEnabled.load(std::memory_order_acquire); }
  void SetEnabled(bool AValue);

  std::uint32_t PumpPriority() const;
  void SetPumpPriority(std::uint32_t AValue);

  TWvClockSource ClockSource() const { return FClockSource.load(std::memory_order_acquire); }
  void SetClockSource(TWvClockSource AValue);

  // Called with the generator at the end of every stop (destruction too).
  TNotifyEvent OnStop() const;
  void SetOnStop(TNotifyEvent AValue);

  // ---- operations ----
  void Start() { SetEnabled(true); }
  void Stop() { SetEnabled(false); }
  // One buffer when externally clocked; nothing otherwise.
  void Pump();
  // A pulling sink asks for its next buffer: one buffer when this generator
  // is not its own pump, APump is the sink that claimed it, and the
  // operation is new (or the first since the start).
  void MasterPumpRequest(const void* APump, std::uint32_t AOperationID);
  // Ends the own clock thread (waits for it unless called on it).
  void ReleaseClock();
  // A stop asked for from inside a generation step.
  void RequestStop();
  bool IsExternallyClocked() const;

  // ---- state, for the derived classes and for diagnostics ----
  bool IsRunning() const { return FIsRunning.load(std::memory_order_acquire); }
  // This generator paces the stream (own or external clock).
  bool IsPump() const { return FIsPump.load(std::memory_order_acquire); }
  // The sink that claimed the pump; meaningful when not IsPump().
  const void* MasterPump() const { return FMasterPump.load(std::memory_order_acquire); }
  // Whether an own clock thread is assigned.
  bool HasClock() const;

 protected:
  ~TWvBasicCommonGen() override;

  void ComponentInitialized(bool ACreatedAtRunTime) override;
  void BeforeDestruction() override;

  // Delivers an operation to every sink of the output pin.
  virtual TLkNotifyResult SendOperation(const TLkOperationPtr& AOperation) = 0;
  // Offers the pump to the sinks (or takes it when externally clocked).
  virtual void NegotiatePump();
  // Tells the sinks that a stream starts and in which format.
  virtual void AnnounceStart() = 0;
  virtual void StartStream();
  virtual void StreamStop();
  // Starts pacing when this generator is its own pump.
  virtual void StartPump() = 0;
  virtual void TryStart();
  virtual int GetBlockSize();
  // Samples per second.
  virtual double GetRate() = 0;
  virtual bool CanStart();
  // Makes and submits one buffer.
  virtual void GenerateBuffer() = 0;
  // The output pin's operation event.
  virtual TLkNotifyResult ProcessOutputOperation(TLkBasicPin* APin, const TGUID& ADataTypeID,
                                                 const TLkOperationPtr& AOperation, TLkNotifyState AState);
  virtual void SetRate(double AValue);
  virtual void IgnoreStream();

  // Makes the own clock thread with the interval in 100-ns units; its ticks
  // run GenerateBuffer. Replaces nothing: call it only without a clock.
  void CreateClock(std::int64_t AInterval);
  bool InStopping() const { return FInStopping.load(std::memory_order_acquire); }

 private:
  // A clock thread and the token its ticks are checked against.
  struct TClockRef {
    std::uint64_t Token = 0;
    IntfPtr<IThread> Clock;
  };

  void ClockTick(std::uint64_t AToken);
  // Ticks of the clock with this token make nothing any more; token 0 (no
  // clock) changes nothing.
  void DeactivateClock(std::uint64_t AToken);
  // Takes the own clock out and deactivates it; FClockMutex is held.
  TClockRef TakeClockLocked();
  // Takes the own clock out of the generator; it stops making buffers at
  // once and ends when the returned reference goes.
  IntfPtr<IThread> DetachClock();
  // Hands the clock to the main-thread executor (runs at once on the main
  // thread).
  void QueueClockRelease();
  void ReleasePendingClock(std::uint64_t AToken);
  void ReleaseAllPendingClocks();

  void NotifyClockNeeded(bool AEnabled);
  void ClockPinClock(TLkBasicPin* APin, std::int32_t ASamples);
  TLkNotifyResult ClockPinNotification(TLkBasicPin* APin, const TGUID& ADataTypeID,
                                       const TLkOperationPtr& AOperation, TLkNotifyState AState);

  TLkPinPtr<TLkClockMultiSinkPin> FClockPin;
  // The flags below are read by clock and pump threads that may pass a stop
  // section without the lock; they are atomic for that reason. Writes
  // happen under the write lock or the stop section.
  std::atomic<bool> FIsRunning{false};
  std::atomic<std::uint32_t> FLastOperationID{0};
  std::atomic<bool> FFirstRequest{true};
  std::atomic<bool> FIsPump{false};
  std::atomic<const void*> FMasterPump{nullptr};
  std::atomic<bool> FInStopping{false};
  double FPumpRate = 0;  // kept for reference; nothing reads it
  std::atomic<bool> FEnabled{true};
  std::uint32_t FPumpPriority = 0;
  TNotifyEvent FOnStop;
  std::atomic<TWvClockSource> FClockSource{TWvClockSource::csAuto};

  // The own clock and the clocks waiting for the main thread to end them.
  mutable std::mutex FClockMutex;
  TClockRef FClockGen;
  std::vector<TClockRef> FPendingReleases;
  std::uint64_t FNextClockToken = 0;
  // Token of the clock whose ticks make buffers; 0: none.
  std::atomic<std::uint64_t> FActiveClock{0};
};

}  // namespace velmora
