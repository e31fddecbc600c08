#include "generator/WvCommonGen.h"

#include "buffers/WvStreamTypes.h"
#include "generator/WvClockGen.h"
#include "platform/runtime/MainThreadExecute.h"

namespace velmora {

TWvBasicCommonGen::TWvBasicCommonGen(TLockComponent* AOwner) : TLockComponent(AOwner) {
  FClockPin = TLkClockMultiSinkPin::CreateLock(
      this, LockIntf(), [this](TLkBasicPin* APin, std::int32_t ASamples) { ClockPinClock(APin, ASamples); },
      [this](TLkBasicPin* APin, const TGUID& ADataTypeID, const TLkOperationPtr& AOperation,
             TLkNotifyState AState) { return ClockPinNotification(APin, ADataTypeID, AOperation, AState); });
  FClockPin->SetName("ClockPin");
}

TWvBasicCommonGen::~TWvBasicCommonGen() = default;

// ---- properties ---------------------------------------------------------------

void TWvBasicCommonGen::SetEnabled(bool AValue) {
  SetLocked(FEnabled, AValue, [this] {
    if (!IsDesigning() && FEnabled.load()) TryStart();
    if (!FEnabled.load()) StreamStop();
  });
}

std::uint32_t TWvBasicCommonGen::PumpPriority() const { return GetLocked(FPumpPriority); }

void TWvBasicCommonGen::SetPumpPriority(std::uint32_t AValue) { SetLocked(FPumpPriority, AValue); }

TNotifyEvent TWvBasicCommonGen::OnStop() const {
  auto section = ReadLock();
  return FOnStop;
}

void TWvBasicCommonGen::SetOnStop(TNotifyEvent AValue) {
  auto section = WriteLock();
  FOnStop = std::move(AValue);
  Lock()->NotifyChange();
}

void TWvBasicCommonGen::SetClockSource(TWvClockSource AValue) {
  // The released clock is dropped only after the write section has ended: its
  // thread may be waiting for this very lock, and dropping the clock waits
  // for that thread.
  IntfPtr<IThread> released;
  {
    auto section = WriteLock();
    if (AValue == FClockSource.load()) return;
    if (FIsRunning.load() && !IsExternallyClocked()) released = DetachClock();
    FClockSource.store(AValue);
    if (FIsRunning.load()) {
      NegotiatePump();
      StartPump();
    }
  }
  released = nullptr;
}

bool TWvBasicCommonGen::IsExternallyClocked() const {
  switch (FClockSource.load()) {
    case TWvClockSource::csExternal: return true;
    case TWvClockSource::csInternal: return false;
    case TWvClockSource::csAuto: break;
  }
  return FClockPin && FClockPin->IsConnected();
}

bool TWvBasicCommonGen::HasClock() const {
  std::lock_guard<std::mutex> l(FClockMutex);
  return static_cast<bool>(FClockGen.Clock);
}

// ---- creation and destruction -----------------------------------------------

void TWvBasicCommonGen::ComponentInitialized(bool ACreatedAtRunTime) {
  // Made in code: starts disabled. Loaded from a stored form: starts when
  // the stored Enabled says so.
  if (ACreatedAtRunTime) FEnabled.store(false);
  TLockComponent::ComponentInitialized(ACreatedAtRunTime);
  if (FEnabled.load()) TryStart();
}

void TWvBasicCommonGen::BeforeDestruction() {
  StreamStop();
  // Clocks still waiting for the main thread end here, before the generator
  // that their ticks call goes away.
  DropMainThreadCallsOf(this);
  ReleaseAllPendingClocks();
  // The clock input goes while the object is whole: freeing it waits for
  // pulses still being delivered, and none can arrive afterwards.
  FClockPin.reset();
  TLockComponent::BeforeDestruction();
}

// ---- start ------------------------------------------------------------------------

void TWvBasicCommonGen::TryStart() {
  auto section = WriteLock();
  if (IsLoading() || FIsRunning.load() || !CanStart()) return;
  FFirstRequest.store(true);
  NegotiatePump();
  StartStream();
}

void TWvBasicCommonGen::NegotiatePump() {
  auto section = WriteLock();
  if (IsExternallyClocked()) {
    FIsPump.store(true);
    return;
  }
  const double blockSize = GetBlockSize();
  auto request = TLkPumpRequestOperation::CreateEx(this, TLkPumpType::ptMaster, FPumpPriority, GetRate() / blockSize);
  SendOperation(request);
  const void* pump = request->Pump.load();
  if (pump == static_cast<const void*>(this)) {
    FPumpRate = request->DesiredRate.load();
    FIsPump.store(true);
  } else {
    FIsPump.store(false);
    FMasterPump.store(pump);
  }
}

void TWvBasicCommonGen::StartStream() {
  auto section = WriteLock();
  FFirstRequest.store(true);
  FInStopping.store(false);
  NegotiatePump();
  AnnounceStart();
  FIsRunning.store(true);
  if (!IsExternallyClocked() && !FIsPump.load()) SendOperation(TLkStartPumpOperation::Create(FMasterPump.load()));
  StartPump();
  NotifyClockNeeded(true);
}

int TWvBasicCommonGen::GetBlockSize() { return 1; }

bool TWvBasicCommonGen::CanStart() { return true; }

void TWvBasicCommonGen::SetRate(double) {}

void TWvBasicCommonGen::IgnoreStream() { SendOperation(TLkIgnoreStreamOperation::Create()); }

// ---- stop -------------------------------------------------------------------------

void TWvBasicCommonGen::StreamStop() {
  auto section = StopLock();
  FInStopping.store(false);
  QueueClockRelease();
  FIsRunning.store(false);
  SendOperation(TLkStopOperation::Create());
  FEnabled.store(false);
  FFirstRequest.store(true);
  NotifyClockNeeded(false);
  if (FOnStop) FOnStop(this);
}

void TWvBasicCommonGen::RequestStop() {
  FInStopping.store(true);
  StreamStop();
}

// ---- clock ------------------------------------------------------------------------

void TWvBasicCommonGen::CreateClock(std::int64_t AInterval) {
  std::uint64_t token;
  {
    std::lock_guard<std::mutex> l(FClockMutex);
    token = ++FNextClockToken;
  }
  // The token is active before the thread exists, so not even the first
  // tick of a very short interval can be missed.
  FActiveClock.store(token);
  IntfPtr<IThread> clock;
  try {
    clock = TWvClockGen::Create(this, TWvClockGen::TClockProc([this, token] { ClockTick(token); }), AInterval);
  } catch (...) {
    DeactivateClock(token);
    throw;
  }
  std::lock_guard<std::mutex> l(FClockMutex);
  FClockGen = {token, std::move(clock)};
}

void TWvBasicCommonGen::ClockTick(std::uint64_t AToken) {
  // A clock that was released (or replaced) makes nothing, even while its
  // thread is still winding down.
  if (FActiveClock.load() != AToken) return;
  // Once a stop is under way, ticks that piled up meanwhile make nothing:
  // only a step that was already waiting for the lock goes through.
  if (Lock()->StopInProgress()) return;
  auto section = WriteLock();
  // A step that waited for the lock while its clock was released (a change
  // of clock source) makes nothing either. A step let through without the
  // lock by a stop goes on: the stop waits for it.
  if (section.Held() && FActiveClock.load() != AToken) return;
  GenerateBuffer();
}

void TWvBasicCommonGen::DeactivateClock(std::uint64_t AToken) {
  // Only this clock: a newer one may already be active.
  if (AToken != 0) FActiveClock.compare_exchange_strong(AToken, 0);
}

TWvBasicCommonGen::TClockRef TWvBasicCommonGen::TakeClockLocked() {
  TClockRef ref = std::exchange(FClockGen, TClockRef{});
  DeactivateClock(ref.Token);
  return ref;
}

IntfPtr<IThread> TWvBasicCommonGen::DetachClock() {
  std::lock_guard<std::mutex> l(FClockMutex);
  return std::move(TakeClockLocked().Clock);
}

void TWvBasicCommonGen::ReleaseClock() {
  IntfPtr<IThread> clock = DetachClock();
  clock = nullptr;  // ends the thread; waits for it unless this is the clock thread
}

void TWvBasicCommonGen::QueueClockRelease() {
  std::uint64_t token;
  {
    std::lock_guard<std::mutex> l(FClockMutex);
    TClockRef ref = TakeClockLocked();
    if (!ref.Clock) return;
    token = ref.Token;
    FPendingReleases.push_back(std::move(ref));
  }
  // On the main thread this runs at once; elsewhere the main thread ends
  // exactly this clock later.
  MainThreadExecutor().Execute(this, false, [this, token] { ReleasePendingClock(token); }, false);
}

void TWvBasicCommonGen::ReleasePendingClock(std::uint64_t AToken) {
  IntfPtr<IThread> clock;
  {
    std::lock_guard<std::mutex> l(FClockMutex);
    for (auto it = FPendingReleases.begin(); it != FPendingReleases.end(); ++it) {
      if (it->Token == AToken) {
        clock = std::move(it->Clock);
        FPendingReleases.erase(it);
        break;
      }
    }
  }
  clock = nullptr;
}

void TWvBasicCommonGen::ReleaseAllPendingClocks() {
  std::vector<TClockRef> pending;
  {
    std::lock_guard<std::mutex> l(FClockMutex);
    pending.swap(FPendingReleases);
  }
  pending.clear();
}

// ---- operations from the pins ----------------------------------------------------

TLkNotifyResult TWvBasicCommonGen::ProcessOutputOperation(TLkBasicPin*, const TGUID&,
                                                          const TLkOperationPtr& AOperation, TLkNotifyState) {
  auto section = WriteLock();
  if (const auto* rate = AOperation->AsType<TLkStartSampleRateOperation>()) {
    NegotiatePump();
    SetRate(rate->SampleRate);
    StartPump();
  } else if (AOperation->IsType<TLkStopOperation>()) {
    // Without the lock, a stop of another thread is under way: this is the
    // same stop, and that one does the whole of it. Waiting for its stop
    // section here could wait for good, since that stop may be waiting for
    // this very thread (a clock step delivering a buffer).
    if (section.Held()) StreamStop();
  } else if (AOperation->IsType<TLkQueryStreamOperation>()) {
    if (!FEnabled.load()) IgnoreStream();
  } else if (const auto* pump = AOperation->AsType<TLkMasterPumpOperation>()) {
    MasterPumpRequest(pump->Pump, pump->FOperationID);
  }
  return {};
}

void TWvBasicCommonGen::MasterPumpRequest(const void* APump, std::uint32_t AOperationID) {
  auto section = WriteLock();
  // A pull that went on without the lock (a stop under way, or a puller
  // that gave up waiting) makes nothing: the stream it asks for is ending.
  if (!section.Held()) return;
  if (!FIsPump.load() && APump == FMasterPump.load() &&
      (AOperationID != FLastOperationID.load() || FFirstRequest.load()))
    GenerateBuffer();
  FFirstRequest.store(false);
  FLastOperationID.store(AOperationID);
}

void TWvBasicCommonGen::Pump() {
  if (IsExternallyClocked()) GenerateBuffer();
}

void TWvBasicCommonGen::NotifyClockNeeded(bool AEnabled) {
  // The clock input is gone only while the generator is being destroyed.
  if (FClockPin) FClockPin->Notify(TLkClockNeededOperation::Create(AEnabled));
}

void TWvBasicCommonGen::ClockPinClock(TLkBasicPin*, std::int32_t) {
  if (FIsPump.load() && IsExternallyClocked()) GenerateBuffer();
}

TLkNotifyResult TWvBasicCommonGen::ClockPinNotification(TLkBasicPin*, const TGUID&, const TLkOperationPtr& AOperation,
                                                        TLkNotifyState) {
  if (!AOperation->IsType<TLkClockOperation>()) NotifyClockNeeded(FEnabled.load());
  return {};
}

}  // namespace velmora
