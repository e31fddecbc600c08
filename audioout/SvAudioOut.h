// The wave-out audio output: plays the audio stream that arrives on its
// input pin through a wave-out device.
//
// Operations that arrive on the input pin wait in a queue (FBufferQueue).
// While the device plays with more than one buffer at it and no stop or
// start is pending, the delivering thread only queues; the wave thread
// drains the queue after every finished buffer. In every other situation
// the delivering thread drains the queue itself before it returns.
//
// Every stream opens the device paused; playback starts once the audio
// written exceeds PrefillInterval (a stop during the prefill starts it at
// once). A start-wave that finds the device open for a stream that has not
// stopped is dropped; after a stop it reopens the device with its own
// format. The wave thread never opens the device: a start-wave that it meets
// (in its own drain or in one that a buffer pulled there causes) goes back
// to the head of the queue and the main thread applies it later. A drain
// that cannot take the lock (another thread is closing) dispatches nothing.
//
// Device failures go through OnError (sender, text, code, handled); when no
// handler sets Handled, EWvException is raised with "text - code - CODEHEX"
// on the thread that made the failing call. A device that goes away while
// open (unplugged, its sound server ended) is reported once per opening, as
// "Audio device lost." with MMSYSERR_NODRIVER; nothing is retried, and what
// is written to it afterwards is dropped.
//
// As the pump (MasterPumping.Enabled), the output pulls every buffer from
// its source: two at the start of a stream, one per buffer written during
// the prefill, then one per finished device buffer on the wave thread. A
// pull is made only once the output's own locks are free, and by the
// outermost caller on a thread, one after the other; a wave thread that
// waits for its source while its opening is being closed gives up the pull.
//
// Locks, always in this order: the component lock (write lock while
// draining, opening and in the setters; the stop section while closing),
// the parameters lock (open flag, pump flag, buffers at the device), the
// wave thread's list lock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audioout/SvBasicAudioOut.h"
#include "audioout/SvWaveThread.h"
#include "audioout/WvVariantStorages.h"
#include "buffers/SvSimpleAudioBuffer.h"
#include "buffers/WvTypes.h"
#include "platform/waveout/WaveOut.h"

namespace velmora {

class TSvAudioOut;

// ---- device selection ----------------------------------------------------------

class TSvAudioOutDeviceItem : public TLockCollectionItem {
 public:
  using TLockCollectionItem::TLockCollectionItem;
  std::string DeviceName() const { return GetLocked(FDeviceName); }
  void SetDeviceName(const std::string& AValue) { SetLocked(FDeviceName, AValue); }
  // The name shown for the item in the collection.
  std::string DisplayName() const { return DeviceName(); }

 private:
  friend class TSvAudioOutDeviceItems;
  std::string FDeviceName;
};

class TSvAudioOutDevice;

// The alternative device names. A new item is named after the present
// device that the fewest items name already ("Default" without devices).
class TSvAudioOutDeviceItems : public TLockCollection {
 public:
  explicit TSvAudioOutDeviceItems(TSvAudioOutDevice* AOwner);
  TSvAudioOutDeviceItem* Add() { return static_cast<TSvAudioOutDeviceItem*>(AddItem()); }
  TSvAudioOutDeviceItem* Items(int AIndex) const { return static_cast<TSvAudioOutDeviceItem*>(GetItem(AIndex)); }
  // Copies the names of another collection's items into this one's.
  void Assign(const TLockPersistent& ASource) override;

  // The number of items named exactly AName.
  int CountItemsNamed(const std::string& AName) const;
  std::string DefaultItemName() const;

 private:
  TSvAudioOutDevice* const FDevice;
};

// Names the device the output plays on, and turns names into device ids.
// "Default", in any letter case, is the system's default device; a name that
// no device carries falls back to the alternatives in order, then to the
// default device. Only a failed capability query is reported, as a warning.
class TSvAudioOutDevice : public TLockPersistent {
 public:
  explicit TSvAudioOutDevice(TSvAudioOut* AOwner);

  // Takes effect at the next opening.
  std::string DeviceName() const { return GetLocked(FDeviceName); }
  void SetDeviceName(const std::string& AValue) { SetLocked(FDeviceName, AValue); }
  TSvAudioOutDeviceItems* AlternativeDevices() const { return FAlternativeDevices.get(); }
  void SetAlternativeDevices(const TSvAudioOutDeviceItems& AValue) { FAlternativeDevices->Assign(AValue); }
  // Copies another device object's name and alternatives.
  void Assign(const TLockPersistent& ASource) override;

  // Appends the names of the devices present, in id order; stops at the
  // first failed capability query (warned).
  void GetDeviceList(std::vector<std::string>& AValues) const;
  // The id to open: WAVE_MAPPER (-1) for the default device.
  std::int32_t GetDeviceID() const;

  TSvAudioOut* Owner() const { return FOwner; }

 private:
  // Id of the device named exactly AName; -1 when none; 0 (warned) when a
  // capability query fails on the way.
  std::int32_t FindDeviceID(const std::string& AName) const;

  TSvAudioOut* const FOwner;
  std::unique_ptr<TSvAudioOutDeviceItems> FAlternativeDevices;
  std::string FDeviceName = "Default";
};

// ---- the output ------------------------------------------------------------------

// One buffer at the device: the header handed to the driver and the audio
// buffer whose samples it points into (kept alive until the buffer is
// finished or the device closed). dwUser holds the object's own address.
class TSvWaveBuffer {
 public:
  HWAVEOUT HOut{};
  WAVEHDR WaveHdr{};
  IntfPtr<ISvAudioBuffer> Data;
};

// The four messages of the output.
inline constexpr const char* kSvCantOpenDevice = "Can't open audio device.";
inline constexpr const char* kSvCantPauseDevice = "Can't pause audio device.";
inline constexpr const char* kSvCantRestartDevice = "Can't restart audio device.";
inline constexpr const char* kSvCantGetDeviceCaps = "Can't get device capabilities.";
inline constexpr const char* kSvDeviceLost = "Audio device lost.";

class TSvAudioOut : public TSvBasicAudioOut {
 public:
  explicit TSvAudioOut(TLockComponent* AOwner);

  // ---- published properties ----
  // Milliseconds of audio written to the paused device before playback
  // starts; default 300.
  std::uint32_t PrefillInterval() const { return FPrefillInterval.load(std::memory_order_acquire); }
  void SetPrefillInterval(std::uint32_t AValue) { SetLocked(FPrefillInterval, AValue); }
  TSvAudioOutDevice* Device() const { return FDevice.get(); }
  void SetDevice(const TSvAudioOutDevice& AValue) { FDevice->Assign(AValue); }
  TWvErrorEvent OnError() const;
  void SetOnError(TWvErrorEvent AValue);
  TWvWarningEvent OnWarning() const;
  void SetOnWarning(TWvWarningEvent AValue);
  // Runs on the main thread when the last buffer at the device has finished.
  TNotifyEvent OnQueueEmpty() const;
  void SetOnQueueEmpty(TNotifyEvent AValue);

  // ---- public operations ----
  // Drops the queued operations and every buffer at the device; the next
  // buffers are prefilled again.
  void Flush();
  // Opens the device with the stored format, not paused; false when it is
  // open already, nothing is stored or the opening failed.
  bool Open();
  // Resets and closes the device and ends the wave thread. A device that
  // cannot be reset first plays out what it holds, when it can be restarted.
  // Start-waves still queued are dropped: the close ends what they would
  // have opened, and nothing opens the device again before the next one.
  void Close();

  // Reports a warning through OnWarning; never raises.
  void RaiseWarning(const std::string& AText, std::int32_t ACode);

  // ---- state, for diagnostics and tests ----
  bool IsOpen() const { return FParams->GetIsOpen(); }
  bool IsPump() const { return FParams->GetIsPump(); }
  bool IsPaused() const { return FPaused.load(); }
  bool IsResumed() const { return FResumed.load(); }
  bool IsStartResumed() const { return FStartResumed.load(); }
  bool IsStopped() const { return FStopped.load(); }
  std::int64_t StartInterval() const { return FStartInterval.load(); }
  std::int32_t Stopping() const { return FStopping.load(); }
  std::int32_t MissedPumps() const { return FMissedPumps.load(); }
  // Pulls owed to the source and not made yet.
  std::int32_t PullsOwed() const { return FPullsOwed.load(); }
  // Buffers written to the device and not finished.
  std::size_t BuffersAtDevice() const;
  // Operations waiting in the queue.
  std::int32_t QueuedOperations() const { return FBufferQueue->ItemsCount(); }
  // The handle of the current opening (0 when none was made yet).
  HWAVEOUT Handle() const { return FHOut.load(); }

 protected:
  ~TSvAudioOut() override;
  // Under the stop section: the input is unlinked and the device closed;
  // then the pins go.
  void BeforeDestruction() override;
  void EnabledChanged() override;
  TLkNotifyResult HandleInputOperation(TLkBasicPin* APin, const TGUID& ADataTypeID,
                                       const TLkOperationPtr& AOperation, TLkNotifyState AState) override;

  // Dispatches queued operations until the queue is empty or one asks to
  // stop, under the write lock.
  void DrainQueue(bool AFromWOMDone);
  // False when the drain must stop.
  bool IntDispatch(const TLkOperationPtr& AOperation, bool AFromWOMDone);
  // Hands a buffer to the device; false when the device did not take it.
  bool WriteBuffer(const IntfPtr<ISvAudioBuffer>& ABuffer);
  void RestartDevice();
  void PauseDevice();
  // Raises EWvException unless OnError handles the error.
  void RaiseError(const std::string& AText, std::int32_t ACode);

  // Opens the device paused for a stream (closing a previous opening first,
  // keeping a claimed pump); only when enabled.
  void OpenDevice(const TSvWaveFormatExtensible* AFormat);
  void CloseDevice(bool AClearPump);

  // The driver's callback; dwInstance is the wave thread of the opening.
  static void WaveOutProc(HWAVEOUT hwo, std::uint32_t uMsg, std::uintptr_t dwInstance, std::uintptr_t dwParam1,
                          std::uintptr_t dwParam2);
  // The wave thread's handler.
  void ProcessMessage(std::uint32_t uMsg, std::intptr_t hwo, PWaveHdr AWaveHdr);
  void WOMOpen() {}
  void WOMClose() {}
  void WOMDone(std::intptr_t hwo, PWaveHdr AWaveHdr);

 private:
  // Makes the wave thread of a new opening and opens the device into
  // FHOut with the device's flags; the parameters are locked and the open
  // flag set. Returns the driver's result.
  MMRESULT OpenHandle(const TSvWaveFormatExtensible* AFormat);
  // Undoes a failed opening: clears the open flag, unlocks the parameters
  // and ends the new wave thread.
  void AbandonOpening();
  // Whether this thread is handling a completion of this output (its wave
  // thread, also within a pull made there).
  bool HandlingCompletion() const;
  // Removes the start-waves still queued, keeping the other operations in
  // their order.
  void DropQueuedStarts();
  // A pump request: claims it when the device can be opened.
  void ClaimPump(TLkPumpRequestOperation& ARequest);
  // Counts pulls owed to the source; PullOwed makes them once this thread
  // holds none of the output's locks (only the outermost caller pulls).
  void OwePulls(std::int32_t ACount) { FPullsOwed += ACount; }
  void PullOwed();
  // The device of the current opening is gone: reported once per opening.
  void ReportLoss();
  void QueueEmptyNotice();
  // The error and warning events: written under the write lock and
  // FEventMutex, read (copied) under FEventMutex.
  template <typename T>
  T ReadEvent(const T& AField) const;
  template <typename T>
  void WriteEvent(T& AField, T AValue);
  // Unprepares and frees every buffer at the device; the parameters are
  // locked.
  void FreeBuffersAtDevice(HWAVEOUT AOut);
  // Ends the openings that a close left behind because their device
  // refused its reset. With APlayOut a device that can be restarted first
  // plays what it holds (waited for with no lock of the output held);
  // otherwise, and when it does not finish in time, the opening is ended
  // with what it holds.
  void EndAbandonedOpenings(bool APlayOut);
  // CloseDevice, then EndAbandonedOpenings, however the close ends.
  void CloseAndEndAbandoned(bool AClearPump, bool APlayOut);

  // An opening whose device refused its reset. The driver may still read
  // its buffers and call back with its wave thread (terminated, so it drops
  // every message): both are kept until the handle is closed.
  struct TAbandonedOpening {
    HWAVEOUT Out{};
    IntfPtr<ISvWaveThread> Thread;
    std::vector<TSvWaveBuffer*> Buffers;
    std::chrono::milliseconds PlayTime{0};  // of the audio in Buffers
  };

  std::atomic<HWAVEOUT> FHOut{};
  std::atomic<std::uint32_t> FPrefillInterval{300};
  const IntfPtr<ISvAudioParams> FParams;
  std::atomic<bool> FStopped{false};
  std::unique_ptr<TSvAudioOutDevice> FDevice;
  IntfPtr<ISvWaveThread> FWaveThread;
  std::atomic<bool> FResumed{false};
  std::atomic<bool> FPaused{false};
  std::atomic<std::int32_t> FMissedPumps{0};
  const IntfPtr<IWvOperationList> FBufferQueue;
  std::atomic<bool> FStartResumed{false};
  std::atomic<std::int32_t> FStopping{0};
  std::atomic<std::int64_t> FStartInterval{0};
  std::atomic<std::int32_t> FPullsOwed{0};
  std::atomic<bool> FLossReported{false};  // for the current opening
  // The device id of the current opening (under the parameters lock).
  std::int32_t FOpenDeviceID = 0;
  // The format of the current opening (under the parameters lock), so that a
  // finished buffer is counted in the frames the device played even when the
  // stored format has been freed or replaced since.
  TSvWaveFormatExtensible FOpenFormat{};
  // Left by a close until EndAbandonedOpenings (under the parameters lock).
  std::vector<TAbandonedOpening> FAbandoned;

  // The events: written under the write lock and this mutex, read (copied)
  // under the mutex, so a report on any thread sees a whole handler.
  mutable std::mutex FEventMutex;
  TWvErrorEvent FOnError;
  TWvWarningEvent FOnWarning;
  mutable TCriticalSection FOnQueueEmptySection;
  TNotifyEvent FOnQueueEmpty;
};

}  // namespace velmora
