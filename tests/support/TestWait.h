// Waiting helpers shared by the tests of several folders.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace velmora::testsupport {

// Polls APred every millisecond until it holds (true) or ATimeout has passed
// (false). The time-out is a safety net for a fault, never a measurement.
template <typename Pred>
bool WaitUntil(Pred APred, std::chrono::milliseconds ATimeout = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + ATimeout;
  while (!APred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Ends the test program when the guarded part has not finished within the
// time-out: a hang there would otherwise stall the whole suite, and the hung
// threads could not be joined. The guard ends with its scope or at Done().
class THangGuard {
 public:
  explicit THangGuard(const char* AWhat, std::chrono::milliseconds ATimeout = std::chrono::seconds(60))
      : FThread([this, AWhat, ATimeout] {
          for (std::chrono::milliseconds waited{0}; waited < ATimeout && !FDone; waited += std::chrono::milliseconds(1))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          if (!FDone) {
            ADD_FAILURE() << AWhat;
            std::_Exit(1);
          }
        }) {}
  ~THangGuard() { Done(); }
  THangGuard(const THangGuard&) = delete;
  THangGuard& operator=(const THangGuard&) = delete;

  void Done() {
    FDone = true;
    if (FThread.joinable()) FThread.join();
  }

 private:
  std::atomic<bool> FDone{false};
  std::thread FThread;
};

// What WaitUntilCaughtUp saw at its last poll.
struct TRealTimeCheck {
  bool CaughtUp = false;   // the count reached the periods due, within the slack
  bool RanAhead = false;   // at some poll the count was ahead of time by more than the slack
  double Due = 0;          // periods elapsed at the last poll
  long long Count = 0;     // the count at the last poll
};

// A count that must keep real time: ACount() counts periods of APeriod
// since AStart. A stall may hold the count back for a while, but it must
// catch up: polls every millisecond until the count is within ASlack of the
// whole periods elapsed. On every poll it also checks that the count is
// never ahead of the time elapsed by more than ASlack. A count that loses
// time falls further behind with every second and never catches up, so it
// runs into ATimeout, which is a safety net and no measurement.
template <typename CountFn>
TRealTimeCheck WaitUntilCaughtUp(CountFn ACount, std::chrono::steady_clock::time_point AStart,
                                 std::chrono::duration<double> APeriod, long long ASlack,
                                 std::chrono::milliseconds ATimeout = std::chrono::seconds(20)) {
  using Clock = std::chrono::steady_clock;
  auto due = [&](Clock::time_point t) { return std::floor((t - AStart) / APeriod); };
  TRealTimeCheck check;
  const auto end = Clock::now() + ATimeout;
  for (;;) {
    const auto before = Clock::now();
    check.Count = static_cast<long long>(ACount());
    const auto after = Clock::now();
    check.Due = due(before);
    if (static_cast<double>(check.Count) > due(after) + static_cast<double>(ASlack)) check.RanAhead = true;
    if (static_cast<double>(check.Count) >= check.Due - static_cast<double>(ASlack)) {
      check.CaughtUp = true;
      return check;
    }
    if (after > end) return check;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace velmora::testsupport
