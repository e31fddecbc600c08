#include "platform/waveout/MMTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/TestWait.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using testsupport::WaitUntil;

struct TCalls {
  std::atomic<int> count{0};
  std::atomic<bool> argsOk{true};
  std::atomic<std::uint32_t> lastId{0};
};

void CountingProc(std::uint32_t id, std::uint32_t msg, std::uintptr_t user, std::uintptr_t dw1, std::uintptr_t dw2) {
  auto* calls = reinterpret_cast<TCalls*>(user);
  if (msg != 0 || dw1 != 0 || dw2 != 0) calls->argsOk = false;
  calls->lastId = id;
  ++calls->count;
}

TEST(MMTimer, InvalidRequestsAreRefused) {
  TCalls calls;
  auto user = reinterpret_cast<std::uintptr_t>(&calls);
  EXPECT_EQ(timeSetEvent(1, 0, nullptr, user, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeSetEvent(0, 0, CountingProc, user, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeSetEvent(kMMTimerMaxDelay + 1, 0, CountingProc, user, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeSetEvent(1, 0, CountingProc, user, 0x7), 0u);
  EXPECT_EQ(timeKillEvent(0), MMSYSERR_INVALPARAM);
  EXPECT_EQ(timeKillEvent(0xFFFFFFF0u), MMSYSERR_INVALPARAM);
  EXPECT_EQ(calls.count, 0);
}

// How a periodic 1 ms timer's callbacks keep time: after a second, the count
// catches up with the milliseconds elapsed (within one) and never runs ahead,
// and no deadline was dropped.
template <typename CountFn>
void ExpectKeepsRealTime(CountFn ACount, Clock::time_point AStart, std::uint64_t ASkippedBefore) {
  auto check = testsupport::WaitUntilCaughtUp(ACount, AStart, 1ms, 1);
  EXPECT_TRUE(check.CaughtUp) << check.Count << " callbacks, " << check.Due << " ms elapsed";
  EXPECT_FALSE(check.RanAhead);
  EXPECT_EQ(MMTimerSkippedDeadlines(), ASkippedBefore);
}

TEST(MMTimer, PeriodicTimerFiresEveryMillisecond) {
  TCalls calls;
  const auto skipped = MMTimerSkippedDeadlines();
  const auto start = Clock::now();
  auto id = timeSetEvent(1, 0, CountingProc, reinterpret_cast<std::uintptr_t>(&calls), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  std::this_thread::sleep_for(1s);
  ExpectKeepsRealTime([&] { return calls.count.load(); }, start, skipped);
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);  // already gone
  EXPECT_TRUE(calls.argsOk);
  EXPECT_EQ(calls.lastId, id);
}

// A callback that takes most of a period must not stretch the period: the
// deadlines are absolute. Scheduling each period from the end of the callback
// would give at most about 1000 / 1.6 calls per second here, and the count
// would fall further behind every second.
void SlowProc(std::uint32_t, std::uint32_t, std::uintptr_t user, std::uintptr_t, std::uintptr_t) {
  ++reinterpret_cast<TCalls*>(user)->count;
  std::this_thread::sleep_for(600us);
}

TEST(MMTimer, SlowCallbacksDoNotMakeTheTimerDrift) {
  TCalls calls;
  const auto skipped = MMTimerSkippedDeadlines();
  const auto start = Clock::now();
  auto id = timeSetEvent(1, 0, SlowProc, reinterpret_cast<std::uintptr_t>(&calls), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  std::this_thread::sleep_for(1s);
  ExpectKeepsRealTime([&] { return calls.count.load(); }, start, skipped);
  timeKillEvent(id);
}

// The first callback holds the timer thread for AStall; the later ones only
// count.
struct TStall {
  std::chrono::milliseconds stall{0};
  std::atomic<int> count{0};
  std::mutex mutex;
  Clock::time_point stallEnd;
  std::atomic<bool> stalled{false};
};

void StallingProc(std::uint32_t, std::uint32_t, std::uintptr_t user, std::uintptr_t, std::uintptr_t) {
  auto* s = reinterpret_cast<TStall*>(user);
  if (++s->count == 1) {
    std::this_thread::sleep_for(s->stall);
    std::lock_guard<std::mutex> l(s->mutex);
    s->stallEnd = Clock::now();
    s->stalled = true;
  }
}

// A stall of the timer thread, as a loaded machine makes them: once it is
// over, every missed callback is delivered, back to back, and the count is
// back in step with the time elapsed.
TEST(MMTimer, AStalledTimerDeliversEveryMissedCallback) {
  TStall s;
  s.stall = 200ms;
  const auto skipped = MMTimerSkippedDeadlines();
  const auto start = Clock::now();
  auto id = timeSetEvent(1, 0, StallingProc, reinterpret_cast<std::uintptr_t>(&s), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitUntil([&] { return s.stalled.load(); }));
  ExpectKeepsRealTime([&] { return s.count.load(); }, start, skipped);
  EXPECT_GE(s.count, 200);
  timeKillEvent(id);
}

// A gap far longer than any stall (a suspended machine, a debugger stop) is
// not worked off in a burst: the timer drops those deadlines, counts them,
// and goes on in step with the grid from there.
TEST(MMTimer, AGapBeyondTheCatchUpLimitIsSkippedAndCounted) {
  TStall s;
  s.stall = std::chrono::milliseconds(kMMTimerMaxCatchUpMs + 300);
  const auto skipped = MMTimerSkippedDeadlines();
  auto id = timeSetEvent(1, 0, StallingProc, reinterpret_cast<std::uintptr_t>(&s), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitUntil([&] { return s.stalled.load(); }));
  Clock::time_point stallEnd;
  {
    std::lock_guard<std::mutex> l(s.mutex);
    stallEnd = s.stallEnd;
  }
  auto check = testsupport::WaitUntilCaughtUp([&] { return s.count.load() - 1; }, stallEnd, 1ms, 2);
  EXPECT_TRUE(check.CaughtUp) << check.Count << " callbacks, " << check.Due << " ms elapsed";
  EXPECT_FALSE(check.RanAhead) << "the missed deadlines were worked off";
  timeKillEvent(id);
  const auto dropped = MMTimerSkippedDeadlines() - skipped;
  EXPECT_GE(dropped, static_cast<std::uint64_t>(kMMTimerMaxCatchUpMs));
  EXPECT_LE(dropped, static_cast<std::uint64_t>(kMMTimerMaxCatchUpMs + 300 + 1000));  // safety bound only
}

struct TBusy {
  std::atomic<bool> inside{false};
  std::atomic<int> count{0};
};

void BusyProc(std::uint32_t, std::uint32_t, std::uintptr_t user, std::uintptr_t, std::uintptr_t) {
  auto* b = reinterpret_cast<TBusy*>(user);
  b->inside = true;
  std::this_thread::sleep_for(20ms);
  ++b->count;
  b->inside = false;
}

TEST(MMTimer, KillWaitsForARunningCallbackAndStopsTheCalls) {
  TBusy b;
  auto id = timeSetEvent(1, 0, BusyProc, reinterpret_cast<std::uintptr_t>(&b), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitUntil([&] { return b.inside.load(); }));
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  EXPECT_FALSE(b.inside);
  int count = b.count;
  EXPECT_GE(count, 1);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(b.count, count);
}

struct TSelfKill {
  std::atomic<int> count{0};
  std::atomic<std::uint32_t> killResult{0xFFFF};
};

void SelfKillingProc(std::uint32_t id, std::uint32_t, std::uintptr_t user, std::uintptr_t, std::uintptr_t) {
  auto* s = reinterpret_cast<TSelfKill*>(user);
  if (++s->count == 3) s->killResult = timeKillEvent(id);
}

TEST(MMTimer, KilledFromItsOwnCallbackTheTimerEndsWithoutDeadlock) {
  TSelfKill s;
  auto id = timeSetEvent(1, 0, SelfKillingProc, reinterpret_cast<std::uintptr_t>(&s), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitUntil([&] { return s.killResult.load() != 0xFFFF; }));
  EXPECT_EQ(s.killResult, TIMERR_NOERROR);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(s.count, 3);
  EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST(MMTimer, OneShotFiresOnceAndCanBeKilledBeforeItFires) {
  TCalls once;
  auto id = timeSetEvent(5, 0, CountingProc, reinterpret_cast<std::uintptr_t>(&once), TIME_ONESHOT);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitUntil([&] { return once.count > 0; }));
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(once.count, 1);

  // A long delay: the kill does not wait for the deadline.
  TCalls never;
  auto late = timeSetEvent(kMMTimerMaxDelay, 0, CountingProc, reinterpret_cast<std::uintptr_t>(&never), TIME_ONESHOT);
  ASSERT_NE(late, 0u);
  auto start = Clock::now();
  EXPECT_EQ(timeKillEvent(late), TIMERR_NOERROR);
  EXPECT_LT(Clock::now() - start, 10s);  // safety bound only
  EXPECT_EQ(never.count, 0);
}

TEST(MMTimer, TimersAreIndependent) {
  TCalls a, b;
  auto ida = timeSetEvent(1, 0, CountingProc, reinterpret_cast<std::uintptr_t>(&a), TIME_PERIODIC);
  auto idb = timeSetEvent(2, 0, CountingProc, reinterpret_cast<std::uintptr_t>(&b), TIME_PERIODIC);
  ASSERT_NE(ida, 0u);
  ASSERT_NE(idb, 0u);
  EXPECT_NE(ida, idb);
  ASSERT_TRUE(WaitUntil([&] { return a.count > 5 && b.count > 5; }));
  EXPECT_EQ(timeKillEvent(ida), TIMERR_NOERROR);
  int stopped = a.count;
  int running = b.count;
  ASSERT_TRUE(WaitUntil([&] { return b.count > running + 5; }));
  EXPECT_EQ(a.count, stopped);
  EXPECT_EQ(timeKillEvent(idb), TIMERR_NOERROR);
}

}  // namespace
}  // namespace velmora
