// The audio generator: buffer layout for every sample width and channel
// count, the clock interval, the start-wave record, time stamps and format
// changes while running. Buffers are made on demand (external clocking).
#include "generator/SvCommonGen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/generator/GenTestSupport.h"
#include "vecmath/SvDispatcher.h"

namespace velmora {
namespace {

using namespace gentest;

std::int32_t Decode(const std::uint8_t* p, std::uint32_t ABits) {
  TReceived r;
  r.ContainerBits = ABits;
  r.DataStep = ABits / 8;
  r.Bytes.assign(p, p + ABits / 8);
  return r.Sample(0, 0);
}

class SvCommonGenTest : public PumpedGeneratorTest {
 protected:
  void SetUp() override {
    PumpedGeneratorTest::SetUp();
    FGen->SetFrequency(1000);
    FGen->SetAmplitude(10000);
  }
  TReceived PumpOne() {
    const auto before = FSink->Count(TKind::Buffer);
    FGen->Pump();
    auto buffers = FSink->Buffers();
    EXPECT_EQ(static_cast<int>(buffers.size()), before + 1);
    return buffers.back();
  }
};

// Every sample width and channel count: frames of channels x container
// bytes, and in every channel the 16-bit tone converted to that width.
TEST_F(SvCommonGenTest, EveryWidthAndChannelCountCarriesTheSameSignalInEveryChannel) {
  for (std::uint32_t bits : {8u, 16u, 24u, 32u}) {
    for (std::uint32_t channels : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, " << channels << " channels");
      FGen->SetEnabled(false);
      FGen->AudioFormat()->SetSampleRate(44100);
      FGen->AudioFormat()->SetBits(bits);
      FGen->AudioFormat()->SetCountChannels(channels);
      FGen->SetEnabled(true);
      const TReceived b = PumpOne();

      ASSERT_EQ(b.Frames, 1024u);
      ASSERT_EQ(b.Channels, channels);
      ASSERT_EQ(b.ContainerBits, bits);
      ASSERT_EQ(b.DataStep, channels * bits / 8);
      ASSERT_EQ(b.Bytes.size(), 1024u * channels * bits / 8);
      EXPECT_EQ(b.SampleRate, 44100u);

      // The reference: the same tone from phase 0, converted the same way.
      std::vector<Ipp16s> tone(1024);
      float phase = 0;
      ASSERT_EQ(SvDispatcher::ippsTone_Direct_16s(tone.data(), 1024, 10000, static_cast<float>(1000.0 / 44100.0),
                                                  &phase, ippAlgHintNone),
                0);
      std::vector<std::uint8_t> converted(1024 * bits / 8);
      if (bits == 16)
        std::memcpy(converted.data(), tone.data(), 2048);
      else
        ConvertSampleWidth(tone.data(), 16, 2, converted.data(), bits, static_cast<std::int32_t>(bits / 8), 1024);

      int mismatches = 0;
      for (std::uint32_t i = 0; i < 1024; ++i) {
        const std::int32_t expected = Decode(&converted[i * bits / 8], bits);
        for (std::uint32_t c = 0; c < channels; ++c) mismatches += b.Sample(i, c) != expected;
      }
      EXPECT_EQ(mismatches, 0);
      // Not silence: the tone really went through.
      EXPECT_NE(b.Sample(0, 0), b.Sample(11, 0));
    }
  }
}

TEST_F(SvCommonGenTest, DefaultFormatGivesStereo16BitBuffersOf1024Frames) {
  FGen->SetEnabled(true);
  const TReceived b = PumpOne();
  EXPECT_EQ(b.SampleRate, 11025u);
  EXPECT_EQ(b.Channels, 2u);
  EXPECT_EQ(b.ContainerBits, 16u);
  EXPECT_EQ(b.Bytes.size(), 4096u);
  for (std::uint32_t i = 0; i < b.Frames; ++i) ASSERT_EQ(b.Sample(i, 0), b.Sample(i, 1)) << i;
  EXPECT_FALSE(b.Available);
  EXPECT_EQ(FGen->ClockInterval(), 928798);  // 9999999 x 1024 / 11025 = 928798.09
}

TEST_F(SvCommonGenTest, StartWaveCarriesTheFormatAsItWasAtTheStart) {
  FGen->AudioFormat()->SetSampleRate(44100);
  FGen->AudioFormat()->SetBits(24);
  FGen->SetEnabled(true);
  auto starts = FSink->OfKind(TKind::StartWave);
  ASSERT_EQ(starts.size(), 1u);
  const auto& wf = starts[0].WaveFormat;
  EXPECT_EQ(wf.Format.nSamplesPerSec, 44100u);
  EXPECT_EQ(wf.Format.nChannels, 2u);
  EXPECT_EQ(wf.Format.wBitsPerSample, 24u);
  EXPECT_EQ(wf.Format.nBlockAlign, 6u);
  EXPECT_EQ(wf.wValidBitsPerSample, 24u);
  EXPECT_DOUBLE_EQ(starts[0].Operation->AsType<TLkStartWaveOperation>()->SampleRate, 44100.0);

  // A later change does not reach the announced record.
  FGen->AudioFormat()->SetSampleRate(48000);
  EXPECT_EQ(FSink->OfKind(TKind::StartWave)[0].WaveFormat.Format.nSamplesPerSec, 44100u);
}

TEST(SvCommonGenInterval, ClockIntervalIsTheBufferDurationIn100NsUnits) {
  struct TCase {
    std::uint32_t Rate, Frames;
    std::int64_t Interval;
  };
  for (const TCase& c : {TCase{44100, 1024, 232200}, TCase{48000, 1024, 213333}, TCase{96000, 1024, 106667},
                         TCase{192000, 1024, 53333}, TCase{11025, 1024, 928798}, TCase{44100, 1, 227},
                         TCase{0, 1024, 0}, TCase{4000000000u, 1, 0}})
    EXPECT_EQ(TSvCommonGen::ClockIntervalFor(c.Rate, c.Frames), c.Interval) << c.Rate << " / " << c.Frames;
}

// A buffer-size change while running: the next buffer has the new frame
// count and a matching work buffer, the clock keeps its interval.
TEST_F(SvCommonGenTest, BufferSizeChangeWhileRunningReachesTheNextBuffer) {
  FGen->SetClockSource(TWvClockSource::csInternal);
  FGen->AudioFormat()->SetSampleRate(44100);
  TTimerTicksPause paused;
  FGen->SetEnabled(true);
  FGen->AudioFormat()->SetBufferSize(300);
  for (int i = 0; i < 24; ++i) TSMediaMasterClock::Clock();
  ASSERT_TRUE(WaitUntil([&] { return FSink->Count(TKind::Buffer) == 1; }));
  EXPECT_EQ(FSink->Buffers()[0].Frames, 300u);
  {
    std::lock_guard<TCriticalSection> l(WvClockGen::ClockListLock());
    ASSERT_NE(WvClockGen::MediaMasterClock(), nullptr);
    EXPECT_EQ(WvClockGen::MediaMasterClock()->Clocks()[0]->Interval(), 232200);
  }
  FGen->SetEnabled(false);
}

// A clock tick that still arrives for a disabled generator makes nothing;
// so does an external Pump().
TEST_F(SvCommonGenTest, NothingIsMadeWhileDisabled) {
  FGen->Pump();
  FGen->SetEnabled(true);
  FGen->SetEnabled(false);
  FGen->Pump();
  EXPECT_EQ(FSink->Count(TKind::Buffer), 0);
}

TEST_F(SvCommonGenTest, AudioFormatWriteCopiesTheSettings) {
  TComponentPtr<TSvSignalGen> other(TLockComponent::Create<TSvSignalGen>(nullptr));
  other->AudioFormat()->SetSampleRate(96000);
  other->AudioFormat()->SetBits(32);
  other->AudioFormat()->SetCountChannels(1);
  other->AudioFormat()->SetBufferSize(256);
  FGen->SetAudioFormat(*other->AudioFormat());
  EXPECT_EQ(FGen->AudioFormat()->SampleRate(), 96000u);
  EXPECT_EQ(FGen->AudioFormat()->Bits(), 32u);
  EXPECT_EQ(FGen->AudioFormat()->Channels(), 1u);
  EXPECT_EQ(FGen->AudioFormat()->BufferSize(), 256u);
  FGen->SetEnabled(true);
  const TReceived b = PumpOne();
  EXPECT_EQ(b.Frames, 256u);
  EXPECT_EQ(b.DataStep, 4u);
}

}  // namespace
}  // namespace velmora
