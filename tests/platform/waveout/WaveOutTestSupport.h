// Helpers for tests that play through the wave-out calls: a format record,
// headers over numbered samples, and a callback that records its messages.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/waveout/WaveOut.h"
#include "tests/support/TestWait.h"

namespace velmora::testsupport {

// A 40-byte PCM record.
inline TSvWaveFormatExtensible MakeWaveFormat(std::uint32_t ARate, std::uint16_t AChannels, std::uint16_t ABits) {
  TSvWaveFormatExtensible f{};
  f.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  f.Format.nChannels = AChannels;
  f.Format.nSamplesPerSec = ARate;
  f.Format.nBlockAlign = static_cast<std::uint16_t>(AChannels * ABits / 8);
  f.Format.nAvgBytesPerSec = ARate * f.Format.nBlockAlign;
  f.Format.wBitsPerSample = ABits;
  f.Format.cbSize = kWaveFormatExtensionSize;
  f.wValidBitsPerSample = ABits;
  f.dwChannelMask = AChannels == 2 ? 3u : 1u;
  f.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
  return f;
}

// Headers over one stream of bytes that counts up, so that every byte played
// shows where it came from.
struct TTestHeaders {
  std::vector<std::uint8_t> Bytes;
  std::deque<WAVEHDR> Headers;  // deque: addresses stay put

  TTestHeaders(std::size_t ACount, std::uint32_t ABytesEach) : Bytes(ACount * ABytesEach) {
    for (std::size_t i = 0; i < Bytes.size(); ++i) Bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    for (std::size_t i = 0; i < ACount; ++i) {
      WAVEHDR h{};
      h.lpData = reinterpret_cast<char*>(Bytes.data() + i * ABytesEach);
      h.dwBufferLength = ABytesEach;
      h.dwUser = i;
      Headers.push_back(h);
    }
  }

  void PrepareAndWrite(HWAVEOUT AHandle) {
    for (auto& h : Headers) {
      ASSERT_EQ(waveOutPrepareHeader(AHandle, &h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
      ASSERT_EQ(waveOutWrite(AHandle, &h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
  }

  void Unprepare(HWAVEOUT AHandle) {
    for (auto& h : Headers) EXPECT_EQ(waveOutUnprepareHeader(AHandle, &h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
};

// Runs the calling thread at real-time priority, as the output's wave
// thread runs, while it exists (where the system allows it).
class TRealTimeScope {
 public:
  TRealTimeScope() {
    pthread_getschedparam(pthread_self(), &FPolicy, &FParam);
    sched_param p{};
    p.sched_priority = sched_get_priority_min(SCHED_RR) + 1;
    FRaised = pthread_setschedparam(pthread_self(), SCHED_RR, &p) == 0;
  }
  ~TRealTimeScope() {
    if (FRaised) pthread_setschedparam(pthread_self(), FPolicy, &FParam);
  }
  TRealTimeScope(const TRealTimeScope&) = delete;
  TRealTimeScope& operator=(const TRealTimeScope&) = delete;

 private:
  int FPolicy = SCHED_OTHER;
  sched_param FParam{};
  bool FRaised = false;
};

// Records every callback: message, header, thread, time.
struct TCallbackLog {
  struct TEntry {
    std::uint32_t Msg;
    WAVEHDR* Header;
    std::thread::id Thread;
    std::chrono::steady_clock::time_point Time;
  };
  mutable std::mutex Mutex;
  std::vector<TEntry> Entries;

  static void Proc(HWAVEOUT, std::uint32_t AMsg, std::uintptr_t AInstance, std::uintptr_t AParam1, std::uintptr_t) {
    auto* log = reinterpret_cast<TCallbackLog*>(AInstance);
    std::lock_guard l(log->Mutex);
    log->Entries.push_back(
        {AMsg, reinterpret_cast<WAVEHDR*>(AParam1), std::this_thread::get_id(), std::chrono::steady_clock::now()});
  }

  std::vector<TEntry> Copy() const {
    std::lock_guard l(Mutex);
    return Entries;
  }

  std::size_t Count(std::uint32_t AMsg) const {
    std::lock_guard l(Mutex);
    std::size_t n = 0;
    for (auto& e : Entries) n += e.Msg == AMsg;
    return n;
  }

  bool WaitFor(std::uint32_t AMsg, std::size_t ACount) const {
    return WaitUntil([&] { return Count(AMsg) >= ACount; });
  }

  MMRESULT Open(HWAVEOUT& AHandle, std::uint32_t AId, const TSvWaveFormatExtensible& AFormat) {
    return waveOutOpen(&AHandle, AId, &AFormat, &Proc, reinterpret_cast<std::uintptr_t>(this),
                       CALLBACK_FUNCTION | WAVE_ALLOWSYNC);
  }
};

}  // namespace velmora::testsupport
