#include "platform/waveout/MMTimer.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace velmora {
namespace {

constexpr std::int64_t kNsPerMs = 1000000;
constexpr std::int64_t kNsPerSec = 1000000000;
// Longest single sleep: a timer with a long delay still notices a kill soon.
constexpr std::int64_t kMaxSleepSliceNs = 10 * kNsPerMs;
// Real-time priority asked for timer threads: above every normal thread,
// well below the system's own real-time work.
constexpr int kTimerRealTimePriority = 10;

std::atomic<std::uint64_t> gSkippedDeadlines{0};

struct TTimer {
  std::uint32_t Id = 0;
  std::int64_t PeriodNs = 0;
  TFNTimeCallBack Proc = nullptr;
  std::uintptr_t User = 0;
  bool Periodic = false;
  std::atomic<bool> Stop{false};
  // Set under the registry mutex before the thread can look at it. Whoever
  // takes the timer out of the registry decides its fate: a killer joins
  // (or detaches, when it is the timer thread itself); a one-shot timer
  // that leaves by itself detaches.
  std::thread Thread;
};

struct TRegistry {
  std::mutex Mutex;
  std::map<std::uint32_t, std::shared_ptr<TTimer>> Timers;
  std::uint32_t LastId = 0;
};

// Never destroyed: timers may still run while static objects go at exit.
TRegistry& Registry() {
  static TRegistry* registry = new TRegistry;
  return *registry;
}

std::int64_t MonotonicNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t(ts.tv_sec) * kNsPerSec + ts.tv_nsec;
}

// Sleeps until the absolute monotonic deadline. False when the timer was
// stopped before the deadline came.
bool SleepUntil(std::int64_t deadline, const std::atomic<bool>& stop) {
  for (;;) {
    if (stop.load(std::memory_order_acquire)) return false;
    std::int64_t now = MonotonicNow();
    if (now >= deadline) return true;
    std::int64_t target = std::min(deadline, now + kMaxSleepSliceNs);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(target / kNsPerSec);
    ts.tv_nsec = static_cast<long>(target % kNsPerSec);
    // EINTR and early returns simply go round again.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
  }
}

// Best effort: real-time scheduling when allowed, otherwise the lowest nice
// value that the process's limit grants.
void RaiseTimerThreadPriority() {
  sched_param param{};
  param.sched_priority = kTimerRealTimePriority;
  if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0) return;
  rlimit limit{};
  int lowest = 0;
  if (getrlimit(RLIMIT_NICE, &limit) == 0) {
    if (limit.rlim_cur == RLIM_INFINITY)
      lowest = -20;
    else
      lowest = 20 - static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 40));
  }
  lowest = std::clamp(lowest, -20, 19);
  auto tid = static_cast<id_t>(syscall(SYS_gettid));
  errno = 0;
  int current = getpriority(PRIO_PROCESS, tid);
  if (errno == 0 && lowest < current) setpriority(PRIO_PROCESS, tid, lowest);
}

// A one-shot timer that has fired leaves the registry by itself, unless a
// killer took it out first (the killer then joins the thread).
void RetireOneShot(const std::shared_ptr<TTimer>& timer) {
  TRegistry& reg = Registry();
  std::lock_guard<std::mutex> lock(reg.Mutex);
  auto it = reg.Timers.find(timer->Id);
  if (it == reg.Timers.end() || it->second != timer) return;
  reg.Timers.erase(it);
  timer->Thread.detach();
}

void TimerThread(std::shared_ptr<TTimer> timer, std::int64_t start) {
  pthread_setname_np(pthread_self(), "MMTimer");
  RaiseTimerThreadPriority();
  const std::int64_t period = timer->PeriodNs;
  std::int64_t deadline = start + period;
  while (SleepUntil(deadline, timer->Stop)) {
    timer->Proc(timer->Id, 0, timer->User, 0, 0);
    if (!timer->Periodic) {
      RetireOneShot(timer);
      return;
    }
    deadline += period;
    std::int64_t late = MonotonicNow() - deadline;
    if (late > kMMTimerMaxCatchUpMs * kNsPerMs) {
      // Too far behind to be a stall: drop the missed deadlines and go on
      // with the next one of the same grid.
      std::int64_t skipped = late / period + 1;
      deadline += skipped * period;
      gSkippedDeadlines.fetch_add(static_cast<std::uint64_t>(skipped), std::memory_order_relaxed);
    }
  }
}

}  // namespace

std::uint32_t timeSetEvent(std::uint32_t uDelay, std::uint32_t /*uResolution*/, TFNTimeCallBack lpTimeProc,
                           std::uintptr_t dwUser, std::uint32_t fuEvent) {
  if (!lpTimeProc || uDelay == 0 || uDelay > kMMTimerMaxDelay) return 0;
  if (fuEvent != TIME_ONESHOT && fuEvent != TIME_PERIODIC) return 0;

  auto timer = std::make_shared<TTimer>();
  timer->PeriodNs = std::int64_t(uDelay) * kNsPerMs;
  timer->Proc = lpTimeProc;
  timer->User = dwUser;
  timer->Periodic = fuEvent == TIME_PERIODIC;

  TRegistry& reg = Registry();
  std::lock_guard<std::mutex> lock(reg.Mutex);
  if (++reg.LastId == 0) ++reg.LastId;  // 0 means failure
  timer->Id = reg.LastId;
  try {
    timer->Thread = std::thread(TimerThread, timer, MonotonicNow());
  } catch (const std::system_error&) {
    return 0;
  }
  reg.Timers.emplace(timer->Id, timer);
  return timer->Id;
}

std::uint32_t timeKillEvent(std::uint32_t uTimerID) {
  std::shared_ptr<TTimer> timer;
  {
    TRegistry& reg = Registry();
    std::lock_guard<std::mutex> lock(reg.Mutex);
    auto it = reg.Timers.find(uTimerID);
    if (it == reg.Timers.end()) return MMSYSERR_INVALPARAM;
    timer = std::move(it->second);
    reg.Timers.erase(it);
  }
  timer->Stop.store(true, std::memory_order_release);
  if (timer->Thread.get_id() == std::this_thread::get_id())
    timer->Thread.detach();  // killed from its own callback: it ends after it
  else
    timer->Thread.join();
  return TIMERR_NOERROR;
}

std::uint64_t MMTimerSkippedDeadlines() { return gSkippedDeadlines.load(std::memory_order_relaxed); }

}  // namespace velmora
