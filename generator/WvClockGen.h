// Clock threads and the process-wide master clock.
//
// A clock thread (TWvClockGen) runs one procedure on a thread of its own once
// per interval, the interval counted in 100-ns units. All clocks share one
// master clock (TSMediaMasterClock): a single periodic 1 ms timer whose
// callback adds 1 ms to every registered clock and wakes each clock whose
// interval has passed, by releasing one count of the clock's semaphore per
// whole interval. The timer callback does nothing else; the work runs on the
// clock threads.
//
// The master clock exists exactly while at least one clock is registered: the
// first clock starts the timer, the last one stops it.
//
// A clock ends when its last reference goes: dropped on another thread, the
// clock thread is woken and waited for; dropped on the clock thread itself
// (inside its procedure), the thread frees the clock when the procedure
// returns.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/BasicThread.h"
#include "platform/runtime/LockComponent.h"
#include "platform/runtime/SyncObjs.h"

namespace velmora {

class TWvClockGen : public TBasicThread {
 public:
  // The work of one due tick; gets the clock thread.
  using TClockEvent = std::function<void(TBasicThread*)>;
  // The same without the thread argument.
  using TClockProc = std::function<void()>;

  // One master-clock tick in 100-ns units (1 ms).
  static constexpr std::int64_t TickUnits = 10000;
  // Most counts that can wait on one clock; further ones are dropped.
  static constexpr std::int32_t MaxPendingCounts = 10000;

  // The thread is named "<owner name>.TWvClockGen" (cut to the system's
  // limit), the owner name being the component's Name, or its class name when
  // the Name is empty. The owner gives the name and nothing else: the clock
  // is not owned by the component. An unassigned event or an interval below 1
  // fails an assertion and no clock is left behind.
  static IntfPtr<TWvClockGen> Create(TLockComponent* AOwner, TClockProc AEvent, std::int64_t AInterval);
  static IntfPtr<TWvClockGen> Create(const std::string& AName, TClockProc AEvent, std::int64_t AInterval);
  static IntfPtr<TWvClockGen> Create(TLockComponent* AOwner, TClockEvent AEvent, std::int64_t AInterval);
  static IntfPtr<TWvClockGen> Create(const std::string& AName, TClockEvent AEvent, std::int64_t AInterval);

  // Ends the thread. On the clock thread it only marks the thread terminated
  // (the loop ends after the current step); from any other thread it also
  // wakes a waiting step and waits for the thread to end.
  void Terminate() override;

  // Adds one master-clock tick (TickUnits) and releases one semaphore count
  // per whole interval passed (strictly greater). Counts beyond
  // MaxPendingCounts pending are lost. Returns the number of intervals that
  // came due. Runs under ClockListLock (taken here when the caller does not
  // hold it already), so it may also be called directly. A clock is
  // registered, and can be ticked, from within this class's constructor:
  // a derived override must not depend on the derived part being built.
  virtual std::int32_t ClockTick();

  std::int64_t Interval() const;
  // 100-ns units received since the last due tick.
  std::int64_t Accumulator() const;
  // Counts released but not yet taken by the clock thread.
  std::int32_t PendingCount() const { return FSemaphore->Count(); }

 protected:
  friend class TBasicThread;  // TBasicThread::Create constructs clocks
  TWvClockGen(TLockComponent* AOwner, TClockEvent AEvent, std::int64_t AInterval);
  TWvClockGen(const std::string& AName, TClockEvent AEvent, std::int64_t AInterval);
  ~TWvClockGen() override;

  // Counts the clock as alive, checks and stores the interval and the event,
  // makes the semaphore and registers the clock with the master clock.
  // Called by the constructors, before the thread starts (not virtual: a
  // constructor could not reach an override anyway).
  void Init(TClockEvent AEvent, std::int64_t AInterval);
  // Waits for one count, then fires unless terminated meanwhile.
  void ExecuteStep() override;
  // Calls the event with this clock.
  virtual void FireEvent();

 private:
  TClockEvent FEvent;
  IntfPtr<TSemaphore> FSemaphore;
  // Guarded by ClockListLock once the clock is registered.
  std::int64_t FInterval = 1;
  std::int64_t FAccumulator = 0;
};

// The one master clock of the process: a 1 ms timer and the clocks it ticks.
class TSMediaMasterClock {
 public:
  // Registers a clock, creating the master clock (and starting its timer)
  // when none exists.
  static void Add(TWvClockGen* AClock);
  // Unregisters a clock; removing the last one destroys the master clock and
  // stops its timer. Must not be called from inside ClockTick.
  static void Remove(TWvClockGen* AClock);
  // One tick for every registered clock, last registered first.
  static void Clock();

  std::uint32_t TimerID() const { return uTimerID; }
  // Registered clocks in registration order (read under ClockListLock).
  const std::vector<TWvClockGen*>& Clocks() const { return FClockList; }

 private:
  TSMediaMasterClock();
  ~TSMediaMasterClock();
  TSMediaMasterClock(const TSMediaMasterClock&) = delete;
  TSMediaMasterClock& operator=(const TSMediaMasterClock&) = delete;

  std::vector<TWvClockGen*> FClockList;  // does not own the clocks
  std::uint32_t uTimerID = 0;
};

namespace WvClockGen {

// Guards the master clock and its clock list. Exists between Initialization
// and the matching Finalization.
TCriticalSection& ClockListLock();
// The master clock, nil while no clock is registered. Read it under
// ClockListLock.
TSMediaMasterClock* MediaMasterClock();
// Clocks initialized and not yet destroyed.
std::int32_t LiveClockCount();

// The timer callback: ignores its arguments and ticks the master clock.
void MasterClockTimerProc(std::uint32_t uTimerID, std::uint32_t uMsg, std::uintptr_t dwUser, std::uintptr_t dw1,
                          std::uintptr_t dw2);

// For tests that drive the clocks by hand: while paused, the timer's
// callbacks tick nothing, so only explicit TSMediaMasterClock::Clock() and
// ClockTick() calls count. The timer itself keeps being started and stopped.
void SetTimerTicksPaused(bool paused);

// Creates ClockListLock; repeated calls only count.
void Initialization();
// Undoes one Initialization; the last one waits, in 1 ms steps, until no
// clock is alive any more and then frees ClockListLock.
void Finalization();

}  // namespace WvClockGen
}  // namespace velmora
