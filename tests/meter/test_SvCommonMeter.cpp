// The common meter fed by hand: queueing and periods across buffer joints,
// the float blocks of every sample width, what is submitted with which range,
// and how the change event reaches its handler.
#include "meter/SvCommonMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "platform/runtime/MainThreadExecute.h"
#include "tests/meter/MeterTestSupport.h"

namespace velmora {
namespace {

using metertest::TFeeder;
using metertest::TLevel;
using metertest::TLevelBar;

// A meter whose value per channel comes from a script (by default the
// block's first float); it keeps a copy of every block it was given.
class TScriptMeter : public TSvCommonMeter {
 public:
  using TSvCommonMeter::TSvCommonMeter;
  std::function<double(int APeriod, int AChannel)> Script;
  // Blocks[period][channel].
  std::vector<std::vector<std::vector<float>>> Blocks;
  using TSvCommonMeter::BufferQueue;

 protected:
  void CalculateValues(TSvChannelReals& AValues) override {
    const int n = GetPeriodSamples();
    auto& period = Blocks.emplace_back();
    for (int c = 0; c < ActiveChannels(); ++c) {
      const float* block = ChannelBlock(c);
      period.emplace_back(block, block + n);
      AValues[c] = Script ? Script(static_cast<int>(Blocks.size()) - 1, c) : block[0];
    }
  }
};

class CommonMeterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMainThread();
    FMeter.reset(TLockComponent::Create<TScriptMeter>(nullptr));
    FBar.reset(TLockComponent::Create<TLevelBar>(nullptr));
    ASSERT_TRUE(FFeeder.OutputPin()->Connect(FMeter->InputPin()));
    ASSERT_TRUE(FMeter->OutputPin(0)->Connect(FBar->InputPin()));
  }
  void TearDown() override {
    ProcessMainThreadQueue();
    FMeter.reset();
    FBar.reset();
  }

  TFeeder FFeeder;
  TComponentPtr<TScriptMeter> FMeter;
  TComponentPtr<TLevelBar> FBar;
};

TEST(MeterBufferQueue, CountsFramesInOrder) {
  TSvMeterBufferQueue q;
  IntfPtr<ISvAudioBuffer> b;
  EXPECT_FALSE(q.GetBuffer(0, b));
  q.Pop();  // nothing to remove
  q.Pop(b);
  EXPECT_FALSE(b);
  IntfPtr<ISvAudioBuffer> first = TSvAudioBuffer::CreateSize(44100, 16, 2, 1024);
  IntfPtr<ISvAudioBuffer> second = TSvAudioBuffer::CreateSize(44100, 16, 2, 100);
  q.Push(first);
  q.Push(second);
  EXPECT_EQ(q.Count(), 2);
  EXPECT_EQ(q.SamplesInBuffer(), 1124);
  ASSERT_TRUE(q.GetBuffer(1, b));
  EXPECT_EQ(b, second);
  EXPECT_FALSE(q.GetBuffer(2, b));
  EXPECT_FALSE(b);
  q.Pop(b);
  EXPECT_EQ(b, first);
  EXPECT_EQ(q.SamplesInBuffer(), 100);
  q.Clear();
  EXPECT_EQ(q.Count(), 0);
  EXPECT_EQ(q.SamplesInBuffer(), 0);
}

TEST_F(CommonMeterTest, DefaultsPinsAndLocks) {
  EXPECT_EQ(FMeter->Mode(), TSvValueMode::vmLinear);
  EXPECT_EQ(FMeter->SynchronizeType(), TWvSynchronizeType::stSingleBuffer);
  EXPECT_EQ(FMeter->Period(), 100u);
  EXPECT_EQ(FMeter->CountChannels(), 2);
  EXPECT_EQ(FMeter->ActiveChannels(), 0);
  EXPECT_EQ(FMeter->InputPin()->Name(), "InputPin");
  EXPECT_EQ(LkFindOwnedPinList(FMeter.get(), "OutputPins"), FMeter->OutputPins());

  for (auto [in, out] : {std::pair{0, 1}, {-5, 1}, {40, 32}, {3, 3}}) {
    FMeter->SetCountChannels(in);
    EXPECT_EQ(FMeter->CountChannels(), out) << in;
    for (int i = 0; i < out; ++i) {
      auto* pin = FMeter->OutputPin(i);
      ASSERT_NE(pin, nullptr);
      EXPECT_TRUE(pin->FunctionSources().Contains(FMeter->InputPin()));
    }
  }
  // Pins that stay keep their links.
  EXPECT_TRUE(FMeter->OutputPin(0)->IsConnectedTo(FBar->InputPin()));

  // The setters' lock takes the component's lock and the output lock.
  {
    auto section = FMeter->ComponentLock()->WriteLock();
    EXPECT_TRUE(streamtest::HeldForWrite(FMeter->Lock()));
  }
  EXPECT_FALSE(streamtest::HeldForWrite(FMeter->Lock()));
  int changes = 0;
  FMeter->Lock()->SetChangeProc([&] { ++changes; });
  FMeter->SetMode(TSvValueMode::vmDecibel);
  FMeter->SetMode(TSvValueMode::vmDecibel);
  FMeter->SetSynchronizeType(TWvSynchronizeType::stQueue);
  FMeter->SetPeriod(250);
  EXPECT_EQ(changes, 3);
  FMeter->Lock()->SetChangeProc({});
}

TEST_F(CommonMeterTest, PeriodSamplesFromPeriodAndRate) {
  EXPECT_EQ(FMeter->GetPeriodSamples(), 1);  // no stream yet
  struct TCase {
    std::uint32_t Period;
    std::int32_t Rate;
    int Frames;
  };
  for (const TCase& c : {TCase{100, 44100, 4410}, TCase{100, 48000, 4800}, TCase{100, 96000, 9600},
                         TCase{100, 192000, 19200}, TCase{0, 44100, 1}, TCase{1, 999, 1},
                         // 100000 x 44100 wraps at 2^32 before the division.
                         TCase{100000, 44100, 115032}}) {
    FMeter->SetPeriod(c.Period);
    FFeeder.Start(c.Rate, 16, 2);
    EXPECT_EQ(FMeter->GetPeriodSamples(), c.Frames) << c.Period << " ms at " << c.Rate;
  }
}

// 10-frame periods out of 7-frame buffers: every period continues at the
// frame after the last one used, across buffer joints, in every width.
TEST_F(CommonMeterTest, PeriodsRunAcrossBufferJointsInEveryWidth) {
  struct TCase {
    std::int32_t Bits;
    std::function<std::int32_t(std::uint64_t, std::uint32_t)> Sample;
  };
  const TCase cases[] = {
      {8, [](std::uint64_t f, std::uint32_t c) { return static_cast<std::int32_t>((f * 3 + c * 100) % 256); }},
      {16, [](std::uint64_t f, std::uint32_t c) { return static_cast<std::int32_t>((f * 1000) % 65535) - 32768 + int(c); }},
      {24, [](std::uint64_t f, std::uint32_t c) { return c ? 8388607 - int(f) : -8388608 + int(f * 77); }},
      {32, [](std::uint64_t f, std::uint32_t c) { return c ? 2147483647 - int(f) : int(f) * -65536; }},
  };
  for (const TCase& c : cases) {
    FMeter->Blocks.clear();
    FMeter->SetPeriod(10);
    FFeeder.Start(1000, c.Bits, 2);
    const std::uint64_t start = FFeeder.Frames();
    FFeeder.Feed(7, c.Sample);
    EXPECT_TRUE(FMeter->Blocks.empty());
    FFeeder.Feed(7, c.Sample);  // 14 > 10: one period
    EXPECT_EQ(FMeter->Blocks.size(), 1u);
    for (int i = 0; i < 5; ++i) FFeeder.Feed(7, c.Sample);  // 49 frames: 4 periods, 9 frames waiting
    ASSERT_EQ(FMeter->Blocks.size(), 4u) << c.Bits;
    for (std::size_t p = 0; p < 4; ++p) {
      for (std::uint32_t ch = 0; ch < 2; ++ch) {
        ASSERT_EQ(FMeter->Blocks[p][ch].size(), 10u);
        for (std::uint64_t i = 0; i < 10; ++i) {
          const std::int32_t sample = c.Sample(start + p * 10 + i, ch);
          ASSERT_EQ(FMeter->Blocks[p][ch][i], static_cast<float>(sample))
              << c.Bits << " bits, period " << p << " channel " << ch << " frame " << i;
        }
      }
    }
  }
}

TEST_F(CommonMeterTest, ExactlyOnePeriodWaitsForTheNextBuffer) {
  FMeter->SetPeriod(10);
  FFeeder.Start(1000, 16, 1);
  const auto ramp = [](std::uint64_t f, std::uint32_t) { return static_cast<std::int32_t>(f); };
  FFeeder.Feed(5, ramp);
  FFeeder.Feed(5, ramp);
  EXPECT_TRUE(FMeter->Blocks.empty());
  FFeeder.Feed(1, ramp);
  ASSERT_EQ(FMeter->Blocks.size(), 1u);
  EXPECT_EQ(FMeter->Blocks[0][0].front(), 0.0f);
  EXPECT_EQ(FMeter->Blocks[0][0].back(), 9.0f);
  // A new stream starts over from an empty queue.
  FFeeder.Start(1000, 16, 1);
  FFeeder.Feed(10, ramp);
  EXPECT_EQ(FMeter->Blocks.size(), 1u);
  FFeeder.Feed(1, ramp);
  ASSERT_EQ(FMeter->Blocks.size(), 2u);
  EXPECT_EQ(FMeter->Blocks[1][0].front(), 11.0f);
}

TEST_F(CommonMeterTest, OnlyChangedValuesAreSubmittedWithTheirRange) {
  FMeter->SetPeriod(10);
  FMeter->SetCountChannels(1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Period values: 0 equals the pin's initial 0; NaN counts as no change.
  const std::vector<double> script = {0, 5, 5, nan, 5, 7, -1};
  FMeter->Script = [&](int p, int) { return script[p]; };
  FFeeder.Start(1000, 16, 1);
  FFeeder.Feed(71, [](std::uint64_t, std::uint32_t) { return 0; });
  ASSERT_EQ(FMeter->Blocks.size(), 7u);
  auto levels = FBar->Levels();
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_EQ(levels[0].Value, 5);
  EXPECT_EQ(levels[1].Value, 7);
  EXPECT_EQ(levels[2].Value, -1);
  for (const TLevel& l : levels) {
    EXPECT_EQ(l.Minimum, 0);
    EXPECT_EQ(l.Maximum, 32767);
  }

  // Decibels: 20 log10(2 v / full scale), and the range's bottom for v <= 0.
  struct TCase {
    double Value, Expected;
  };
  const double floor16 = -20.0 * std::log10(32767.0);
  const TCase db[] = {{32767.0 / std::sqrt(2.0), 3.0103}, {32767.0, 6.0206}, {0.5, floor16},
                      {0.25, floor16 - 6.0206},         {0.0, floor16},     {-3.0, floor16}};
  FMeter->SetMode(TSvValueMode::vmDecibel);
  FMeter->Script = [&](int p, int) { return db[p].Value; };
  FMeter->Blocks.clear();
  FFeeder.Start(1000, 16, 1);
  FFeeder.Feed(61, [](std::uint64_t, std::uint32_t) { return 0; });
  levels = FBar->Levels();
  ASSERT_EQ(levels.size(), 3u + 5u);  // 0 and -3 both read the bottom: one submission
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(levels[3 + i].Value, db[i].Expected, 1e-4) << i;
    EXPECT_NEAR(levels[3 + i].Minimum, -90.309, 1e-3);
    EXPECT_NEAR(levels[3 + i].Maximum, 6.0206, 1e-4);
  }
  EXPECT_EQ(levels[3 + 4].Value, levels[3 + 4].Minimum);
}

TEST_F(CommonMeterTest, ChannelsBeyondTheStreamOrThePinsAreNotMeasured) {
  TComponentPtr<TLevelBar> bar1(TLockComponent::Create<TLevelBar>(nullptr));
  FMeter->SetPeriod(10);
  // Channel 0 silent, channel 1 loud.
  const auto frames = [](std::uint64_t, std::uint32_t c) { return c ? 1000 : 0; };
  FMeter->SetCountChannels(4);
  ASSERT_TRUE(FMeter->OutputPin(1)->Connect(bar1->InputPin()));
  FFeeder.Start(1000, 16, 2);
  EXPECT_EQ(FMeter->ActiveChannels(), 2);
  FFeeder.Feed(11, frames);
  EXPECT_EQ(FMeter->OutputPin(1)->Value(), 1000);
  EXPECT_EQ(FMeter->OutputPin(2)->Value(), 0);
  EXPECT_EQ(bar1->Count(), 1u);

  FMeter->SetCountChannels(1);
  EXPECT_EQ(FMeter->ActiveChannels(), 1);
  FMeter->SetMode(TSvValueMode::vmDecibel);
  FMeter->Blocks.clear();
  FFeeder.Start(1000, 16, 2);
  FFeeder.Feed(21, frames);
  ASSERT_EQ(FMeter->Blocks.size(), 2u);
  EXPECT_EQ(FMeter->Blocks[0].size(), 1u);  // only channel 0 is converted
  EXPECT_EQ(FMeter->OutputPin(0)->Value(), FMeter->OutputPin(0)->Minimum());
  EXPECT_EQ(FBar->Count(), 1u);
  EXPECT_EQ(bar1->Count(), 1u);
}

// A sample pattern that fits a container of ABits (8-bit samples unsigned),
// another for every frame, channel and salt.
TFeeder::TSample Pattern(std::int32_t ABits, std::uint32_t ASalt) {
  return [ABits, ASalt](std::uint64_t f, std::uint32_t c) -> std::int32_t {
    const auto x = static_cast<std::uint32_t>(f * 2654435761u + c * 40503u + ASalt * 977u);
    switch (ContainerBits(ABits)) {
      case 8: return static_cast<std::int32_t>(x & 0xFFu);
      case 16: return static_cast<std::int16_t>(x & 0xFFFFu);
      case 24: return static_cast<std::int32_t>(x << 8) >> 8;
      default: return static_cast<std::int32_t>(x);
    }
  };
}

// A buffer laid out otherwise than the stream that the last start-wave
// announced (channels, container width, bytes per frame) is skipped whole,
// as if it had never come: nothing of it is read, its frames count towards
// no period, and the periods run on across it with the stream's own
// frames. A buffer with the stream's layout is measured, whatever else its
// record says (valid bits, rate, speakers). Before, the meter read every
// buffer with the stream's stride and channel offsets for the buffer's own
// frame count: past the end of a narrower buffer, and the wrong samples of
// a wider one.
TEST_F(CommonMeterTest, ABufferOfAnotherLayoutIsSkippedWhole) {
  struct TShape {
    std::int32_t Rate, Bits, Channels;
    std::uint32_t Mask;
  };
  struct TCase {
    const char* Name;
    TShape Stream, Buffer;
    bool Measured;
  };
  const TCase cases[] = {
      // Fewer channels: frames narrower than the stream's stride.
      {"16-bit mono after stereo", {1000, 16, 2, 0}, {1000, 16, 1, 0}, false},
      {"16-bit stereo after 4 channels", {1000, 16, 4, 0}, {1000, 16, 2, 0}, false},
      {"8-bit mono after stereo", {1000, 8, 2, 0}, {1000, 8, 1, 0}, false},
      // More channels: every frame but the first read from the wrong place.
      {"16-bit 4 channels after stereo", {1000, 16, 2, 0}, {1000, 16, 4, 0}, false},
      {"32-bit stereo after mono", {1000, 32, 1, 0}, {1000, 32, 2, 0}, false},
      // Narrower samples.
      {"8 bits after 16, stereo", {1000, 16, 2, 0}, {1000, 8, 2, 0}, false},
      {"16 bits after 32, stereo", {1000, 32, 2, 0}, {1000, 16, 2, 0}, false},
      {"16 bits after 24, mono", {1000, 24, 1, 0}, {1000, 16, 1, 0}, false},
      // Wider samples.
      {"24 bits after 16, stereo", {1000, 16, 2, 0}, {1000, 24, 2, 0}, false},
      {"32 bits after 8, mono", {1000, 8, 1, 0}, {1000, 32, 1, 0}, false},
      // The stream's bytes per frame in another width.
      {"32-bit mono after 16-bit stereo", {1000, 16, 2, 0}, {1000, 32, 1, 0}, false},
      {"16-bit stereo after 32-bit mono", {1000, 32, 1, 0}, {1000, 16, 2, 0}, false},
      {"8-bit 4 channels after 16-bit stereo", {1000, 16, 2, 0}, {1000, 8, 4, 0}, false},
      {"8-bit 3 channels after 24-bit mono", {1000, 24, 1, 0}, {1000, 8, 3, 0}, false},
      // The stream's layout.
      {"the stream's own shape", {1000, 16, 2, 0}, {1000, 16, 2, 0}, true},
      {"12 valid bits in the stream's 16-bit container", {1000, 16, 2, 0}, {1000, 12, 2, 0}, true},
      {"another rate", {1000, 24, 2, 0}, {48000, 24, 2, 0}, true},
      {"other speakers", {1000, 16, 2, 0}, {1000, 16, 2, 0x30u}, true},
  };
  // One case with one pin count; a failed assertion ends only that run.
  const auto check = [&](const TCase& c, int pins) {
    SCOPED_TRACE(::testing::Message() << c.Name << ", " << pins << " output pin(s)");
    FMeter->SetCountChannels(pins);
    FMeter->SetPeriod(10);
    FFeeder.Start(c.Stream.Rate, c.Stream.Bits, c.Stream.Channels);
    FMeter->Blocks.clear();
    const int channels = FMeter->ActiveChannels();
    const auto own = Pattern(c.Stream.Bits, 1);
    // The frames the meter should measure, in order: rows[frame][channel].
    std::vector<std::vector<std::int32_t>> rows;
    const auto expectFrames = [&](const IntfPtr<ISvAudioBuffer>& ABuffer) {
      for (std::uint32_t i = 0; i < ABuffer->GetSize(); ++i) {
        auto& row = rows.emplace_back();
        for (int ch = 0; ch < channels; ++ch) row.push_back(ABuffer->GetSample(i, static_cast<std::uint32_t>(ch)));
      }
    };
    const auto feedOwn = [&](std::uint32_t AFrames) {
      auto buffer = TFeeder::MakeBuffer(c.Stream.Rate, c.Stream.Bits, c.Stream.Channels, AFrames, FFeeder.Frames(),
                                        own);
      FFeeder.Feed(AFrames, own);
      expectFrames(buffer);
    };

    feedOwn(7);
    const auto other = TFeeder::MakeBuffer(c.Buffer.Rate, c.Buffer.Bits, c.Buffer.Channels, 30, 0,
                                           Pattern(c.Buffer.Bits, 2), c.Buffer.Mask);
    FFeeder.Submit(other);
    if (c.Measured) {
      expectFrames(other);
      EXPECT_EQ(FMeter->Blocks.size(), 3u);  // 37 frames
    } else {
      // Not queued: still the first 7 frames, and no period yet.
      EXPECT_EQ(FMeter->BufferQueue().Count(), 1);
      EXPECT_EQ(FMeter->BufferQueue().SamplesInBuffer(), 7);
      EXPECT_TRUE(FMeter->Blocks.empty());
    }
    feedOwn(7);
    feedOwn(7);

    // Strictly more than one period must be queued for a period to run.
    const std::size_t periods = (rows.size() - 1) / 10;
    ASSERT_EQ(FMeter->Blocks.size(), periods);
    for (std::size_t p = 0; p < periods; ++p) {
      ASSERT_EQ(FMeter->Blocks[p].size(), static_cast<std::size_t>(channels));
      for (int ch = 0; ch < channels; ++ch)
        for (std::size_t i = 0; i < 10; ++i)
          ASSERT_EQ(FMeter->Blocks[p][ch][i], static_cast<float>(rows[p * 10 + i][ch]))
              << "period " << p << " channel " << ch << " frame " << i;
    }
    // Pin 0 holds the last period's value.
    EXPECT_EQ(FMeter->OutputPin(0)->Value(), FMeter->Blocks.back()[0][0]);

    if (!c.Measured) {
      // A start-wave of the buffer's shape makes it the stream's.
      FFeeder.Start(c.Buffer.Rate, c.Buffer.Bits, c.Buffer.Channels);
      FMeter->Blocks.clear();
      FFeeder.Submit(other);
      EXPECT_EQ(FMeter->Blocks.size(), 2u);
      ASSERT_FALSE(FMeter->Blocks.empty());
      EXPECT_EQ(FMeter->Blocks[0][0][9], static_cast<float>(other->GetSample(9, 0)));
    }
  };
  for (const TCase& c : cases)
    for (const int pins : {1, 2}) check(c, pins);
}

// A value that stays the same is not submitted again, also not when the
// stream stops and starts again.
TEST_F(CommonMeterTest, StopAndRestartDoNotResubmitAnUnchangedValue) {
  FMeter->SetPeriod(10);
  FMeter->Script = [](int, int) { return 42.0; };
  for (int run = 0; run < 3; ++run) {
    FFeeder.Start(1000, 16, 2);
    FFeeder.Feed(35, [](std::uint64_t, std::uint32_t) { return 0; });
    FFeeder.Stop();
  }
  EXPECT_EQ(FMeter->Blocks.size(), 9u);
  EXPECT_EQ(FBar->Count(), 1u);
}

TEST_F(CommonMeterTest, ChangeEventByEverySynchronizeType) {
  struct TCall {
    std::int32_t Channel;
    double Value, Min, Max;
    std::thread::id Thread;
  };
  std::mutex m;
  std::vector<TCall> calls;
  FMeter->SetOnValueChange([&](TLockComponent* sender, std::int32_t ch, double v, double lo, double hi) {
    EXPECT_EQ(sender, FMeter.get());
    std::lock_guard lock(m);
    calls.push_back({ch, v, lo, hi, std::this_thread::get_id()});
  });
  FMeter->SetPeriod(10);
  FMeter->Script = [](int p, int c) { return p * 10 + c; };
  // Two periods in one run of the queue, fed from a thread of its own.
  const auto feedTwoPeriods = [&] {
    std::thread([&] {
      FFeeder.Start(1000, 16, 2);
      FFeeder.Feed(21, [](std::uint64_t, std::uint32_t) { return 0; });
    }).join();
  };
  const auto take = [&] {
    std::lock_guard lock(m);
    return std::exchange(calls, {});
  };

  // stNone: at once, in the delivering thread, for every period and channel.
  FMeter->SetSynchronizeType(TWvSynchronizeType::stNone);
  feedTwoPeriods();
  auto got = take();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(ProcessMainThreadQueue(), 0u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(got[i].Channel, static_cast<int>(i % 2));
    EXPECT_EQ(got[i].Value, (i / 2) * 10 + i % 2);
    EXPECT_NE(got[i].Thread, std::this_thread::get_id());
    EXPECT_EQ(got[i].Max, 32767);
  }

  // stQueue: one post per period, run on the main thread; both report what
  // the run's record holds then, the second period's values.
  FMeter->SetSynchronizeType(TWvSynchronizeType::stQueue);
  FMeter->Blocks.clear();
  feedTwoPeriods();
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(ProcessMainThreadQueue(), 2u);
  got = take();
  ASSERT_EQ(got.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(got[i].Value, 10 + i % 2);
    EXPECT_EQ(got[i].Thread, std::this_thread::get_id());
  }

  // stSingleBuffer: only the latest post waits.
  FMeter->SetSynchronizeType(TWvSynchronizeType::stSingleBuffer);
  FMeter->Blocks.clear();
  feedTwoPeriods();
  EXPECT_EQ(ProcessMainThreadQueue(), 1u);
  EXPECT_EQ(take().size(), 2u);

  // A stop drops what is still pending; so does an unassigned handler.
  feedTwoPeriods();
  std::thread([&] { FFeeder.Stop(); }).join();
  EXPECT_EQ(ProcessMainThreadQueue(), 0u);
  feedTwoPeriods();
  FMeter->SetOnValueChange({});
  ProcessMainThreadQueue();
  EXPECT_TRUE(take().empty());

  // Delivered on the main thread itself, the posted call runs at once.
  FMeter->SetOnValueChange([&](TLockComponent*, std::int32_t ch, double v, double lo, double hi) {
    std::lock_guard lock(m);
    calls.push_back({ch, v, lo, hi, std::this_thread::get_id()});
  });
  FFeeder.Start(1000, 16, 2);
  FFeeder.Feed(11, [](std::uint64_t, std::uint32_t) { return 0; });
  EXPECT_EQ(take().size(), 2u);
}

}  // namespace
}  // namespace velmora
