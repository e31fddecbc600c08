// The generator in real time: the real master clock and timer pace a tone
// into two sinks for about a second, the way the program runs it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/waveout/MMTimer.h"
#include "tests/generator/GenTestSupport.h"

namespace velmora {
namespace {

using namespace gentest;

constexpr long double kTwoPi = 6.283185307179586476925286766559L;
// The clock interval of 1024 frames at 44.1 kHz: 232200 x 100 ns.
constexpr std::chrono::duration<double> kInterval = std::chrono::microseconds(23220);

using testsupport::WaitUntilCaughtUp;

class GeneratorStreamTest : public GeneratorTest {};

TEST_F(GeneratorStreamTest, OneSecondAt44kHzIsAnUnbrokenPhaseContinuousStream) {
  TComponentPtr<TTestSink> output(TLockComponent::Create<TTestSink>(nullptr));
  TComponentPtr<TTestSink> meter(TLockComponent::Create<TTestSink>(nullptr));
  TComponentPtr<TSvSignalGen> gen(TLockComponent::Create<TSvSignalGen>(nullptr));
  gen->SetName("SvSignalGen1");
  gen->AudioFormat()->SetSampleRate(44100);
  gen->SetFrequency(1000);
  gen->SetAmplitude(10000);
  ASSERT_TRUE(gen->OutputPin()->Connect(output->InputPin()));
  ASSERT_TRUE(gen->OutputPin()->Connect(meter->InputPin()));

  gen->SetEnabled(true);
  // The start-wave went out on this thread before the clock started.
  const auto announced = output->Received();
  ASSERT_EQ(announced.size(), 3u);
  ASSERT_EQ(announced[2].Kind, TKind::StartWave);
  const auto start = announced[2].When;
  std::this_thread::sleep_for(1s);

  // One buffer per 232200 x 100 ns since the stream was announced. A stall
  // of the machine may hold the buffers back for a while, but no time is
  // lost: the count catches up with the time elapsed, within one, and is
  // never ahead of it.
  auto check = WaitUntilCaughtUp([&] { return output->Count(TKind::Buffer); }, start, kInterval, 1);
  EXPECT_TRUE(check.CaughtUp) << check.Count << " buffers, " << check.Due << " due";
  EXPECT_FALSE(check.RanAhead);
  gen->SetEnabled(false);
  const auto stopped = std::chrono::steady_clock::now();

  // The clock thread has ended when the write returns, and nothing comes
  // after the stop.
  EXPECT_EQ(LiveClocks(), 0);
  const auto received = output->Received();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(output->Received().size(), received.size());

  // Pump requests, start-wave, buffers, exactly one stop at the end.
  ASSERT_GE(received.size(), 4u);
  EXPECT_EQ(received[0].Kind, TKind::PumpRequest);
  EXPECT_EQ(received[1].Kind, TKind::PumpRequest);
  EXPECT_EQ(received[2].Kind, TKind::StartWave);
  EXPECT_EQ(received.back().Kind, TKind::Stop);
  EXPECT_EQ(output->Count(TKind::Stop), 1);
  EXPECT_EQ(received[2].WaveFormat.Format.nSamplesPerSec, 44100u);

  std::vector<TReceived> buffers;
  for (std::size_t i = 3; i + 1 < received.size(); ++i) {
    ASSERT_EQ(received[i].Kind, TKind::Buffer) << i;
    buffers.push_back(received[i]);
  }
  EXPECT_GE(static_cast<long long>(buffers.size()), check.Count);
  EXPECT_LE(static_cast<double>(buffers.size()), std::floor((stopped - start) / kInterval) + 1);

  // All made on the clock thread, none on the main thread.
  for (auto& b : buffers) {
    EXPECT_NE(b.Thread, std::this_thread::get_id());
    EXPECT_EQ(b.Thread, buffers[0].Thread);
  }

  // Phase-continuous: the whole run is one cosine, so the first sample of
  // every buffer is the next value of the tone after the last one of the
  // buffer before (within rounding), in both channels.
  const long double w = kTwoPi * static_cast<float>(1000.0 / 44100.0);
  std::size_t j = 0;
  int worst = 0, worstJoint = 0;
  for (auto& b : buffers) {
    ASSERT_EQ(b.Frames, 1024u);
    for (std::uint32_t i = 0; i < b.Frames; ++i, ++j) {
      const long double expected = 10000.0L * std::cos(w * j);
      const int error = static_cast<int>(std::fabs(b.Sample(i, 0) - expected) + 0.999L);
      worst = std::max(worst, error);
      if (i == 0) worstJoint = std::max(worstJoint, error);
      ASSERT_EQ(b.Sample(i, 0), b.Sample(i, 1));
    }
  }
  EXPECT_LE(worst, 2);
  EXPECT_LE(worstJoint, 2);
  EXPECT_EQ(buffers[0].Sample(0, 0), 10000);

  // The second sink saw the same stream.
  auto meterBuffers = meter->Buffers();
  ASSERT_EQ(meterBuffers.size(), buffers.size());
  for (std::size_t k = 0; k < buffers.size(); ++k) EXPECT_EQ(meterBuffers[k].Bytes, buffers[k].Bytes) << k;
  EXPECT_EQ(meter->Count(TKind::Stop), 1);
}

// The timer thread held for 200 ms (here by the master clock's own lock,
// which its callback takes): once released, every missed tick is delivered,
// the clock thread makes the buffers it owes, and the count for the second
// is within one of what is due. Nothing is skipped.
TEST_F(GeneratorStreamTest, ATimerStallOf200msLosesNoBuffer) {
  TComponentPtr<TTestSink> sink(TLockComponent::Create<TTestSink>(nullptr));
  TComponentPtr<TSvSignalGen> gen(TLockComponent::Create<TSvSignalGen>(nullptr));
  gen->AudioFormat()->SetSampleRate(44100);
  ASSERT_TRUE(gen->OutputPin()->Connect(sink->InputPin()));
  const auto skipped = MMTimerSkippedDeadlines();

  gen->SetEnabled(true);
  const auto start = sink->OfKind(TKind::StartWave).at(0).When;
  std::this_thread::sleep_for(300ms);
  {
    std::lock_guard<TCriticalSection> l(WvClockGen::ClockListLock());
    std::this_thread::sleep_for(200ms);
  }
  std::this_thread::sleep_for(500ms);

  auto check = WaitUntilCaughtUp([&] { return sink->Count(TKind::Buffer); }, start, kInterval, 1);
  EXPECT_TRUE(check.CaughtUp) << check.Count << " buffers, " << check.Due << " due";
  EXPECT_FALSE(check.RanAhead);
  EXPECT_EQ(MMTimerSkippedDeadlines(), skipped);
  gen->SetEnabled(false);
  EXPECT_EQ(LiveClocks(), 0);
}

// Off while a step waits for the generator's lock: the stop lets the step
// through, waits for the clock thread and completes; the step may still
// deliver one last buffer before the stop.
TEST_F(GeneratorStreamTest, StopWhileAStepWaitsForTheLockCompletes) {
  TComponentPtr<TTestSink> sink(TLockComponent::Create<TTestSink>(nullptr));
  TComponentPtr<TSvSignalGen> gen(TLockComponent::Create<TSvSignalGen>(nullptr));
  gen->AudioFormat()->SetSampleRate(44100);
  ASSERT_TRUE(gen->OutputPin()->Connect(sink->InputPin()));
  gen->SetEnabled(true);

  THangGuard guard("the stop hangs");
  ASSERT_TRUE(WaitUntil([&] { return sink->Count(TKind::Buffer) >= 1; }));
  int before;
  {
    auto section = gen->WriteLock();
    before = sink->Count(TKind::Buffer);
    // Ticks come due while the lock is held; their step waits.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(sink->Count(TKind::Buffer), before);
    gen->SetEnabled(false);
  }
  guard.Done();

  EXPECT_EQ(LiveClocks(), 0);
  EXPECT_LE(sink->Count(TKind::Buffer), before + 1);
  EXPECT_EQ(sink->Count(TKind::Stop), 1);
  EXPECT_EQ(sink->Received().back().Kind, TKind::Stop);
}

}  // namespace
}  // namespace velmora
