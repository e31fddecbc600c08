// The ALSA driver for real: its device list, and a 1 kHz tone played
// through ALSA's default device into a private PulseAudio server's null
// sink, recorded from the sink's monitor and checked for level, purity and
// gaps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "platform/waveout/AlsaWaveOut.h"
#include "platform/waveout/WaveOut.h"
#include "tests/platform/waveout/WaveOutTestSupport.h"
#include "tests/support/PulseAudioServer.h"
#include "tests/support/ToneAnalysis.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testsupport::MakeWaveFormat;
using testsupport::TCallbackLog;
using testsupport::TParecRecording;
using testsupport::TPulseAudioServer;

constexpr std::uint32_t kRate = 44100;
constexpr double kToneHz = 1000.0;
constexpr double kAmplitude = 0.5;  // -6.02 dBFS
constexpr std::uint32_t kHeaderFrames = 1024;
constexpr std::size_t kPrefillHeaders = 13;  // 302 ms, as the output keeps queued

class AlsaWaveOut : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WaveOutSetDriver(Driver)); }
  void TearDown() override { EXPECT_TRUE(WaveOutSetDriver(nullptr)); }
  std::shared_ptr<TWaveOutDriver> Driver = CreateAlsaWaveOutDriver();
};

TEST_F(AlsaWaveOut, ListsTheDefaultOutputFirstInAStableOrder) {
  const std::uint32_t n = waveOutGetNumDevs();
  ASSERT_GE(n, 1u);
  std::vector<std::string> names;
  for (std::uint32_t id = 0; id < n; ++id) {
    WAVEOUTCAPSW caps{};
    ASSERT_EQ(waveOutGetDevCapsW(id, &caps, sizeof caps), MMSYSERR_NOERROR);
    std::size_t len = 0;
    while (len < MAXPNAMELEN && caps.szPname[len]) ++len;
    EXPECT_LT(len, MAXPNAMELEN);
    EXPECT_GT(len, 0u);
    names.push_back(WaveOutCapsName(caps));
  }
  EXPECT_EQ(names[0], "Default");
  ASSERT_EQ(waveOutGetNumDevs(), n);
  for (std::uint32_t id = 0; id < n; ++id) {
    WAVEOUTCAPSW caps{};
    ASSERT_EQ(waveOutGetDevCapsW(id, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(WaveOutCapsName(caps), names[id]) << "same order every time";
  }
  EXPECT_EQ(waveOutGetDevCapsW(n, nullptr, sizeof(WAVEOUTCAPSW)), MMSYSERR_INVALPARAM);
  WAVEOUTCAPSW caps{};
  EXPECT_EQ(waveOutGetDevCapsW(n, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
}

// Encodes one sample of the tone in the given width.
void PutSample(std::uint8_t* ADst, std::uint16_t ABits, double AValue) {
  const double full = std::ldexp(1.0, ABits - 1);
  const auto v = static_cast<std::int64_t>(std::llround(AValue * full));
  if (ABits == 8) {
    ADst[0] = static_cast<std::uint8_t>(128 + v);
    return;
  }
  for (int b = 0; b < ABits / 8; ++b) ADst[b] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * b));
}

struct TToneResult {
  std::vector<std::int16_t> Left;  // recorded left channel
  std::size_t FramesPlayed = 0;
  std::uint64_t Underruns = 0;
};

// Plays ASeconds of the tone in stereo at ABits the way the output does:
// opened and paused, 13 headers written, restarted, then one new header per
// completed one. AStall: the writing thread stops this long once, half way.
TToneResult PlayTone(const TPulseAudioServer& AServer, std::uint16_t ABits, double ASeconds,
                     std::chrono::milliseconds AStall) {
  TToneResult result;
  TParecRecording rec(AServer, kRate, 2);
  EXPECT_TRUE(rec.WaitForFrames(kRate / 10)) << rec.Error();

  // The sound server starts a new stream by re-mixing what it had already
  // mixed ahead, and its monitor cannot take back what it recorded of that:
  // the first milliseconds of a stream never reach the recording. The tone
  // therefore follows 200 ms of silence.
  const std::size_t lead = kRate / 5;
  const std::size_t toneFrames = static_cast<std::size_t>(ASeconds * kRate);
  const std::size_t headers = (lead + toneFrames + kHeaderFrames - 1) / kHeaderFrames;
  const std::uint32_t frameBytes = 2 * ABits / 8;
  testsupport::TTestHeaders h(headers, kHeaderFrames * frameBytes);
  for (std::size_t f = 0; f < headers * kHeaderFrames; ++f) {
    const bool tone = f >= lead && f < lead + toneFrames;
    const double v = tone ? kAmplitude * std::sin(2 * std::numbers::pi * kToneHz * double(f - lead) / kRate) : 0.0;
    PutSample(&h.Bytes[f * frameBytes], ABits, v);
    PutSample(&h.Bytes[f * frameBytes + ABits / 8], ABits, v);
  }

  TCallbackLog log;
  HWAVEOUT out = 0;
  const auto format = MakeWaveFormat(kRate, 2, ABits);
  EXPECT_EQ(log.Open(out, WAVE_MAPPER, format), MMSYSERR_NOERROR);
  if (!out) return result;
  EXPECT_EQ(waveOutPause(out), MMSYSERR_NOERROR);
  auto write = [&](std::size_t i) {
    EXPECT_EQ(waveOutPrepareHeader(out, &h.Headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutWrite(out, &h.Headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  };
  // The output writes from a real-time thread; so does this test, so that
  // the only stall of the writer is the one it makes itself.
  testsupport::TRealTimeScope realTime;
  std::size_t next = 0;
  for (; next < kPrefillHeaders && next < headers; ++next) write(next);
  EXPECT_EQ(waveOutRestart(out), MMSYSERR_NOERROR);
  for (; next < headers; ++next) {
    EXPECT_TRUE(log.WaitFor(WOM_DONE, next + 1 - kPrefillHeaders));
    if (next == headers / 2) std::this_thread::sleep_for(AStall);
    write(next);
  }
  EXPECT_TRUE(log.WaitFor(WOM_DONE, headers));
  // The tail reaches the monitor; parec may lag behind it.
  EXPECT_TRUE(rec.WaitForTime(std::chrono::steady_clock::now() + 500ms)) << rec.Error();
  EXPECT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
  h.Unprepare(out);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  result.Underruns = AlsaWaveOutStats(WaveOutGetDriver().get()).Underruns;

  result.Left = testsupport::LeftOfStereo(rec.Stop());
  result.FramesPlayed = toneFrames;
  return result;
}

// Checks level, purity and that no sample is missing, doubled or silent:
// the recorded tone is as long as the tone played and starts with its first
// sample.
void CheckTone(const TToneResult& AResult, double AMaxNoiseDb, const char* AWhat) {
  const testsupport::TToneFit fit = testsupport::FitTone(AResult.Left, kRate, kToneHz, AResult.FramesPlayed);
  testsupport::ExpectCleanTone(fit, 20 * std::log10(kAmplitude), AMaxNoiseDb, AWhat);
  EXPECT_NEAR(double(fit.Length()), double(AResult.FramesPlayed), 2.0) << AWhat << ": recorded length of the tone";
  EXPECT_NEAR(fit.StartPhase, 0.0, 0.05) << AWhat << ": the tone's first samples are missing";
  EXPECT_EQ(AResult.Underruns, 0u) << AWhat;
}

TEST_F(AlsaWaveOut, PlaysACleanUnbrokenToneThroughTheDefaultDevice) {
  TPulseAudioServer server("velmora_alsa_test");
  if (!server.Ok()) GTEST_SKIP() << "no audio server can be started here: " << server.Error();

  struct TCase {
    const char* Name;
    std::uint16_t Bits;
    double Seconds;
    std::chrono::milliseconds Stall;
    double MaxNoiseDb;
  };
  // 8-bit samples carry their own quantisation noise (about -44 dB here).
  const TCase cases[] = {
      {"16-bit, writer stalls 150 ms", 16, 3.0, 150ms, -70.0},
      {"8-bit", 8, 1.0, 0ms, -35.0},
      {"24-bit", 24, 1.0, 0ms, -70.0},
      {"32-bit", 32, 1.0, 0ms, -70.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    CheckTone(PlayTone(server, c.Bits, c.Seconds, c.Stall), c.MaxNoiseDb, c.Name);
  }
}

TEST_F(AlsaWaveOut, ARateTheDeviceCannotTakeIsRefusedAsABadFormat) {
  TPulseAudioServer server("velmora_alsa_rate");
  if (!server.Ok()) GTEST_SKIP() << "no audio server can be started here: " << server.Error();
  TCallbackLog log;
  HWAVEOUT out = 0;
  EXPECT_EQ(log.Open(out, WAVE_MAPPER, MakeWaveFormat(4000000, 2, 16)), WAVERR_BADFORMAT);
  EXPECT_EQ(out, 0);
  ASSERT_EQ(log.Open(out, WAVE_MAPPER, MakeWaveFormat(48000, 2, 16)), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  EXPECT_EQ(log.Count(WOM_OPEN), 1u);
  EXPECT_EQ(log.Count(WOM_CLOSE), 1u);
}

}  // namespace
}  // namespace velmora
