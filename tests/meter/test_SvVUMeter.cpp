// The RMS meter on a generated stream at 44.1 kHz, pumped by hand so that
// nothing depends on timing: when the first value comes, what full-scale
// waveforms and silence read, what is submitted, and the DC-blocking
// filter's gain.
#include "meter/SvVUMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>

#include "platform/runtime/MainThreadExecute.h"
#include "tests/generator/GenTestSupport.h"
#include "tests/meter/MeterTestSupport.h"
#include "vecmath/BuiltinMeter.h"

namespace velmora {
namespace {

using namespace gentest;
using metertest::TLevelBar;

class VUMeterTest : public PumpedGeneratorTest {
 protected:
  void SetUp() override {
    PumpedGeneratorTest::SetUp();
    FMeter.reset(TLockComponent::Create<TSvVUMeter>(nullptr));
    FBar.reset(TLockComponent::Create<TLevelBar>(nullptr));
    // As on the main window: decibels, one channel, feeding the level bar.
    FMeter->SetMode(TSvValueMode::vmDecibel);
    FMeter->SetCountChannels(1);
    FMeter->SetSynchronizeType(TWvSynchronizeType::stNone);
    FMeter->SetOnValueChange([this](TLockComponent*, std::int32_t ch, double v, double, double) {
      std::lock_guard lock(FMutex);
      FValues.push_back({ch, v});
    });
    ASSERT_TRUE(FMeter->OutputPin(0)->Connect(FBar->InputPin()));
    ASSERT_TRUE(FGen->OutputPin()->Connect(FMeter->InputPin()));
    FGen->AudioFormat()->SetSampleRate(44100);
    FGen->AudioFormat()->SetBits(16);
    FGen->AudioFormat()->SetCountChannels(1);
  }
  void TearDown() override {
    FGen->SetEnabled(false);
    FMeter.reset();
    FBar.reset();
    PumpedGeneratorTest::TearDown();
  }

  struct TValue {
    std::int32_t Channel;
    double Value;
  };
  std::vector<TValue> Values() {
    std::lock_guard lock(FMutex);
    return FValues;
  }
  // Channel 0's value of every period so far.
  std::vector<double> Channel0() {
    std::vector<double> out;
    for (const TValue& v : Values())
      if (v.Channel == 0) out.push_back(v.Value);
    return out;
  }
  void Tone(TSvSignalType AType, std::int32_t AAmplitude, double AFrequency) {
    FGen->SetSignalType(AType);
    FGen->SetAmplitude(AAmplitude);
    FGen->SetFrequency(AFrequency);
  }
  void Restart() {
    FGen->SetEnabled(false);
    FGen->SetEnabled(true);
  }
  void Pump(int ABuffers) {
    for (int i = 0; i < ABuffers; ++i) FGen->Pump();
  }
  static const builtin::TIIRStateHeader* State(IppsIIRState_32f* AState) {
    return reinterpret_cast<const builtin::TIIRStateHeader*>(AState);
  }

  TComponentPtr<TSvVUMeter> FMeter;
  TComponentPtr<TLevelBar> FBar;
  std::mutex FMutex;
  std::vector<TValue> FValues;
};

TEST_F(VUMeterTest, FirstValueComesWithTheFifthBuffer) {
  Tone(TSvSignalType::atTone, 32767, 1000);
  FGen->SetEnabled(true);
  Pump(4);  // 4096 frames: not yet more than one 4410-frame period
  EXPECT_TRUE(Values().empty());
  EXPECT_EQ(FBar->Count(), 0u);
  Pump(1);  // 5120 > 4410
  EXPECT_EQ(Values().size(), 1u);
  EXPECT_EQ(FBar->Count(), 1u);
  Pump(3);  // 8192 frames: still one period (8820 not exceeded)
  EXPECT_EQ(Values().size(), 1u);
  Pump(1);  // 9216 > 8820
  EXPECT_EQ(Values().size(), 2u);
}

TEST_F(VUMeterTest, FullScaleWaveformsAndSilenceRead) {
  struct TCase {
    const char* Name;
    TSvSignalType Type;
    std::int32_t Amplitude;
    std::int32_t Bits;
    double Expected, Tolerance;
  };
  const TCase cases[] = {
      {"1 kHz sine", TSvSignalType::atTone, 32767, 16, 3.02, 0.005},
      {"1 kHz square", TSvSignalType::atSquare, 32767, 16, 6.03, 0.005},
      {"16-bit silence", TSvSignalType::atTone, 0, 16, -90.309, 0.0005},
      {"24-bit sine", TSvSignalType::atTone, 32767, 24, 3.02, 0.005},
      {"8-bit sine", TSvSignalType::atTone, 32767, 8, 3.02, 0.05},
  };
  for (const TCase& c : cases) {
    {
      std::lock_guard lock(FMutex);
      FValues.clear();
    }
    FGen->AudioFormat()->SetBits(c.Bits);
    Tone(c.Type, c.Amplitude, 1000);
    Restart();
    Pump(44);  // ten periods
    const auto values = Channel0();
    ASSERT_EQ(values.size(), 10u) << c.Name;
    // From the second period on the filter has settled.
    for (std::size_t p = 1; p < values.size(); ++p) EXPECT_NEAR(values[p], c.Expected, c.Tolerance) << c.Name << " " << p;
    std::printf("[ reading  ] %-15s %+.4f dB\n", c.Name, values.back());
  }
}

TEST_F(VUMeterTest, SilenceIsSubmittedOnceAlsoAcrossStopAndRestart) {
  Tone(TSvSignalType::atTone, 0, 1000);
  for (int run = 0; run < 3; ++run) {
    Restart();
    Pump(30);
  }
  EXPECT_GE(Channel0().size(), 15u);
  auto levels = FBar->Levels();
  ASSERT_EQ(levels.size(), 1u);
  EXPECT_NEAR(levels[0].Value, -90.309, 5e-4);
  EXPECT_EQ(levels[0].Value, levels[0].Minimum);
  EXPECT_NEAR(levels[0].Maximum, 6.0206, 1e-4);
  EXPECT_EQ(levels[0].Value, -20.0 * std::log10(32767.0));
}

// 8-bit silence is the sample value 128: the filter's step response shows
// in the first period, then the level falls below the 8-bit range.
TEST_F(VUMeterTest, EightBitSilenceDecaysBelowTheRange) {
  FGen->AudioFormat()->SetBits(8);
  Tone(TSvSignalType::atTone, 0, 1000);
  FGen->SetEnabled(true);
  Pump(9);
  const auto values = Channel0();
  ASSERT_EQ(values.size(), 2u);
  EXPECT_NEAR(values[0], -7.9, 0.05);
  EXPECT_LT(values[1], -110.0);
  EXPECT_NEAR(FMeter->OutputPin(0)->Minimum(), -42.076, 1e-3);
}

TEST_F(VUMeterTest, CountChannelsOneOnStereoMeasuresChannelZeroOnly) {
  FGen->AudioFormat()->SetCountChannels(2);
  Tone(TSvSignalType::atTone, 20000, 440);
  FGen->SetEnabled(true);
  EXPECT_EQ(FMeter->ActiveChannels(), 1);
  ASSERT_NE(FMeter->FilterState(1), nullptr);
  Pump(10);
  const auto values = Values();
  ASSERT_EQ(values.size(), 2u);
  for (const auto& v : values) EXPECT_EQ(v.Channel, 0);
  // Channel 0's filter has run; channel 1's state exists but never moved.
  EXPECT_NE(State(FMeter->FilterState(0))->DelayLine[0], 0.0f);
  EXPECT_EQ(State(FMeter->FilterState(1))->DelayLine[0], 0.0f);
  EXPECT_EQ(State(FMeter->FilterState(1))->DelayLine[1], 0.0f);

  // With two pins both channels are measured.
  FMeter->SetCountChannels(2);
  Restart();
  Pump(5);
  EXPECT_EQ(Values().size(), 4u);
  EXPECT_EQ(Values().back().Channel, 1);
  EXPECT_EQ(Values()[2].Value, Values()[3].Value);
}

TEST_F(VUMeterTest, EveryStreamStartsFreshFilterStates) {
  const float pole = TSvVUMeter::FilterTaps(44100)[4];
  EXPECT_EQ(pole, 0.99715048f);
  EXPECT_EQ(TSvVUMeter::FilterTaps(48000)[4], 0.99738199f);
  EXPECT_EQ(TSvVUMeter::FilterTaps(96000)[4], 0.99869102f);
  EXPECT_EQ(TSvVUMeter::FilterTaps(192000)[4], 0.99934548f);

  EXPECT_EQ(FMeter->FilterState(0), nullptr);  // no stream yet
  FGen->AudioFormat()->SetCountChannels(2);
  Tone(TSvSignalType::atTone, 20000, 100);
  FGen->SetEnabled(true);
  Pump(5);
  ASSERT_NE(FMeter->FilterState(0), nullptr);
  EXPECT_NE(State(FMeter->FilterState(0))->DelayLine[0], 0.0f);
  // The taps as the state keeps them, normalised by a0 = -1.
  const auto* s = State(FMeter->FilterState(0));
  EXPECT_EQ(s->Order, 2);
  EXPECT_EQ(s->Taps[1], 1.0f);
  EXPECT_EQ(s->Taps[2], -1.0f);
  EXPECT_EQ(s->Taps[3], -pole);

  // Fewer channels: one state, from zero history.
  FGen->SetEnabled(false);
  FGen->AudioFormat()->SetCountChannels(1);
  FGen->SetEnabled(true);
  EXPECT_EQ(FMeter->FilterState(1), nullptr);
  EXPECT_EQ(State(FMeter->FilterState(0))->DelayLine[0], 0.0f);
  EXPECT_EQ(State(FMeter->FilterState(0))->DelayLine[1], 0.0f);
  // More channels: a fresh state for each.
  FGen->SetEnabled(false);
  FGen->AudioFormat()->SetCountChannels(3);
  FGen->SetEnabled(true);
  for (int c = 0; c < 3; ++c) {
    ASSERT_NE(FMeter->FilterState(c), nullptr);
    EXPECT_EQ(State(FMeter->FilterState(c))->DelayLine[0], 0.0f);
  }
}

// The meter's reading against the RMS of the same period's samples before
// the filter: the difference is the filter's gain at the tone's frequency.
TEST_F(VUMeterTest, FilterGainAcrossTheBand) {
  struct TCase {
    double Frequency, GainDb;
  };
  const TCase cases[] = {{10, -7.0}, {20, -3.0}, {50, -0.63}, {100, -0.16}, {1000, 0.01}, {10000, 0.01}};
  for (const TCase& c : cases) {
    {
      std::lock_guard lock(FMutex);
      FValues.clear();
    }
    FSink->Clear();
    Tone(TSvSignalType::atTone, 30000, c.Frequency);
    Restart();
    Pump(44);
    const auto values = Channel0();
    ASSERT_EQ(values.size(), 10u);
    std::vector<std::int32_t> samples;
    for (const auto& b : FSink->Buffers())
      for (std::uint32_t i = 0; i < b.Frames; ++i) samples.push_back(b.Sample(i, 0));
    const std::size_t period = 4410, last = 9;
    long double sum = 0;
    for (std::size_t i = last * period; i < (last + 1) * period; ++i) sum += static_cast<long double>(samples[i]) * samples[i];
    const double rawDb = 20.0 * std::log10(2.0 * std::sqrt(static_cast<double>(sum / period)) / 32767.0);
    const double gain = values[last] - rawDb;
    EXPECT_NEAR(gain, c.GainDb, 0.05) << c.Frequency << " Hz";
    std::printf("[ gain     ] %6.0f Hz %+.4f dB\n", c.Frequency, gain);
  }
}

// Buffers laid out otherwise than the stream, slipped in between the
// stream's own, leave every reading as it was, bit for bit: they are
// skipped whole, and the filter and the periods run on with the stream's
// frames alone.
TEST(VUMeterStream, BuffersOfAnotherLayoutLeaveEveryReadingAsItWas) {
  SetMainThread();
  struct TShape {
    std::int32_t Bits, Channels;
  };
  // Fewer and more channels, narrower and wider samples, and the stream's
  // 4 bytes per frame in other widths.
  const TShape foreign[] = {{16, 1}, {8, 2}, {24, 2}, {16, 4}, {32, 1}, {8, 4}, {32, 2}};
  const auto tone = [](std::uint64_t f, std::uint32_t c) {
    const double t = static_cast<double>(f) / 44100.0;
    return static_cast<std::int32_t>(std::lround(c ? 8000.0 * std::sin(2 * M_PI * 440.0 * t)
                                                   : 20000.0 * std::sin(2 * M_PI * 1000.0 * t)));
  };
  // A loud square of 64 frames (8-bit samples keep the low byte).
  const auto loud = [](std::uint64_t f, std::uint32_t) { return (f / 32) % 2 ? -30000 : 30000; };
  struct TReading {
    std::int32_t Channel;
    double Value;
  };
  const auto run = [&](bool AWithForeign, std::vector<metertest::TLevel>& ALevels) {
    std::vector<TReading> readings;
    metertest::TFeeder feeder;
    TComponentPtr<TSvVUMeter> meter(TLockComponent::Create<TSvVUMeter>(nullptr));
    TComponentPtr<TLevelBar> bar(TLockComponent::Create<TLevelBar>(nullptr));
    meter->SetMode(TSvValueMode::vmDecibel);
    meter->SetSynchronizeType(TWvSynchronizeType::stNone);
    meter->SetOnValueChange([&](TLockComponent*, std::int32_t ch, double v, double, double) {
      readings.push_back({ch, v});
    });
    EXPECT_TRUE(feeder.OutputPin()->Connect(meter->InputPin()));
    EXPECT_TRUE(meter->OutputPin(0)->Connect(bar->InputPin()));
    feeder.Start(44100, 16, 2);
    for (int b = 0; b < 44; ++b) {
      feeder.Feed(1024, tone);
      if (AWithForeign) {
        const TShape& s = foreign[b % std::size(foreign)];
        feeder.Submit(metertest::TFeeder::MakeBuffer(44100, s.Bits, s.Channels, 1024, 0, loud));
      }
    }
    ALevels = bar->Levels();
    return readings;
  };
  std::vector<metertest::TLevel> cleanLevels, mixedLevels;
  const auto clean = run(false, cleanLevels);
  const auto mixed = run(true, mixedLevels);
  // 45056 frames: ten 4410-frame periods, two channels.
  ASSERT_EQ(clean.size(), 20u);
  ASSERT_EQ(mixed.size(), clean.size());
  for (std::size_t i = 0; i < clean.size(); ++i) {
    EXPECT_EQ(mixed[i].Channel, clean[i].Channel) << i;
    EXPECT_EQ(std::memcmp(&mixed[i].Value, &clean[i].Value, sizeof(double)), 0)
        << i << ": " << mixed[i].Value << " against " << clean[i].Value;
  }
  // Channel 0 reads its 1 kHz sine of amplitude 20000.
  EXPECT_EQ(clean[18].Channel, 0);
  EXPECT_NEAR(clean[18].Value, 20.0 * std::log10(2.0 * 20000.0 / std::sqrt(2.0) / 32767.0), 0.02);
  ASSERT_EQ(mixedLevels.size(), cleanLevels.size());
  for (std::size_t i = 0; i < cleanLevels.size(); ++i) {
    EXPECT_EQ(std::memcmp(&mixedLevels[i], &cleanLevels[i], sizeof(metertest::TLevel)), 0) << i;
  }
}

}  // namespace
}  // namespace velmora
