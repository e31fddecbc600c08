#include "audioout/SvAudioOut.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/runtime/MainThreadExecute.h"

namespace velmora {

namespace {

// The run-time library's UpperCase: ASCII letters only.
std::string UpperCase(std::string AText) {
  for (char& c : AText)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return AText;
}

bool IsDefaultName(const std::string& AName) { return UpperCase(AName) == "DEFAULT"; }

// How much longer than its audio takes a device that refused its reset is
// given to play out what it holds before it is closed with the rest.
constexpr std::chrono::milliseconds kPlayOutGrace{1000};

// The outputs whose completion the calling thread is handling: a wave
// thread, and everything that a pull made there causes.
thread_local std::vector<const TSvAudioOut*> tCompleting;

std::uint32_t OpenFlags(std::int32_t ADeviceID) {
  std::uint32_t flags = CALLBACK_FUNCTION | WAVE_ALLOWSYNC;
  if (ADeviceID != -1) flags |= WAVE_MAPPED;
  return flags;
}

}  // namespace

// ---- alternative devices ------------------------------------------------------------

TSvAudioOutDeviceItems::TSvAudioOutDeviceItems(TSvAudioOutDevice* AOwner)
    : TLockCollection(AOwner->OwnerComponent(), AOwner->LockIntf(), {},
                      [this](TLockCollection* ACollection) {
                        auto item = std::make_unique<TSvAudioOutDeviceItem>(ACollection);
                        item->FDeviceName = DefaultItemName();
                        return std::unique_ptr<TLockCollectionItem>(std::move(item));
                      }),
      FDevice(AOwner) {}

void TSvAudioOutDeviceItems::Assign(const TLockPersistent& ASource) {
  const auto* other = dynamic_cast<const TSvAudioOutDeviceItems*>(&ASource);
  if (!other) {
    TLockPersistent::Assign(ASource);
    return;
  }
  if (other == this) return;
  std::vector<std::string> names;
  for (int i = 0; i < other->Count(); ++i) names.push_back(other->Items(i)->DeviceName());
  auto section = WriteLock();
  Clear();
  for (const auto& name : names) Add()->SetDeviceName(name);
}

int TSvAudioOutDeviceItems::CountItemsNamed(const std::string& AName) const {
  int n = 0;
  for (int i = 0; i < Count(); ++i) n += Items(i)->FDeviceName == AName;
  return n;
}

std::string TSvAudioOutDeviceItems::DefaultItemName() const {
  std::vector<std::string> names;
  FDevice->GetDeviceList(names);
  std::string best = "Default";
  int fewest = 22000;
  for (const auto& name : names) {
    const int c = CountItemsNamed(name);
    if (!name.empty() && c < fewest) {
      best = name;
      fewest = c;
    }
  }
  return best;
}

// ---- device selection -----------------------------------------------------------------

TSvAudioOutDevice::TSvAudioOutDevice(TSvAudioOut* AOwner)
    : TLockPersistent(AOwner, AOwner->LockIntf(), {}), FOwner(AOwner) {
  FAlternativeDevices = std::make_unique<TSvAudioOutDeviceItems>(this);
}

void TSvAudioOutDevice::Assign(const TLockPersistent& ASource) {
  const auto* other = dynamic_cast<const TSvAudioOutDevice*>(&ASource);
  if (!other) {
    TLockPersistent::Assign(ASource);
    return;
  }
  if (other == this) return;
  SetDeviceName(other->DeviceName());
  FAlternativeDevices->Assign(*other->AlternativeDevices());
}

void TSvAudioOutDevice::GetDeviceList(std::vector<std::string>& AValues) const {
  const std::uint32_t n = waveOutGetNumDevs();
  for (std::uint32_t id = 0; id < n; ++id) {
    WAVEOUTCAPSW caps{};
    const MMRESULT r = waveOutGetDevCapsW(id, &caps, sizeof(caps));
    if (r != MMSYSERR_NOERROR) {
      FOwner->RaiseWarning(kSvCantGetDeviceCaps, static_cast<std::int32_t>(r));
      return;
    }
    AValues.push_back(WaveOutCapsName(caps));
  }
}

std::int32_t TSvAudioOutDevice::FindDeviceID(const std::string& AName) const {
  const std::uint32_t n = waveOutGetNumDevs();
  for (std::uint32_t id = 0; id < n; ++id) {
    WAVEOUTCAPSW caps{};
    const MMRESULT r = waveOutGetDevCapsW(id, &caps, sizeof(caps));
    if (r != MMSYSERR_NOERROR) {
      FOwner->RaiseWarning(kSvCantGetDeviceCaps, static_cast<std::int32_t>(r));
      return 0;
    }
    if (WaveOutCapsName(caps) == AName) return static_cast<std::int32_t>(id);
  }
  return -1;
}

std::int32_t TSvAudioOutDevice::GetDeviceID() const {
  const std::string name = DeviceName();
  if (IsDefaultName(name)) return -1;
  std::int32_t id = FindDeviceID(name);
  if (id != -1) return id;
  for (int i = 0; i < FAlternativeDevices->Count(); ++i) {
    const std::string alternative = FAlternativeDevices->Items(i)->DeviceName();
    if (IsDefaultName(alternative)) return -1;
    id = FindDeviceID(alternative);
    if (id != -1) return id;
  }
  return -1;
}

// ---- the output: creation, properties, reports ------------------------------------

TSvAudioOut::TSvAudioOut(TLockComponent* AOwner)
    : TSvBasicAudioOut(AOwner), FParams(MakeIntf<TSvAudioParams>()), FBufferQueue(TWvOperationList::Create()) {
  FDevice = std::make_unique<TSvAudioOutDevice>(this);
}

TSvAudioOut::~TSvAudioOut() = default;

template <typename T>
T TSvAudioOut::ReadEvent(const T& AField) const {
  std::lock_guard<std::mutex> l(FEventMutex);
  return AField;
}

template <typename T>
void TSvAudioOut::WriteEvent(T& AField, T AValue) {
  auto section = WriteLock();
  std::lock_guard<std::mutex> l(FEventMutex);
  AField = std::move(AValue);
}

TWvErrorEvent TSvAudioOut::OnError() const { return ReadEvent(FOnError); }
void TSvAudioOut::SetOnError(TWvErrorEvent AValue) { WriteEvent(FOnError, std::move(AValue)); }
TWvWarningEvent TSvAudioOut::OnWarning() const { return ReadEvent(FOnWarning); }
void TSvAudioOut::SetOnWarning(TWvWarningEvent AValue) { WriteEvent(FOnWarning, std::move(AValue)); }

TNotifyEvent TSvAudioOut::OnQueueEmpty() const {
  TCriticalSectionGuard guard(FOnQueueEmptySection);
  return FOnQueueEmpty;
}

void TSvAudioOut::SetOnQueueEmpty(TNotifyEvent AValue) {
  TCriticalSectionGuard guard(FOnQueueEmptySection);
  FOnQueueEmpty = std::move(AValue);
}

std::size_t TSvAudioOut::BuffersAtDevice() const {
  TSvParamsGuard guard(*FParams);
  return FParams->GetList().size();
}

void TSvAudioOut::RaiseError(const std::string& AText, std::int32_t ACode) {
  bool handled = false;
  if (auto handler = OnError()) handler(this, AText, ACode, handled);
  if (!handled && !IsDesigning()) {
    const auto code = static_cast<std::uint32_t>(ACode);
    throw EWvException(Format("%s - %u - %x", AText, code, code));
  }
}

void TSvAudioOut::RaiseWarning(const std::string& AText, std::int32_t ACode) {
  if (auto handler = OnWarning()) handler(this, AText, ACode);
}

// ---- operations from the input pin ------------------------------------------------

TLkNotifyResult TSvAudioOut::HandleInputOperation(TLkBasicPin*, const TGUID&, const TLkOperationPtr& AOperation,
                                                  TLkNotifyState) {
  if (AOperation->IsType<TLkWvResumeOperation>()) {
    RestartDevice();
  } else if (AOperation->IsType<TLkFlushStreamOperation>()) {
    Flush();
  } else if (Enabled()) {
    if (AOperation->IsType<TLkStopOperation>()) {
      ++FStopping;
      // A stream that ends during its prefill is played at once.
      if (!FStartResumed.load() && FPaused.load()) {
        RestartDevice();
        FStartResumed.store(true);
      }
    } else if (AOperation->IsType<TLkStartWaveOperation>()) {
      ++FStopping;
    }
    FBufferQueue->Push(AOperation, false);
  } else if (const auto* wave = AOperation->AsType<TLkStartWaveOperation>()) {
    StoreWaveFormat(&wave->WaveFormat);
  } else if (AOperation->IsType<TLkStopOperation>()) {
    FreeWaveFormat();
  }

  if (!FResumed.load() || !FStartResumed.load()) DrainQueue(false);

  std::int32_t stopping;
  std::size_t atDevice;
  {
    TSvParamsGuard guard(*FParams);
    stopping = FStopping.load();
    atDevice = FParams->GetList().size();
  }
  // A pump request is read back by its sender as soon as this returns: it
  // is answered now, even while the device plays a stream on.
  if (stopping > 0 || atDevice <= 1 || AOperation->IsType<TLkPumpRequestOperation>()) DrainQueue(false);
  PullOwed();
  return {};
}

void TSvAudioOut::DrainQueue(bool AFromWOMDone) {
  auto section = WriteLock();
  // Without the lock another thread is closing the output (or this wave
  // thread's opening is being closed): nothing is dispatched beside the
  // close, which could open a device that the close then loses, or undo what
  // the closing thread applies next. The queue waits for the next drain.
  if (!section.Held()) return;
  TLkOperationPtr operation;
  while (FBufferQueue->Pop(operation)) {
    if (!IntDispatch(operation, AFromWOMDone)) break;
  }
}

bool TSvAudioOut::IntDispatch(const TLkOperationPtr& AOperation, bool AFromWOMDone) {
  auto section = WriteLock();
  if (!AOperation) return true;

  if (const auto* wave = AOperation->AsType<TLkStartWaveOperation>()) {
    --FStopping;
    // A new stream: it owes no pull of the one before.
    FPullsOwed.store(0);
    FStartResumed.store(false);
    FStartInterval.store(0);
    FPaused.store(true);
    // The device plays a stream that has not stopped: it keeps its format.
    if (FParams->GetIsOpen() && !FStopped.load()) return false;
    if (AFromWOMDone || HandlingCompletion()) {
      // The wave thread never opens the device. Reopening closes it, and
      // closing waits for the wave thread (and frees the buffer whose
      // completion is being handled): the main thread applies this
      // start-wave instead, also when a buffer pulled here met it.
      FBufferQueue->PushBack(AOperation);
      MainThreadExecutor().Execute(
          this, false,
          [this] {
            DrainQueue(false);
            PullOwed();
          },
          false);
      return false;
    }
    FResumed.store(false);
    OpenDevice(&wave->WaveFormat);
    FStopped.store(false);
  } else if (AOperation->IsType<TLkStartPumpOperation>()) {
    if (FParams->GetIsPump() && MasterPumping()->Enabled()) OwePulls(PrefillInterval() != 0 ? 2 : 1);
  } else if (AOperation->IsType<TLkStopOperation>()) {
    --FStopping;
    FStopped.store(true);
  } else if (AOperation->IsType<TLkWvPauseOperation>()) {
    PauseDevice();
  } else if (auto* request = AOperation->AsType<TLkPumpRequestOperation>()) {
    if (MasterPumping()->Enabled()) ClaimPump(*request);
  } else if (const auto* supplied = AOperation->AsType<TLkSuppliedBufferOperation>()) {
    // Waits until no other thread holds the parameters.
    FParams->Lock();
    FParams->Unlock();
    // The prefill pulls its next buffer only once the device took this one:
    // a buffer with nowhere to go (a device that failed to open, or refused
    // it) cannot advance the prefill, and pulling on would never end.
    const bool taken = WriteBuffer(TSvAudioBuffer::CreateUniversal(supplied->Value));
    if (taken && MasterPumping()->Enabled() && !FStartResumed.load()) OwePulls(1);
  }
  return true;
}

void TSvAudioOut::ClaimPump(TLkPumpRequestOperation& ARequest) {
  const std::uint32_t priority = MasterPumping()->Priority();
  if (ARequest.PumpType.load() == TLkPumpType::ptHardware && ARequest.PumpPriority.load() >= priority) return;
  const std::int32_t id = FDevice->GetDeviceID();
  // The device this output holds open already plays: it needs no test
  // opening, which a card that takes one opening at a time would refuse.
  bool holding;
  {
    TSvParamsGuard guard(*FParams);
    holding = FParams->GetIsOpen() && FOpenDeviceID == id && !FLossReported.load();
  }
  HWAVEOUT test{};
  MMRESULT r = MMSYSERR_NOERROR;
  if (!holding) {
    // The test opening: 11025 Hz, mono, 16 bits.
    const TSvWaveFormatExtensible format = MakeWaveFormat(11025, 16, 1, 1);
    r = waveOutOpen(&test, static_cast<std::uint32_t>(id), &format, &TSvAudioOut::WaveOutProc, 0, OpenFlags(id));
  }
  if (r == MMSYSERR_NOERROR) {
    ARequest.Pump.store(this);
    ARequest.PumpPriority.store(priority);
    ARequest.PumpType.store(TLkPumpType::ptHardware);
    FParams->SetIsPump(true);
    if (!holding) waveOutClose(test);
  } else {
    FParams->SetIsPump(false);
  }
}

void TSvAudioOut::PullOwed() {
  // The outermost caller on this thread pulls. A pull made within a pull
  // (the pulled buffer arrives here during the prefill and owes the next)
  // only counts, so the prefill pulls one buffer after the other instead of
  // nesting one call inside the other.
  static thread_local std::vector<const TSvAudioOut*> tPulling;
  if (std::find(tPulling.begin(), tPulling.end(), this) != tPulling.end()) return;
  tPulling.push_back(this);
  struct TPop {
    ~TPop() { tPulling.pop_back(); }
  } pop;
  for (std::int32_t n = FPullsOwed.load(); n > 0; n = FPullsOwed.load()) {
    if (!FPullsOwed.compare_exchange_weak(n, n - 1)) continue;
    InputPin()->MasterPump(this);
  }
}

void TSvAudioOut::ReportLoss() {
  if (FLossReported.exchange(true)) return;
  RaiseError(kSvDeviceLost, static_cast<std::int32_t>(MMSYSERR_NODRIVER));
}

// ---- writing and the prefill ------------------------------------------------------

bool TSvAudioOut::WriteBuffer(const IntfPtr<ISvAudioBuffer>& ABuffer) {
  if (!Enabled()) return false;
  auto buffer = std::make_unique<TSvWaveBuffer>();
  buffer->Data = ABuffer;
  // The samples handed to the device belong to this buffer alone.
  buffer->Data->Unique(true);
  buffer->WaveHdr.lpData = static_cast<char*>(buffer->Data->Read());
  buffer->WaveHdr.dwBufferLength = buffer->Data->GetByteSize();
  buffer->WaveHdr.dwUser = reinterpret_cast<std::uintptr_t>(buffer.get());
  MMRESULT written;
  {
    TSvParamsGuard guard(*FParams);
    // A buffer that reaches a device that is not open (a close or a failed
    // opening ran meanwhile) has nowhere to go.
    if (!FParams->GetIsOpen()) return false;
    const HWAVEOUT out = FHOut.load();
    buffer->HOut = out;
    TSvWaveBuffer* wb = buffer.release();
    waveOutPrepareHeader(out, &wb->WaveHdr, sizeof(WAVEHDR));
    FParams->GetList().push_back(wb);
    // Written while the parameters are held, so that a close cannot free the
    // buffer between its listing and its writing.
    written = waveOutWrite(out, &wb->WaveHdr, sizeof(WAVEHDR));
    if (written != MMSYSERR_NOERROR) {
      // The device took nothing and will hand nothing back: the buffer goes
      // now, so that a device that refuses every write (a lost one) holds
      // no memory.
      FParams->GetList().pop_back();
      waveOutUnprepareHeader(out, &wb->WaveHdr, sizeof(WAVEHDR));
      delete wb;
    }
  }
  if (written == MMSYSERR_NODRIVER) ReportLoss();
  if (written != MMSYSERR_NOERROR) return false;
  if (FStartResumed.load()) return true;

  // Prefill: the milliseconds of this buffer, counted in 32 bits as the
  // device's format does; a buffer without a rate adds nothing.
  const std::uint32_t rate = ABuffer->GetSampleRate();
  if (rate != 0) FStartInterval += (ABuffer->GetSize() * 1000u) / rate;
  if (FStartInterval.load() > static_cast<std::int64_t>(PrefillInterval())) {
    if (FPaused.load()) RestartDevice();
    FStartResumed.store(true);
  }
  return true;
}

void TSvAudioOut::RestartDevice() {
  if (!Enabled() || !FPaused.load()) return;
  FResumed.store(true);
  FPaused.store(false);
  // Nothing to restart while no device is open.
  if (FParams->GetIsOpen()) {
    const MMRESULT r = waveOutRestart(FHOut.load());
    // A device already reported lost refuses this too: said once is enough.
    if (r != MMSYSERR_NOERROR && !(r == MMSYSERR_NODRIVER && FLossReported.load()))
      RaiseError(kSvCantRestartDevice, static_cast<std::int32_t>(r));
  }
  OwePulls(FMissedPumps.exchange(0));
}

void TSvAudioOut::PauseDevice() {
  FPaused.store(true);
  waveOutPause(FHOut.load());
}

void TSvAudioOut::EnabledChanged() {
  if (!Enabled()) return;
  FStartResumed.store(false);
  FStartInterval.store(0);
  FPaused.store(true);
  if (FWaveFormat) {
    FResumed.store(false);
    OpenDevice(FWaveFormat);
    FStopped.store(false);
  } else {
    PauseDevice();
  }
}

void TSvAudioOut::Flush() {
  FBufferQueue->Clear();
  if (!FParams->GetIsOpen()) return;
  TSvParamsGuard guard(*FParams);
  FStartResumed.store(false);
  FPaused.store(true);
  FStartInterval.store(0);
  const HWAVEOUT out = FHOut.load();
  waveOutReset(out);
  waveOutPause(out);
}

// ---- opening and closing ----------------------------------------------------------

MMRESULT TSvAudioOut::OpenHandle(const TSvWaveFormatExtensible* AFormat) {
  FWaveThread = TBasicThread::Create<TSvWaveThread>(
      this, [this](std::uint32_t uMsg, std::intptr_t hwo, PWaveHdr AWaveHdr) { ProcessMessage(uMsg, hwo, AWaveHdr); });
  const std::int32_t id = FDevice->GetDeviceID();
  HWAVEOUT out{};
  const MMRESULT r =
      waveOutOpen(&out, static_cast<std::uint32_t>(id), AFormat, &TSvAudioOut::WaveOutProc,
                  reinterpret_cast<std::uintptr_t>(FWaveThread.get()), OpenFlags(id));
  if (r == MMSYSERR_NOERROR) {
    FHOut.store(out);
    FOpenFormat = *AFormat;
    FOpenDeviceID = id;
    FLossReported.store(false);
  }
  return r;
}

void TSvAudioOut::AbandonOpening() {
  FParams->SetIsOpen(false);
  IntfPtr<ISvWaveThread> thread = std::move(FWaveThread);
  FParams->Unlock();
  // The new thread has had nothing to do; ending it waits for nothing.
  thread = nullptr;
}

void TSvAudioOut::OpenDevice(const TSvWaveFormatExtensible* AFormat) {
  if (!Enabled()) return;
  if (FParams->GetIsOpen()) {
    // A device that refused its reset is not played out here, under the
    // write lock: the new stream replaces what it held, as a reset would
    // have. It is ended before the new opening, which a device that takes
    // one opening at a time would refuse otherwise.
    CloseAndEndAbandoned(false, false);
  }
  FParams->Lock();
  FParams->SetIsOpen(true);
  const MMRESULT r = OpenHandle(AFormat);
  StoreWaveFormat(AFormat);
  if (r != MMSYSERR_NOERROR) {
    AbandonOpening();
    RaiseError(kSvCantOpenDevice, static_cast<std::int32_t>(r));
    return;
  }
  const MMRESULT p = waveOutPause(FHOut.load());
  FParams->Unlock();
  if (p != MMSYSERR_NOERROR) RaiseError(kSvCantPauseDevice, static_cast<std::int32_t>(p));
}

bool TSvAudioOut::Open() {
  auto section = WriteLock();
  if (FParams->GetIsOpen() || !FWaveFormat) return false;
  FParams->Lock();
  FParams->SetIsOpen(true);
  const MMRESULT r = OpenHandle(FWaveFormat);
  if (r != MMSYSERR_NOERROR) {
    AbandonOpening();
    RaiseError(kSvCantOpenDevice, static_cast<std::int32_t>(r));
    return false;
  }
  FParams->Unlock();
  DrainQueue(false);
  PullOwed();
  return true;
}

void TSvAudioOut::CloseDevice(bool AClearPump) {
  auto stop = StopLock();
  FParams->Lock();
  if (!FParams->GetIsOpen()) {
    FParams->Unlock();
    return;
  }
  IntfPtr<ISvWaveThread> thread = std::move(FWaveThread);
  thread->Lock();
  thread->ClearRecords();
  if (AClearPump) FParams->SetIsPump(false);
  thread->Unlock();
  FParams->SetIsOpen(false);
  FParams->Unlock();
  // From here a completion the wave thread handles ends at once.

  const HWAVEOUT out = FHOut.load();
  const MMRESULT r = waveOutReset(out);
  // The wave thread ends here; the completions of the reset that it had not
  // taken are dropped. Its object stays until the handle is closed, since the
  // driver calls back with it until then (a terminated thread drops every
  // message).
  thread->Terminate();
  {
    TSvParamsGuard guard(*FParams);
    if (r == MMSYSERR_NOERROR) {
      FreeBuffersAtDevice(out);
      waveOutClose(out);
    } else {
      // The device still holds the buffers and may read them. Ending the
      // opening can mean waiting for the device, which is not done under
      // these locks: the caller ends it (EndAbandonedOpenings).
      TAbandonedOpening abandoned;
      abandoned.Out = out;
      abandoned.Thread = std::move(thread);
      abandoned.Buffers.swap(FParams->GetList());
      std::uint64_t bytes = 0;
      for (TSvWaveBuffer* wb : abandoned.Buffers) bytes += wb->WaveHdr.dwBufferLength;
      const std::uint64_t rate = std::max<std::uint64_t>(FOpenFormat.Format.nAvgBytesPerSec, 1);
      abandoned.PlayTime = std::chrono::milliseconds(bytes * 1000 / rate);
      FAbandoned.push_back(std::move(abandoned));
    }
  }
  thread = nullptr;
  if (r != MMSYSERR_NOERROR) RaiseError(kSvCantRestartDevice, static_cast<std::int32_t>(r));
}

void TSvAudioOut::Close() {
  // A device that refused its reset plays out here, with no lock held.
  try {
    CloseAndEndAbandoned(true, true);
  } catch (...) {
    DropQueuedStarts();
    throw;
  }
  DropQueuedStarts();
}

void TSvAudioOut::CloseAndEndAbandoned(bool AClearPump, bool APlayOut) {
  // Also when the report of a failure raises.
  try {
    CloseDevice(AClearPump);
  } catch (...) {
    EndAbandonedOpenings(APlayOut);
    throw;
  }
  EndAbandonedOpenings(APlayOut);
}

bool TSvAudioOut::HandlingCompletion() const {
  return std::find(tCompleting.begin(), tCompleting.end(), this) != tCompleting.end();
}

void TSvAudioOut::DropQueuedStarts() {
  // Drains run only under this lock; operations that arrive meanwhile go
  // behind the ones kept, which go back to the front in their order.
  auto section = WriteLock();
  std::vector<TLkOperationPtr> kept;
  TLkOperationPtr operation;
  while (FBufferQueue->Pop(operation))
    if (!operation->IsType<TLkStartWaveOperation>()) kept.push_back(std::move(operation));
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) FBufferQueue->PushBack(*it);
}

void TSvAudioOut::FreeBuffersAtDevice(HWAVEOUT AOut) {
  auto& list = FParams->GetList();
  for (TSvWaveBuffer* wb : list) {
    waveOutUnprepareHeader(AOut, &wb->WaveHdr, sizeof(WAVEHDR));
    delete wb;
  }
  list.clear();
}

void TSvAudioOut::EndAbandonedOpenings(bool APlayOut) {
  std::vector<TAbandonedOpening> openings;
  {
    TSvParamsGuard guard(*FParams);
    openings.swap(FAbandoned);
  }
  for (TAbandonedOpening& opening : openings) {
    bool closed = false;
    // Restarted, the device plays what it holds and hands every buffer back;
    // then it can be closed.
    if (APlayOut && waveOutRestart(opening.Out) == MMSYSERR_NOERROR) {
      const auto deadline = std::chrono::steady_clock::now() + opening.PlayTime + kPlayOutGrace;
      for (;;) {
        const MMRESULT c = waveOutClose(opening.Out);
        if (c != WAVERR_STILLPLAYING) {
          closed = c == MMSYSERR_NOERROR;
          break;
        }
        if (std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    // Otherwise it is closed with what it holds.
    if (!closed) WaveOutForceClose(opening.Out);
    // From here the driver reads none of the buffers and no callback comes:
    // the buffers go (their handle is gone, there is nothing to unprepare),
    // and the thread object with the opening.
    for (TSvWaveBuffer* wb : opening.Buffers) delete wb;
  }
}

void TSvAudioOut::BeforeDestruction() {
  {
    auto stop = StopLock();
    TSvBasicAudioOut::BeforeDestruction();
    InputPin()->Disconnect();
    // A failure here has been reported through OnError; destruction goes on.
    try {
      CloseDevice(true);
    } catch (const EWvException&) {
    }
  }
  // Outside the stop section: a device that refused its reset may be
  // waited for while it plays out.
  EndAbandonedOpenings(true);
  DropMainThreadCallsOf(this);
  FreePins();
}

// ---- completions ------------------------------------------------------------------------

void TSvAudioOut::WaveOutProc(HWAVEOUT hwo, std::uint32_t uMsg, std::uintptr_t dwInstance, std::uintptr_t dwParam1,
                              std::uintptr_t) {
  if (dwInstance == 0) return;
  reinterpret_cast<ISvWaveThread*>(dwInstance)
      ->PushRecord(uMsg, hwo, reinterpret_cast<PWaveHdr>(dwParam1));
}

void TSvAudioOut::ProcessMessage(std::uint32_t uMsg, std::intptr_t hwo, PWaveHdr AWaveHdr) {
  switch (uMsg) {
    case WOM_OPEN: WOMOpen(); break;
    case WOM_CLOSE: WOMClose(); break;
    case WOM_DONE: WOMDone(hwo, AWaveHdr); break;
    default: break;
  }
}

void TSvAudioOut::WOMDone(std::intptr_t hwo, PWaveHdr AWaveHdr) {
  // A pull that waits for the source while this opening is being closed
  // gives up: the close waits for this thread, and the thread that closes
  // may hold the source (a restart of the stream).
  TLockWaitAbort abort([this] { return !FParams->GetIsOpen(); });
  tCompleting.push_back(this);
  struct TPop {
    ~TPop() { tCompleting.pop_back(); }
  } completing;
  FParams->Lock();
  if (!FParams->GetIsOpen()) {
    FParams->Unlock();
    return;
  }
  const std::uint32_t blockAlign = FOpenFormat.Format.nBlockAlign;
  if (FParams->GetIsPump() || ClockOutputPin()->IsConnected()) {
    FParams->Unlock();
    if (FPaused.load()) ++FMissedPumps;
    ClockOutputPin()->Clock(
        static_cast<std::int32_t>(blockAlign ? AWaveHdr->dwBufferLength / blockAlign : 0));
    if (FParams->GetIsPump()) {
      OwePulls(1);
      PullOwed();
    }
    FParams->Lock();
  }
  waveOutUnprepareHeader(hwo, AWaveHdr, sizeof(WAVEHDR));
  auto& list = FParams->GetList();
  auto* finished = reinterpret_cast<TSvWaveBuffer*>(AWaveHdr->dwUser);
  // Freed only when still listed: a close that ran meanwhile owns the rest.
  if (auto it = std::find(list.begin(), list.end(), finished); it != list.end()) {
    list.erase(it);
    delete finished;
  }
  if (list.empty()) QueueEmptyNotice();
  FParams->Unlock();
  DrainQueue(true);
  PullOwed();
}

void TSvAudioOut::QueueEmptyNotice() {
  TCriticalSectionGuard guard(FOnQueueEmptySection);
  if (!FOnQueueEmpty) return;
  MainThreadExecutor().Execute(
      this, true,
      [this] {
        if (auto handler = OnQueueEmpty()) handler(this);
      },
      false);
}

}  // namespace velmora
