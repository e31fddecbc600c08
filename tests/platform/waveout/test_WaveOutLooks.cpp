// The wave-out calls with a device that finds out what it has played by
// looking: the looks it asks for are made on the callback thread, between
// the messages, not before the time asked for, and never keep a reset or a
// close waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/waveout/WaveOut.h"
#include "platform/waveout/WaveOutDriver.h"
#include "tests/platform/waveout/WaveOutTestSupport.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using TTime = std::chrono::steady_clock::time_point;
using testsupport::MakeWaveFormat;
using testsupport::TCallbackLog;
using testsupport::TTestHeaders;

// What the looking device saw; shared with the test.
struct TLooks {
  std::mutex Mutex;
  std::vector<std::thread::id> Threads;  // one per look
  std::vector<TTime> Times;
  std::vector<TTime> Asked;  // when each write asked for the next look
  std::chrono::milliseconds Wait{20};  // how far ahead a write asks
};

// Plays a header once a look finds it due: a write asks for a look
// TLooks::Wait later; each look hands back every header written before the
// time asked for.
class TLookingDevice final : public TWaveOutDevice {
 public:
  TLookingDevice(TWaveOutPlayed& APlayed, TLooks& ALooks) : FPlayed(APlayed), FLooks(ALooks) {}
  void Write(WAVEHDR* AHeader) override {
    std::lock_guard l(FMutex);
    const TTime due = std::chrono::steady_clock::now() + FLooks.Wait;
    FQueue.push_back({AHeader, due});
    {
      std::lock_guard s(FLooks.Mutex);
      FLooks.Asked.push_back(due);
    }
    FPlayed.LookAt(due);
  }
  MMRESULT Pause() override { return MMSYSERR_NOERROR; }
  MMRESULT Restart() override { return MMSYSERR_NOERROR; }
  MMRESULT Reset() override {
    std::lock_guard l(FMutex);
    FQueue.clear();
    return MMSYSERR_NOERROR;
  }
  void Close() override {}
  TTime Collect() override {
    std::lock_guard l(FMutex);
    const TTime now = std::chrono::steady_clock::now();
    {
      std::lock_guard s(FLooks.Mutex);
      FLooks.Threads.push_back(std::this_thread::get_id());
      FLooks.Times.push_back(now);
    }
    while (!FQueue.empty() && FQueue.front().Due <= now) {
      FPlayed.HeaderPlayed(FQueue.front().Header);
      FQueue.pop_front();
    }
    return FQueue.empty() ? TTime::max() : FQueue.front().Due;
  }

 private:
  struct TItem {
    WAVEHDR* Header;
    TTime Due;
  };
  TWaveOutPlayed& FPlayed;
  TLooks& FLooks;
  std::mutex FMutex;
  std::deque<TItem> FQueue;
};

class TLookingDriver final : public TWaveOutDriver {
 public:
  explicit TLookingDriver(TLooks& ALooks) : FLooks(ALooks) {}
  std::uint32_t DeviceCount() override { return 1; }
  MMRESULT DeviceCaps(std::uint32_t AId, WAVEOUTCAPSW& ACaps) override {
    if (AId != 0 && AId != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
    ACaps = WAVEOUTCAPSW{};
    WaveOutSetCapsName(ACaps, "Looking");
    return MMSYSERR_NOERROR;
  }
  MMRESULT Open(std::uint32_t, const TWaveOutFormat&, std::uint32_t, TWaveOutPlayed& APlayed,
                std::unique_ptr<TWaveOutDevice>& ADevice) override {
    ADevice = std::make_unique<TLookingDevice>(APlayed, FLooks);
    return MMSYSERR_NOERROR;
  }

 private:
  TLooks& FLooks;
};

class WaveOutLooks : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WaveOutSetDriver(std::make_shared<TLookingDriver>(Looks))); }
  void TearDown() override { EXPECT_TRUE(WaveOutSetDriver(nullptr)); }

  TLooks Looks;
  TCallbackLog Log;
  TSvWaveFormatExtensible Format = MakeWaveFormat(44100, 2, 16);
};

TEST_F(WaveOutLooks, AreMadeOnTheCallbackThreadNoSoonerThanAskedAndHandEveryHeaderBackInOrder) {
  HWAVEOUT out = 0;
  ASSERT_EQ(Log.Open(out, WAVE_MAPPER, Format), MMSYSERR_NOERROR);
  TTestHeaders h(6, 64);
  h.PrepareAndWrite(out);
  ASSERT_TRUE(Log.WaitFor(WOM_DONE, 6));
  EXPECT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
  h.Unprepare(out);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);

  const auto entries = Log.Copy();
  ASSERT_EQ(entries.size(), 8u);  // WOM_OPEN, 6 x WOM_DONE, WOM_CLOSE
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(entries[1 + i].Header, &h.Headers[i]) << "header " << i;
  std::lock_guard l(Looks.Mutex);
  ASSERT_FALSE(Looks.Times.empty());
  for (const auto& t : Looks.Threads) EXPECT_EQ(t, entries[0].Thread) << "a look off the callback thread";
  // No look before the first time any write asked for.
  EXPECT_GE(Looks.Times.front(), Looks.Asked.front());
}

TEST_F(WaveOutLooks, AResetAndACloseDoNotWaitForALookAskedForLater) {
  Looks.Wait = 30s;
  HWAVEOUT out = 0;
  ASSERT_EQ(Log.Open(out, WAVE_MAPPER, Format), MMSYSERR_NOERROR);
  TTestHeaders h(2, 64);
  h.PrepareAndWrite(out);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
  h.Unprepare(out);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(Log.Count(WOM_DONE), 2u);
  EXPECT_EQ(Log.Count(WOM_CLOSE), 1u);
  std::lock_guard l(Looks.Mutex);
  EXPECT_TRUE(Looks.Times.empty()) << "looked before the time asked for";
}

}  // namespace
}  // namespace velmora
