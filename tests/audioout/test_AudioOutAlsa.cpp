// The output on ALSA for real: the signal generator, paced by the output as
// in the program, plays a 1 kHz tone through the output on ALSA's default
// device into a private PulseAudio server's null sink. The sink's monitor, recorded from before the start,
// must hold every generated sample, in order and unchanged, from the first
// the monitor shows to the last, at the expected level; and the first sample
// must reach the sink within the prefill plus 60 ms of the start-wave.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/waveout/AlsaWaveOut.h"
#include "tests/audioout/AudioOutTestSupport.h"
#include "tests/support/PulseAudioServer.h"
#include "tests/support/ToneAnalysis.h"

namespace velmora {
namespace {

using namespace audiotest;
using gentest::TTestSink;
using testsupport::TParecRecording;
using testsupport::TPulseAudioServer;

constexpr std::uint32_t kRate = 44100;
constexpr std::int32_t kAmplitude = 16384;  // -6.02 dBFS
// The sound server re-mixes what it has already rendered ahead when a new
// stream starts; its monitor keeps what it recorded of that, so the first
// milliseconds of a stream never reach the recording. More than this would
// be audio lost somewhere else.
constexpr std::size_t kMonitorLossLimit = kRate * 20 / 1000;
constexpr auto kLatencyLimit = std::chrono::milliseconds(300 + 60);

class AudioOutAlsaTest : public AudioOutTest {
 protected:
  std::shared_ptr<TWaveOutDriver> InstalledDriver() override { return FAlsa; }

  void TearDown() override {
    FGen.reset();
    FRecorder.reset();
    AudioOutTest::TearDown();
  }

  std::shared_ptr<TWaveOutDriver> FAlsa = CreateAlsaWaveOutDriver();
  TComponentPtr<TSvSignalGen> FGen;
  TComponentPtr<TTestSink> FRecorder;
};

// The left channel of every buffer the generator made, in order.
std::vector<std::int16_t> LeftChannel(const std::vector<gentest::TReceived>& ABuffers) {
  std::vector<std::int16_t> left;
  for (const auto& b : ABuffers)
    for (std::uint32_t f = 0; f < b.Frames; ++f) left.push_back(static_cast<std::int16_t>(b.Sample(f, 0)));
  return left;
}

TEST_F(AudioOutAlsaTest, TheGeneratorsTonePlaysUnbrokenThroughTheDefaultDevice) {
  THangGuard guard("tone through ALSA", 120s);
  TPulseAudioServer server("velmora_output_test");
  if (!server.Ok()) GTEST_SKIP() << "no audio server can be started here: " << server.Error();

  MakeOutput();
  FSource->OutputPin()->Disconnect();
  FOut->Device()->SetDeviceName("Default");
  // As the program runs it: the device paces the stream.
  FOut->MasterPumping()->SetEnabled(true);
  FGen.reset(TLockComponent::Create<TSvSignalGen>(nullptr));
  FGen->SetName("SvSignalGen1");
  FGen->SetFrequency(1000);
  FGen->SetAmplitude(kAmplitude);
  FGen->AudioFormat()->SetSampleRate(kRate);
  FGen->AudioFormat()->SetBits(16);
  FRecorder.reset(TLockComponent::Create<TTestSink>(nullptr));
  ASSERT_TRUE(FGen->OutputPin()->Connect(FOut->InputPin()));
  ASSERT_TRUE(FGen->OutputPin()->Connect(FRecorder->InputPin()));

  // The recording runs, and has a timeline, before the stream starts.
  TParecRecording rec(server, kRate, 2);
  ASSERT_TRUE(rec.WaitForFrames(kRate / 4)) << rec.Error();
  const std::uint64_t underrunsBefore = AlsaWaveOutStats(FAlsa.get()).Underruns;

  const auto started = std::chrono::steady_clock::now();
  FGen->SetEnabled(true);
  ASSERT_TRUE(FOut->IsOpen());
  ASSERT_TRUE(FOut->IsPump());
  EXPECT_EQ(LiveClocks(), 0);
  std::this_thread::sleep_for(3s);
  FGen->SetEnabled(false);
  // The stop plays what is queued.
  ASSERT_TRUE(WaitPumping([&] { return FOut->QueuedOperations() == 0 && FOut->BuffersAtDevice() == 0; }));
  EXPECT_EQ(AlsaWaveOutStats(FAlsa.get()).Underruns, underrunsBefore);
  EXPECT_EQ(ErrorsSeen().size(), 0u);
  const std::vector<std::int16_t> generated = LeftChannel(FRecorder->Buffers());
  ASSERT_GT(generated.size(), std::size_t{2 * kRate});

  // The first sample the monitor shows, and which generated sample it is.
  std::vector<std::int16_t> recorded;
  std::size_t first = 0, lost = 0;
  auto locate = [&] {
    recorded = testsupport::LeftOfStereo(rec.Samples());
    first = 0;
    while (first < recorded.size() && recorded[first] == 0) ++first;
    auto matchesAt = [&](std::size_t ALost) {
      for (std::size_t j = 0; j < 64; ++j)
        if (first + j >= recorded.size() || recorded[first + j] != generated[ALost + j]) return false;
      return true;
    };
    for (lost = 0; lost <= kMonitorLossLimit && !matchesAt(lost);) ++lost;
  };
  // The recording is complete once it holds as much as the whole tone and
  // 100 ms after it; parec may lag behind the sink on a busy machine.
  auto found = [&] { return first < recorded.size() && lost <= kMonitorLossLimit; };
  const bool complete = WaitUntil([&] {
    if (!found()) locate();
    return found() && rec.Frames() >= first + generated.size() - lost + kRate / 10;
  });
  rec.Stop();
  locate();
  ASSERT_LT(first, recorded.size()) << "nothing of the tone was recorded";
  ASSERT_LE(lost, kMonitorLossLimit) << "the recording does not start with the generated tone";
  EXPECT_TRUE(complete) << "the recording ends before the tone";

  // From there on the recording is the generated stream, sample for sample,
  // then silence.
  const std::size_t played = generated.size() - lost;
  ASSERT_GE(recorded.size(), first + played);
  std::size_t differ = 0, firstDiffer = played;
  for (std::size_t j = 0; j < played; ++j)
    if (recorded[first + j] != generated[lost + j] && differ++ == 0) firstDiffer = j;
  EXPECT_EQ(differ, 0u) << "first difference " << firstDiffer / double(kRate) << " s into the tone";
  std::size_t after = 0;
  for (std::size_t i = first + played; i < recorded.size(); ++i) after += recorded[i] != 0;
  EXPECT_EQ(after, 0u) << "sound after the end of the tone";

  const testsupport::TToneFit fit = testsupport::FitTone(recorded, kRate, 1000.0);
  testsupport::ExpectCleanTone(fit, 20 * std::log10(kAmplitude / 32768.0), -70.0, "generator through ALSA");

  // The stream's first sample sat `lost` frames before the first one the
  // monitor shows.
  const auto arrival = rec.FrameTime(first - std::min(first, lost));
  ASSERT_TRUE(arrival.has_value());
  const auto latency = std::chrono::duration<double, std::milli>(*arrival - started);
  std::printf("[ latency ] start-wave to the first sample at the sink: %.1f ms (limit %lld ms); the monitor "
              "missed the first %zu frames (%.1f ms); parec held up for at most %lld ms\n",
              latency.count(), static_cast<long long>(kLatencyLimit.count()), lost, lost * 1000.0 / kRate,
              static_cast<long long>(rec.LongestStall().count()));
  EXPECT_LE(latency, kLatencyLimit);
}

}  // namespace
}  // namespace velmora
