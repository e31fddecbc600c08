#include "generator/WvClockGen.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/waveout/MMTimer.h"

namespace velmora {
namespace {

std::atomic<TCriticalSection*> gClockListLock{nullptr};
std::mutex gInitMutex;
int gInitCount = 0;

// Guarded by ClockListLock.
TSMediaMasterClock* gMediaMasterClock = nullptr;

std::atomic<std::int32_t> gLiveClockCount{0};
std::atomic<bool> gTimerTicksPaused{false};

// Serializes the master clock's creation and destruction. Stopping the timer
// waits for its thread, and its callback may be waiting for ClockListLock at
// that moment, so the timer is stopped after ClockListLock is left; this lock
// keeps a new master clock from being made before the old timer is gone.
std::mutex& MasterClockLifeLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// A procedure as a clock event; an unassigned one fails an assertion.
TWvClockGen::TClockEvent ProcEvent(TWvClockGen::TClockProc AProc) {
  VELMORA_ASSERT(AProc);
  return [proc = std::move(AProc)](TBasicThread*) { proc(); };
}

}  // namespace

// ---------------------------------------------------------------------------
// TWvClockGen

IntfPtr<TWvClockGen> TWvClockGen::Create(TLockComponent* AOwner, TClockProc AEvent, std::int64_t AInterval) {
  return Create(AOwner, ProcEvent(std::move(AEvent)), AInterval);
}

IntfPtr<TWvClockGen> TWvClockGen::Create(const std::string& AName, TClockProc AEvent, std::int64_t AInterval) {
  return Create(AName, ProcEvent(std::move(AEvent)), AInterval);
}

IntfPtr<TWvClockGen> TWvClockGen::Create(TLockComponent* AOwner, TClockEvent AEvent, std::int64_t AInterval) {
  return TBasicThread::Create<TWvClockGen>(AOwner, std::move(AEvent), AInterval);
}

IntfPtr<TWvClockGen> TWvClockGen::Create(const std::string& AName, TClockEvent AEvent, std::int64_t AInterval) {
  return TBasicThread::Create<TWvClockGen>(AName, std::move(AEvent), AInterval);
}

TWvClockGen::TWvClockGen(TLockComponent* AOwner, TClockEvent AEvent, std::int64_t AInterval)
    : TBasicThread(ComponentThreadName(AOwner, "TWvClockGen")) {
  Init(std::move(AEvent), AInterval);
}

TWvClockGen::TWvClockGen(const std::string& AName, TClockEvent AEvent, std::int64_t AInterval)
    : TBasicThread(AName) {
  Init(std::move(AEvent), AInterval);
}

void TWvClockGen::Init(TClockEvent AEvent, std::int64_t AInterval) {
  VELMORA_ASSERT(AEvent);
  gLiveClockCount.fetch_add(1);
  try {
    VELMORA_ASSERT(AInterval > 0);
    FInterval = AInterval;
    FAccumulator = 0;
    FEvent = std::move(AEvent);
    FSemaphore = IntfPtr<TSemaphore>(new TSemaphore(0, MaxPendingCounts));
    TSMediaMasterClock::Add(this);
  } catch (...) {
    // A failed construction leaves no clock behind: the destructor does not
    // run for it.
    gLiveClockCount.fetch_sub(1);
    throw;
  }
}

TWvClockGen::~TWvClockGen() {
  // The thread has ended here, or this is the thread freeing itself.
  TSMediaMasterClock::Remove(this);
  Terminate();
  gLiveClockCount.fetch_sub(1);
}

void TWvClockGen::Terminate() {
  if (IsCurrentThread()) {
    // Cannot wait for ourselves. When the last reference went on this
    // thread, the thread base has already set the thread to free the clock
    // when it ends; otherwise the holders of the remaining references free
    // it, so the clock must not free itself under them.
    TBasicThread::Terminate();
    return;
  }
  SetFreeOnTerminate(false);
  TBasicThread::Terminate();
  // Wakes a step waiting for a count; it sees the mark and does not fire.
  // With the semaphore full the release fails, but then no step is waiting.
  if (FSemaphore) FSemaphore->Release(1);
  WaitFor();
}

void TWvClockGen::ExecuteStep() {
  FSemaphore->Wait();
  if (!Terminated()) FireEvent();
}

void TWvClockGen::FireEvent() { FEvent(this); }

std::int32_t TWvClockGen::ClockTick() {
  std::lock_guard<TCriticalSection> lock(WvClockGen::ClockListLock());
  FAccumulator += TickUnits;
  std::int32_t due = 0;
  while (FAccumulator > FInterval) {
    FSemaphore->Release(1);  // fails when MaxPendingCounts are waiting: that count is lost
    FAccumulator -= FInterval;
    ++due;
  }
  return due;
}

std::int64_t TWvClockGen::Interval() const {
  std::lock_guard<TCriticalSection> lock(WvClockGen::ClockListLock());
  return FInterval;
}

std::int64_t TWvClockGen::Accumulator() const {
  std::lock_guard<TCriticalSection> lock(WvClockGen::ClockListLock());
  return FAccumulator;
}

// ---------------------------------------------------------------------------
// TSMediaMasterClock

TSMediaMasterClock::TSMediaMasterClock() {
  uTimerID = timeSetEvent(1, 0, WvClockGen::MasterClockTimerProc, reinterpret_cast<std::uintptr_t>(this),
                          TIME_PERIODIC);
}

TSMediaMasterClock::~TSMediaMasterClock() { timeKillEvent(uTimerID); }

void TSMediaMasterClock::Add(TWvClockGen* AClock) {
  TCriticalSection& listLock = WvClockGen::ClockListLock();
  std::lock_guard<std::mutex> life(MasterClockLifeLock());
  std::lock_guard<TCriticalSection> lock(listLock);
  if (!gMediaMasterClock) gMediaMasterClock = new TSMediaMasterClock;
  gMediaMasterClock->FClockList.push_back(AClock);
}

void TSMediaMasterClock::Remove(TWvClockGen* AClock) {
  TCriticalSection* listLock = gClockListLock.load(std::memory_order_acquire);
  if (!listLock) return;  // the unit is not initialized: nothing was registered
  std::lock_guard<std::mutex> life(MasterClockLifeLock());
  TSMediaMasterClock* emptied = nullptr;
  {
    std::lock_guard<TCriticalSection> lock(*listLock);
    if (!gMediaMasterClock) return;
    auto& list = gMediaMasterClock->FClockList;
    auto it = std::find(list.begin(), list.end(), AClock);
    if (it != list.end()) list.erase(it);
    if (list.empty()) {
      emptied = gMediaMasterClock;
      gMediaMasterClock = nullptr;
    }
  }
  // Stops the timer and waits for its thread. A callback that runs
  // meanwhile finds no master clock and does nothing.
  delete emptied;
}

void TSMediaMasterClock::Clock() {
  TCriticalSection* listLock = gClockListLock.load(std::memory_order_acquire);
  if (!listLock) return;
  std::lock_guard<TCriticalSection> lock(*listLock);
  TSMediaMasterClock* master = gMediaMasterClock;
  if (!master) return;
  for (std::size_t i = master->FClockList.size(); i-- > 0;) {
    if (!gMediaMasterClock) break;
    master->FClockList[i]->ClockTick();
  }
}

// ---------------------------------------------------------------------------
// Unit state

namespace WvClockGen {

TCriticalSection& ClockListLock() {
  TCriticalSection* lock = gClockListLock.load(std::memory_order_acquire);
  VELMORA_ASSERT(lock != nullptr);  // WvClockGen::Initialization has not run
  return *lock;
}

TSMediaMasterClock* MediaMasterClock() {
  std::lock_guard<TCriticalSection> lock(ClockListLock());
  return gMediaMasterClock;
}

std::int32_t LiveClockCount() { return gLiveClockCount.load(); }

void MasterClockTimerProc(std::uint32_t, std::uint32_t, std::uintptr_t, std::uintptr_t, std::uintptr_t) {
  if (gTimerTicksPaused.load(std::memory_order_acquire)) return;
  TSMediaMasterClock::Clock();
}

void SetTimerTicksPaused(bool paused) { gTimerTicksPaused.store(paused, std::memory_order_release); }

void Initialization() {
  std::lock_guard<std::mutex> l(gInitMutex);
  if (gInitCount++ == 0) gClockListLock.store(new TCriticalSection, std::memory_order_release);
}

void Finalization() {
  std::lock_guard<std::mutex> l(gInitMutex);
  if (gInitCount == 0 || --gInitCount > 0) return;
  // Clocks may still be ending on their own threads.
  while (gLiveClockCount.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  delete gClockListLock.exchange(nullptr, std::memory_order_acq_rel);
}

}  // namespace WvClockGen
}  // namespace velmora
