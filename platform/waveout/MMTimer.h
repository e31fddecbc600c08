// Periodic and one-shot timers with millisecond periods, shaped like the
// multimedia timer calls that the clock code is written against.
//
// Every timer runs on a thread of its own and calls its callback from there.
// A periodic timer keeps to absolute deadlines (start + k * delay on the
// monotonic clock), so a late callback does not shift the ones after it and
// the rate does not drift.
//
// Falling behind: a loaded machine stalls threads for tens of milliseconds
// several times a second, and the callers count the callbacks as elapsed
// time. So when the timer thread comes back late, every missed deadline is
// worked off back to back, and the number of callbacks keeps tracking the
// time elapsed. Only a gap longer than kMMTimerMaxCatchUpMs (a suspended
// machine, a debugger stop) drops the missed deadlines and goes on with the
// next deadline of the grid that still lies ahead; those deadlines are
// counted (MMTimerSkippedDeadlines).
//
// The timer thread asks for real-time scheduling and, when that is refused,
// for the lowest nice value the process may take; it keeps running on
// whatever it gets.
#pragma once

#include <cstdint>

namespace velmora {

// Callback of a timer: timer identifier, message (always 0), the caller's
// user value, and two reserved values (always 0).
using TFNTimeCallBack = void (*)(std::uint32_t uTimerID, std::uint32_t uMsg, std::uintptr_t dwUser,
                                 std::uintptr_t dw1, std::uintptr_t dw2);

// Event types.
inline constexpr std::uint32_t TIME_ONESHOT = 0x0000;
inline constexpr std::uint32_t TIME_PERIODIC = 0x0001;

// Results of timeKillEvent.
inline constexpr std::uint32_t TIMERR_NOERROR = 0;
inline constexpr std::uint32_t MMSYSERR_INVALPARAM = 11;

// Longest delay accepted, in milliseconds.
inline constexpr std::uint32_t kMMTimerMaxDelay = 1000000;
// How far (in milliseconds) a periodic timer may be behind and still deliver
// every missed callback.
inline constexpr std::int64_t kMMTimerMaxCatchUpMs = 2500;

// Starts a timer that calls lpTimeProc after uDelay ms (TIME_ONESHOT) or every
// uDelay ms (TIME_PERIODIC). uResolution is accepted and ignored: the timer
// always aims at the exact deadline. Returns the timer identifier, or 0 when
// the arguments are invalid (no callback, delay 0 or above kMMTimerMaxDelay,
// unknown event type) or the thread cannot be started. Identifiers are never
// reused within a process.
std::uint32_t timeSetEvent(std::uint32_t uDelay, std::uint32_t uResolution, TFNTimeCallBack lpTimeProc,
                           std::uintptr_t dwUser, std::uint32_t fuEvent);

// Stops a timer. From any other thread it waits until the timer's thread has
// ended, so no callback of that timer runs any more once it returns. Called
// from the timer's own callback it does not wait (it cannot): the callback
// that is running is the last one. Returns TIMERR_NOERROR, or
// MMSYSERR_INVALPARAM for an identifier that is unknown, already killed, or a
// one-shot timer that has already fired.
std::uint32_t timeKillEvent(std::uint32_t uTimerID);

// Deadlines that periodic timers of this process have dropped, over all
// timers since start-up, because they were more than kMMTimerMaxCatchUpMs
// behind.
std::uint64_t MMTimerSkippedDeadlines();

}  // namespace velmora
