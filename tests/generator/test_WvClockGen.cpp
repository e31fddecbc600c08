#include "generator/WvClockGen.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/LockComponent.h"
#include "platform/waveout/MMTimer.h"
#include "tests/support/TestWait.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

using testsupport::WaitUntil;

// Holds a clock event until the test lets it go.
class TGate {
 public:
  void Enter() {
    std::unique_lock<std::mutex> l(FMutex);
    ++FEntered;
    FCond.notify_all();
    FCond.wait_for(l, 60s, [this] { return FOpen; });
  }
  bool WaitEntered() {
    std::unique_lock<std::mutex> l(FMutex);
    return FCond.wait_for(l, 20s, [this] { return FEntered > 0; });
  }
  void Open() {
    std::lock_guard<std::mutex> l(FMutex);
    FOpen = true;
    FCond.notify_all();
  }

 private:
  std::mutex FMutex;
  std::condition_variable FCond;
  int FEntered = 0;
  bool FOpen = false;
};

// Most tests drive the master clock by hand: the real timer keeps running
// but its ticks count for nothing, so every count below is exact.
class WvClockGenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WvClockGen::Initialization();
    WvClockGen::SetTimerTicksPaused(true);
    FBaseline = WvClockGen::LiveClockCount();
  }
  void TearDown() override {
    WvClockGen::SetTimerTicksPaused(false);
    EXPECT_EQ(WvClockGen::LiveClockCount(), FBaseline);
    WvClockGen::Finalization();
  }
  static std::size_t RegisteredClocks() {
    std::lock_guard<TCriticalSection> l(WvClockGen::ClockListLock());
    auto* master = WvClockGen::MediaMasterClock();
    return master ? master->Clocks().size() : 0;
  }
  static std::uint32_t MasterTimerID() {
    std::lock_guard<TCriticalSection> l(WvClockGen::ClockListLock());
    auto* master = WvClockGen::MediaMasterClock();
    return master ? master->TimerID() : 0;
  }
  std::int32_t FBaseline = 0;
};

TEST_F(WvClockGenTest, OneBufferAt44100HzComesEvery23Or24Ticks) {
  std::atomic<int> fired{0};
  auto clock = TWvClockGen::Create("buffers", [&] { ++fired; }, 232200);
  std::vector<int> dueTicks;
  for (int tick = 1; tick <= 1000; ++tick) {
    std::int32_t due = clock->ClockTick();
    ASSERT_LE(due, 1);
    if (due) dueTicks.push_back(tick);
    if (tick == 24) {
      EXPECT_EQ(clock->Accumulator(), 7800);
    }
  }
  ASSERT_GE(dueTicks.size(), 5u);
  EXPECT_EQ(std::vector<int>(dueTicks.begin(), dueTicks.begin() + 5), (std::vector<int>{24, 47, 70, 93, 117}));
  EXPECT_EQ(dueTicks.size(), 43u);
  for (std::size_t i = 1; i < dueTicks.size(); ++i) {
    int gap = dueTicks[i] - dueTicks[i - 1];
    EXPECT_TRUE(gap == 23 || gap == 24) << "gap " << gap << " before tick " << dueTicks[i];
  }
  // Every count becomes exactly one call of the event.
  EXPECT_TRUE(WaitUntil([&] { return fired == 43; }));
  EXPECT_EQ(clock->PendingCount(), 0);
  clock = nullptr;
  EXPECT_EQ(fired, 43);
}

TEST_F(WvClockGenTest, CountsPerTickForShortIntervals) {
  struct TCase {
    std::int64_t interval;
    std::vector<std::int32_t> duePerTick;
  };
  const TCase cases[] = {
      {10000, {0, 1, 1, 1, 1}},  // 10000 is not greater than 10000
      {9999, {1, 1, 1, 1, 1}},
      {20000, {0, 0, 1, 0, 1}},
      {1, {9999, 10000, 10000}},
  };
  for (const auto& c : cases) {
    auto clock = TWvClockGen::Create("short", [] {}, c.interval);
    std::vector<std::int32_t> due;
    for (std::size_t i = 0; i < c.duePerTick.size(); ++i) due.push_back(clock->ClockTick());
    EXPECT_EQ(due, c.duePerTick) << "interval " << c.interval;
    EXPECT_EQ(clock->Interval(), c.interval);
  }
}

TEST_F(WvClockGenTest, CountsBeyondTenThousandPendingAreLost) {
  TGate gate;
  std::atomic<int> fired{0};
  auto clock = TWvClockGen::Create("flood", [&] {
    if (++fired == 1) gate.Enter();
  }, 1);
  EXPECT_EQ(clock->ClockTick(), 9999);
  ASSERT_TRUE(gate.WaitEntered());  // the thread took one count and is held
  EXPECT_EQ(clock->PendingCount(), 9998);
  EXPECT_EQ(clock->ClockTick(), 10000);  // only 2 of these fit
  EXPECT_EQ(clock->PendingCount(), TWvClockGen::MaxPendingCounts);
  gate.Open();
  EXPECT_TRUE(WaitUntil([&] { return fired == 1 + TWvClockGen::MaxPendingCounts; }));
  EXPECT_TRUE(WaitUntil([&] { return clock->PendingCount() == 0; }));
  clock = nullptr;
  EXPECT_EQ(fired, 1 + TWvClockGen::MaxPendingCounts);
}

// Records the order in which the master clock ticks its clocks.
class TOrderClock : public TWvClockGen {
 public:
  TOrderClock(const std::string& name, std::int64_t interval, std::vector<std::string>* log)
      : TWvClockGen(name, [](TBasicThread*) {}, interval), FLog(log) {}
  std::int32_t ClockTick() override {
    FLog->push_back(ThreadName());
    return TWvClockGen::ClockTick();
  }

 private:
  std::vector<std::string>* FLog;
};

TEST_F(WvClockGenTest, LastRegisteredClockIsTickedFirstAndEachKeepsItsOwnCount) {
  std::vector<std::string> log;
  auto a = TBasicThread::Create<TOrderClock>("a", 25000, &log);
  auto b = TBasicThread::Create<TOrderClock>("b", 10000, &log);
  auto c = TBasicThread::Create<TOrderClock>("c", 15000, &log);
  for (int i = 0; i < 3; ++i) TSMediaMasterClock::Clock();
  EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a", "c", "b", "a", "c", "b", "a"}));
  EXPECT_EQ(a->Accumulator(), 5000);   // 30000 - 25000
  EXPECT_EQ(b->Accumulator(), 10000);  // due at ticks 2 and 3
  EXPECT_EQ(c->Accumulator(), 15000);  // 20000 - 15000 + 10000

  b = nullptr;
  log.clear();
  TSMediaMasterClock::Clock();
  EXPECT_EQ(log, (std::vector<std::string>{"c", "a"}));
  a = nullptr;
  c = nullptr;
}

TEST_F(WvClockGenTest, MasterClockLivesFromTheFirstToTheLastClock) {
  EXPECT_EQ(WvClockGen::MediaMasterClock(), nullptr);
  auto a = TWvClockGen::Create("a", [] {}, 232200);
  std::uint32_t timer = MasterTimerID();
  EXPECT_NE(timer, 0u);
  auto b = TWvClockGen::Create("b", [] {}, 232200);
  EXPECT_EQ(MasterTimerID(), timer);  // one timer serves every clock
  EXPECT_EQ(RegisteredClocks(), 2u);
  a = nullptr;
  EXPECT_EQ(MasterTimerID(), timer);
  EXPECT_EQ(RegisteredClocks(), 1u);
  b = nullptr;
  EXPECT_EQ(WvClockGen::MediaMasterClock(), nullptr);
  EXPECT_EQ(timeKillEvent(timer), MMSYSERR_INVALPARAM);  // the timer was stopped with it

  auto c = TWvClockGen::Create("c", [] {}, 232200);
  EXPECT_NE(MasterTimerID(), 0u);
  EXPECT_NE(MasterTimerID(), timer);
  c = nullptr;
  EXPECT_EQ(WvClockGen::MediaMasterClock(), nullptr);
}

std::atomic<bool> gClockThreadEnded{false};
struct TThreadEndMark {
  ~TThreadEndMark() { gClockThreadEnded = true; }
};

TEST_F(WvClockGenTest, DestroyingAWaitingClockWakesItEndsItAndFiresNoMore) {
  gClockThreadEnded = false;
  std::atomic<int> fired{0};
  auto clock = TWvClockGen::Create("idle", [&] {
    thread_local TThreadEndMark mark;  // destroyed when the clock thread ends
    (void)mark;
    ++fired;
  }, 10000);
  clock->ClockTick();
  clock->ClockTick();
  ASSERT_TRUE(WaitUntil([&] { return fired == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return clock->PendingCount() == 0; }));
  EXPECT_FALSE(gClockThreadEnded);
  clock = nullptr;  // the thread waits on its semaphore here
  EXPECT_TRUE(gClockThreadEnded);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(WvClockGen::LiveClockCount(), FBaseline);
  EXPECT_EQ(WvClockGen::MediaMasterClock(), nullptr);
}

TEST_F(WvClockGenTest, DestroyingFromAnotherThreadWaitsForTheRunningEventAndDropsPendingCounts) {
  TGate gate;
  std::atomic<int> fired{0};
  auto clock = TWvClockGen::Create("busy", [&] {
    ++fired;
    gate.Enter();
  }, 9999);
  clock->ClockTick();
  ASSERT_TRUE(gate.WaitEntered());
  for (int i = 0; i < 3; ++i) clock->ClockTick();  // three counts wait behind the event
  EXPECT_EQ(clock->PendingCount(), 3);

  TWvClockGen* raw = clock.get();  // alive until the release below returns
  auto released = std::async(std::launch::async, [c = std::move(clock)]() mutable { c = nullptr; });
  ASSERT_TRUE(WaitUntil([&] { return raw->Terminated(); }));
  // The event still runs, so the release cannot have returned.
  EXPECT_EQ(released.wait_for(50ms), std::future_status::timeout);
  gate.Open();
  ASSERT_EQ(released.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(WvClockGen::LiveClockCount(), FBaseline);
}

TEST_F(WvClockGenTest, LastReferenceDroppedInsideTheEventFreesTheClock) {
  IntfPtr<TWvClockGen> holder;
  std::atomic<int> fired{0};
  holder = TWvClockGen::Create("self", [&] {
    ++fired;
    IntfPtr<TWvClockGen> last = std::move(holder);
    last = nullptr;  // the last reference goes on the clock thread itself
  }, 10000);
  EXPECT_EQ(WvClockGen::LiveClockCount(), FBaseline + 1);
  TSMediaMasterClock::Clock();
  TSMediaMasterClock::Clock();  // one count: the event runs once
  EXPECT_TRUE(WaitUntil([&] { return WvClockGen::LiveClockCount() == FBaseline; }));
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(WvClockGen::MediaMasterClock(), nullptr);
}

TEST_F(WvClockGenTest, TerminateOnTheClockThreadEndsItButLeavesTheClockToItsHolders) {
  std::atomic<int> fired{0};
  auto clock = TWvClockGen::Create("stop", [&](TBasicThread* thread) {
    ++fired;
    thread->Terminate();
  }, 10000);
  for (int i = 0; i < 3; ++i) clock->ClockTick();  // two counts
  ASSERT_TRUE(WaitUntil([&] { return clock->Finished(); }));
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(WvClockGen::LiveClockCount(), FBaseline + 1);  // still ours
  EXPECT_EQ(RegisteredClocks(), 1u);
  clock = nullptr;
  EXPECT_EQ(WvClockGen::LiveClockCount(), FBaseline);
}

class TOwnerComponent : public TLockComponent {
 public:
  TOwnerComponent() : TLockComponent(nullptr) {}
};

TEST_F(WvClockGenTest, ThreadNameComesFromTheOwnerOrTheGivenName) {
  TComponentPtr<TOwnerComponent> owner(TLockComponent::Create<TOwnerComponent>());
  owner->SetName("SvSignalGen1");
  TComponentPtr<TOwnerComponent> unnamed(TLockComponent::Create<TOwnerComponent>());

  std::mutex m;
  std::string seenName;
  auto named = TWvClockGen::Create(owner.get(), [&](TBasicThread*) {
    char buf[32] = {};
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    std::lock_guard<std::mutex> l(m);
    seenName = buf;
  }, 10000);
  auto byClass = TWvClockGen::Create(unnamed.get(), [] {}, 10000);
  auto byName = TWvClockGen::Create(std::string("Metronome"), [](TBasicThread*) {}, 10000);

  EXPECT_EQ(named->ThreadName(), "SvSignalGen1.TW");  // "SvSignalGen1.TWvClockGen" cut to 15
  EXPECT_EQ(byClass->ThreadName(), "TOwnerComponent");
  EXPECT_EQ(byName->ThreadName(), "Metronome");
  named->ClockTick();
  named->ClockTick();
  EXPECT_TRUE(WaitUntil([&] {
    std::lock_guard<std::mutex> l(m);
    return seenName == "SvSignalGen1.TW";
  }));
  // The owner only gives the name: the clock outlives it.
  owner.reset();
  named->ClockTick();
  named = nullptr;
  byClass = nullptr;
  byName = nullptr;
}

TEST_F(WvClockGenTest, UnassignedEventOrIntervalBelowOneFailsAnAssertionAndLeavesNoClock) {
  auto keep = TWvClockGen::Create("keep", [] {}, 232200);
  TComponentPtr<TOwnerComponent> owner(TLockComponent::Create<TOwnerComponent>());
  using Maker = std::function<IntfPtr<TWvClockGen>()>;
  const std::pair<const char*, Maker> cases[] = {
      {"no proc, by owner", [&] { return TWvClockGen::Create(owner.get(), TWvClockGen::TClockProc{}, 10000); }},
      {"no proc, by name", [&] { return TWvClockGen::Create("x", TWvClockGen::TClockProc{}, 10000); }},
      {"no event, by owner", [&] { return TWvClockGen::Create(owner.get(), TWvClockGen::TClockEvent{}, 10000); }},
      {"no event, by name", [&] { return TWvClockGen::Create("x", TWvClockGen::TClockEvent{}, 10000); }},
      {"interval 0", [&] { return TWvClockGen::Create("x", [] {}, 0); }},
      {"interval -1", [&] { return TWvClockGen::Create(owner.get(), [](TBasicThread*) {}, -1); }},
      {"most negative", [&] { return TWvClockGen::Create("x", [] {}, INT64_MIN); }},
  };
  for (const auto& [what, make] : cases) {
    try {
      make();
      ADD_FAILURE() << what << ": no assertion failure";
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(e.Message().rfind("Echec de l'assertion (WvClockGen, ligne ", 0), 0u) << what << ": " << e.Message();
    }
    EXPECT_EQ(WvClockGen::LiveClockCount(), FBaseline + 1) << what;
    EXPECT_EQ(RegisteredClocks(), 1u) << what;
  }
  keep = nullptr;
  EXPECT_EQ(WvClockGen::MediaMasterClock(), nullptr);

  // Without any other clock: no master clock is left behind either.
  EXPECT_THROW(TWvClockGen::Create("x", [] {}, 0), EAssertionFailed);
  EXPECT_EQ(WvClockGen::MediaMasterClock(), nullptr);
}

// The real timer: a 5 ms clock fires once per 5 ms elapsed; after a stall
// it catches up, and it never runs ahead.
TEST(WvClockGenRealTime, FiveMillisecondClockKeepsRealTime) {
  WvClockGen::Initialization();
  std::atomic<int> fired{0};
  const auto start = SteadyClock::now();
  auto clock = TWvClockGen::Create("realtime", [&] { ++fired; }, 10000 * 5);
  std::this_thread::sleep_for(1s);
  auto check = testsupport::WaitUntilCaughtUp([&] { return fired.load(); }, start, 5ms, 1);
  EXPECT_TRUE(check.CaughtUp) << check.Count << " fired, " << check.Due << " due";
  EXPECT_FALSE(check.RanAhead);
  clock = nullptr;
  WvClockGen::Finalization();
  EXPECT_EQ(WvClockGen::LiveClockCount(), 0);
}

// Clocks coming and going on two threads while the timer ticks and a third
// thread reads the clock list: the master clock is made and destroyed again
// and again, with timer callbacks arriving in the middle of it. Nothing may
// hang, and no clock or master clock may be left over.
TEST(WvClockGenRealTime, ClocksComingAndGoingWhileTheTimerTicksNeverHang) {
  WvClockGen::Initialization();
  auto churn = [](int rounds) {
    int fired = 0;
    for (int i = 0; i < rounds; ++i) {
      std::atomic<int> count{0};
      auto clock = TWvClockGen::Create("churn", [&] { ++count; }, 9999);
      std::this_thread::sleep_for(std::chrono::microseconds(300 * (i % 7)));
      clock = nullptr;
      fired += count;
    }
    return fired;
  };
  // Holds the clock list's lock for a while, again and again, so that timer
  // callbacks and registrations often wait for it.
  std::atomic<bool> done{false};
  auto reader = std::async(std::launch::async, [&] {
    while (!done) {
      {
        std::lock_guard<TCriticalSection> l(WvClockGen::ClockListLock());
        std::this_thread::sleep_for(200us);
      }
      std::this_thread::sleep_for(100us);
    }
  });
  auto first = std::async(std::launch::async, churn, 300);
  auto second = std::async(std::launch::async, churn, 300);
  if (first.wait_for(120s) != std::future_status::ready || second.wait_for(120s) != std::future_status::ready) {
    ADD_FAILURE() << "creating and destroying clocks hangs";
    std::_Exit(1);  // the hung threads cannot be joined
  }
  done = true;
  reader.get();
  EXPECT_GT(first.get() + second.get(), 0);  // the timer did drive them
  EXPECT_EQ(WvClockGen::LiveClockCount(), 0);
  EXPECT_EQ(WvClockGen::MediaMasterClock(), nullptr);
  WvClockGen::Finalization();
}

TEST(WvClockGenUnit, FinalizationWaitsUntilNoClockIsAlive) {
  // The test program's start-up (the unit table) holds one initialization;
  // hand it back first so that this test sees the last finalization.
  WvClockGen::Finalization();
  WvClockGen::Initialization();
  WvClockGen::Initialization();
  WvClockGen::Finalization();  // not the last one: returns at once, the lock stays
  std::atomic<int> fired{0};
  auto clock = TWvClockGen::Create("late", [&] { ++fired; }, 10000 * 2);
  EXPECT_TRUE(WaitUntil([&] { return fired > 0; }));  // the real timer drives it
  auto finalized = std::async(std::launch::async, [] { WvClockGen::Finalization(); });
  EXPECT_EQ(finalized.wait_for(50ms), std::future_status::timeout);
  clock = nullptr;
  ASSERT_EQ(finalized.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(WvClockGen::LiveClockCount(), 0);
  WvClockGen::Initialization();  // the program's own, back for its exit
}

}  // namespace
}  // namespace velmora
