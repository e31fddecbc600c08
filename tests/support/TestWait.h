// Waiting helpers shared by the tests of several folders.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

}  // namespace velmora::testsupport
