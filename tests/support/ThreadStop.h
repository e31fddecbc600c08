// Stops one thread of another process for a while, the rest of that process
// running on, as a loaded machine or a debugger holds a single thread up:
//
//   const pid_t tid = testsupport::FindThread(pid, "alsa feeder");
//   std::string error;
//   ASSERT_TRUE(testsupport::StopThread(tid, 200ms, error)) << error;
//
// The thread is seized and interrupted with ptrace, which holds that thread
// alone, and let go again after the time asked for. The process must be a
// child of the caller (or the caller may trace it for another reason).
#pragma once

#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace velmora::testsupport {

// The id of the first thread of process APid whose name is AName; -1 when
// there is none.
inline pid_t FindThread(pid_t APid, const std::string& AName) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(APid) + "/task", ec)) {
    std::ifstream f(e.path() / "comm");
    std::string name;
    std::getline(f, name);
    if (name == AName) return static_cast<pid_t>(std::stol(e.path().filename().string()));
  }
  return -1;
}

// Holds thread ATid for AFor; false (with AError) when it cannot be held.
// Returns once the thread runs again.
inline bool StopThread(pid_t ATid, std::chrono::milliseconds AFor, std::string& AError) {
  if (ptrace(PTRACE_SEIZE, ATid, nullptr, nullptr) != 0) {
    AError = std::string("cannot trace the thread: ") + std::strerror(errno);
    return false;
  }
  if (ptrace(PTRACE_INTERRUPT, ATid, nullptr, nullptr) != 0) {
    AError = std::string("cannot stop the thread: ") + std::strerror(errno);
    ptrace(PTRACE_DETACH, ATid, nullptr, nullptr);
    return false;
  }
  int status = 0;
  waitpid(ATid, &status, __WALL);
  std::this_thread::sleep_for(AFor);
  ptrace(PTRACE_DETACH, ATid, nullptr, nullptr);
  return true;
}

}  // namespace velmora::testsupport
