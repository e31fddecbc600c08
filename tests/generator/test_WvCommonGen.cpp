// The generator base: start, stop, pump negotiation, clock sources and the
// release of the own clock, driven through the signal generator with the
// master clock's ticks counted by hand (no real time involved).
#include "generator/WvCommonGen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include "tests/generator/GenTestSupport.h"

namespace velmora {
namespace {

using namespace gentest;

// The signal generator, with a step that can end the stream itself.
class TStoppingSignalGen : public TSvSignalGen {
 public:
  using TSvSignalGen::TSvSignalGen;
  std::atomic<bool> StopFromStep{false};

 protected:
  void FillBuffer(IntfPtr<ISvAudioBuffer>& ABuffer, bool& ASubmit, bool& AStop) override {
    TSvSignalGen::FillBuffer(ABuffer, ASubmit, AStop);
    if (StopFromStep) AStop = true;
  }
};

class WvCommonGenTest : public GeneratorTest {
 protected:
  void SetUp() override {
    GeneratorTest::SetUp();
    WvClockGen::SetTimerTicksPaused(true);
    FSink.reset(TLockComponent::Create<TTestSink>(nullptr));
    FGen.reset(TLockComponent::Create<TStoppingSignalGen>(nullptr));
    FGen->AudioFormat()->SetSampleRate(44100);
    ASSERT_TRUE(FGen->OutputPin()->Connect(FSink->InputPin()));
    FGenObject = FGen.get();
    FGen->SetOnStop([this](TLockComponent* ASender) {
      EXPECT_EQ(ASender, FGenObject);
      ++FStops;
      FSinkStopsAtOnStop = FSink->Count(TKind::Stop);
    });
  }
  void TearDown() override {
    FGen.reset();
    FSink.reset();
    WvClockGen::SetTimerTicksPaused(false);
    GeneratorTest::TearDown();
  }

  // Ticks the master clock until the generator's clock has fired AFires
  // more times, and waits until those buffers (if any) have arrived.
  void TickIntervals(int AIntervals) {
    // 232200 units: at most 24 ticks per interval.
    for (int i = 0; i < 24 * AIntervals; ++i) TSMediaMasterClock::Clock();
  }
  int ChangeClockSourceWhileAStepWaits(int ARounds, std::chrono::milliseconds ASettle);
  void StopOnTheMainThreadWhileAStepWaits(const std::function<void(bool)>& ARaise);
  static std::vector<TKind> Kinds(const std::vector<TReceived>& AReceived) {
    std::vector<TKind> out;
    for (auto& r : AReceived) out.push_back(r.Kind);
    return out;
  }

  TComponentPtr<TTestSink> FSink;
  TComponentPtr<TStoppingSignalGen> FGen;
  TLockComponent* FGenObject = nullptr;
  std::atomic<int> FStops{0};
  std::atomic<int> FSinkStopsAtOnStop{-1};
};

TEST_F(WvCommonGenTest, CreatedInCodeIsDisabledAndStartsNothing) {
  EXPECT_FALSE(FGen->Enabled());
  EXPECT_FALSE(FGen->IsRunning());
  EXPECT_EQ(FGen->ClockSource(), TWvClockSource::csAuto);
  EXPECT_EQ(FGen->PumpPriority(), 0u);
  EXPECT_TRUE(FSink->Received().empty());
  EXPECT_EQ(LiveClocks(), 0);
}

// Loaded from a stored form with Enabled True (the declared default), the
// generator starts when loading completes, not before.
TEST_F(WvCommonGenTest, LoadedEnabledGeneratorStartsWhenLoadingCompletes) {
  TComponentPtr<TTestSink> owner(TLockComponent::Create<TTestSink>(nullptr));
  owner->BeginLoading();
  auto* gen = TLockComponent::Create<TSvSignalGen>(owner.get());
  gen->AudioFormat()->SetSampleRate(44100);
  TComponentPtr<TTestSink> sink(TLockComponent::Create<TTestSink>(nullptr));
  ASSERT_TRUE(gen->OutputPin()->Connect(sink->InputPin()));
  EXPECT_TRUE(gen->Enabled());
  EXPECT_FALSE(gen->IsRunning());
  owner->Loaded();
  gen->Loaded();
  EXPECT_TRUE(gen->IsRunning());
  EXPECT_EQ(sink->Count(TKind::StartWave), 1);
  EXPECT_EQ(LiveClocks(), 1);
  owner.reset();  // frees the generator it owns: stops it and ends its clock
  EXPECT_EQ(LiveClocks(), 0);
  EXPECT_EQ(sink->Count(TKind::Stop), 2);  // the generator's stop, then the one of the link going
}

// No sink claims the pump: the generator asks twice, announces the stream
// and paces itself with a clock of the buffer's duration.
TEST_F(WvCommonGenTest, UnclaimedPumpMakesTheGeneratorPaceItself) {
  FGen->SetPumpPriority(7);
  FGen->SetEnabled(true);
  EXPECT_TRUE(FGen->Enabled());
  EXPECT_TRUE(FGen->IsRunning());
  EXPECT_TRUE(FGen->IsPump());
  EXPECT_TRUE(FGen->HasClock());
  EXPECT_EQ(LiveClocks(), 1);
  EXPECT_EQ(Kinds(FSink->Received()), (std::vector<TKind>{TKind::PumpRequest, TKind::PumpRequest, TKind::StartWave}));
  auto request = FSink->OfKind(TKind::PumpRequest)[0].Operation->AsType<TLkPumpRequestOperation>();
  EXPECT_EQ(request->PumpType.load(), TLkPumpType::ptMaster);
  EXPECT_EQ(request->PumpPriority.load(), 7u);
  EXPECT_DOUBLE_EQ(request->DesiredRate.load(), 44100.0 / 1024.0);
  {
    std::lock_guard<TCriticalSection> l(WvClockGen::ClockListLock());
    ASSERT_NE(WvClockGen::MediaMasterClock(), nullptr);
    ASSERT_EQ(WvClockGen::MediaMasterClock()->Clocks().size(), 1u);
    EXPECT_EQ(WvClockGen::MediaMasterClock()->Clocks()[0]->Interval(), 232200);
  }

  // A second write of True changes nothing and starts nothing.
  FGen->SetEnabled(true);
  EXPECT_EQ(FSink->Received().size(), 3u);
  EXPECT_EQ(LiveClocks(), 1);

  // The clock drives the stream: one buffer per interval.
  TickIntervals(3);
  ASSERT_TRUE(WaitUntil([&] { return FSink->Count(TKind::Buffer) == 3; }));

  // Off from the main thread: the clock thread has ended when the write
  // returns, the sinks got one stop, OnStop ran once.
  FGen->SetEnabled(false);
  EXPECT_EQ(LiveClocks(), 0);
  EXPECT_FALSE(FGen->HasClock());
  EXPECT_FALSE(FGen->Enabled());
  EXPECT_FALSE(FGen->IsRunning());
  EXPECT_EQ(FSink->Count(TKind::Stop), 1);
  EXPECT_EQ(FStops, 1);
  EXPECT_EQ(FSink->Received().back().Kind, TKind::Stop);
}

TEST_F(WvCommonGenTest, ClaimingSinkPullsOneBufferPerNewMasterPump) {
  FSink->ClaimPump = true;
  FGen->SetEnabled(true);
  EXPECT_TRUE(FGen->IsRunning());
  EXPECT_FALSE(FGen->IsPump());
  EXPECT_EQ(FGen->MasterPump(), static_cast<const void*>(FSink.get()));
  EXPECT_FALSE(FGen->HasClock());
  EXPECT_EQ(LiveClocks(), 0);
  EXPECT_EQ(Kinds(FSink->Received()),
            (std::vector<TKind>{TKind::PumpRequest, TKind::PumpRequest, TKind::StartWave, TKind::StartPump}));

  // Every new master-pump operation makes exactly one buffer.
  for (int i = 0; i < 3; ++i) FSink->PumpOnce();
  EXPECT_EQ(FSink->Count(TKind::Buffer), 3);

  // The same operation twice makes one buffer.
  TLkOperationPtr same = TLkMasterPumpOperation::Create(FSink.get());
  FSink->SendUp(same);
  FSink->SendUp(same);
  EXPECT_EQ(FSink->Count(TKind::Buffer), 4);

  // A pump request from anyone but the claiming sink makes nothing.
  FSink->SendUp(TLkMasterPumpOperation::Create(FGen.get()));
  EXPECT_EQ(FSink->Count(TKind::Buffer), 4);

  // Right after a new start, even the identifier already served makes one.
  FGen->SetEnabled(false);
  FGen->SetEnabled(true);
  FSink->SendUp(same);
  EXPECT_EQ(FSink->Count(TKind::Buffer), 5);
  FSink->SendUp(same);
  EXPECT_EQ(FSink->Count(TKind::Buffer), 5);
}

TEST_F(WvCommonGenTest, StopSentUpBySinkStopsTheGenerator) {
  FGen->SetEnabled(true);
  FSink->SendUp(TLkStopOperation::Create());
  EXPECT_FALSE(FGen->Enabled());
  EXPECT_FALSE(FGen->IsRunning());
  EXPECT_EQ(LiveClocks(), 0);  // the stop ran on the main thread
  EXPECT_EQ(FStops, 1);
  EXPECT_EQ(FSink->Count(TKind::Stop), 1);
}

// A sink that ends the stream while a buffer is delivered, on the clock
// thread: the clock cannot wait for itself, so its release goes to the main
// thread. Until then it keeps ticking but makes nothing.
TEST_F(WvCommonGenTest, StopDuringDeliveryOnTheClockThreadHandsTheClockToTheMainThread) {
  FSink->OnReceived = [this](const TReceived& r) {
    if (r.Kind == TKind::Buffer && FSink->Count(TKind::Buffer) == 2) FSink->SendUp(TLkStopOperation::Create());
  };
  FGen->SetEnabled(true);
  TickIntervals(2);
  ASSERT_TRUE(WaitUntil([&] { return FStops == 1; }));
  EXPECT_EQ(FSink->Count(TKind::Stop), 1);
  EXPECT_FALSE(FGen->Enabled());
  EXPECT_EQ(LiveClocks(), 1);  // still alive: waiting for the main thread

  TickIntervals(3);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(FSink->Count(TKind::Buffer), 2);

  EXPECT_EQ(ProcessMainThreadQueue(), 1u);
  EXPECT_EQ(LiveClocks(), 0);
  EXPECT_EQ(Kinds(FSink->Received()).back(), TKind::Stop);
}

// A stop on another thread, then a restart before the main thread has run
// the queued release: the release ends only the old clock, and the new
// stream keeps exactly one running clock.
TEST_F(WvCommonGenTest, QueuedReleaseEndsOnlyTheClockItWasQueuedFor) {
  FGen->SetEnabled(true);
  std::thread([&] { FSink->SendUp(TLkStopOperation::Create()); }).join();
  EXPECT_FALSE(FGen->Enabled());
  EXPECT_FALSE(FGen->HasClock());
  EXPECT_EQ(LiveClocks(), 1);

  FGen->SetEnabled(true);
  EXPECT_TRUE(FGen->HasClock());
  EXPECT_EQ(LiveClocks(), 2);

  // Both clocks tick, but only the new one makes buffers: one per interval.
  TickIntervals(2);
  ASSERT_TRUE(WaitUntil([&] { return FSink->Count(TKind::Buffer) == 2; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(FSink->Count(TKind::Buffer), 2);

  EXPECT_EQ(ProcessMainThreadQueue(), 1u);
  EXPECT_EQ(LiveClocks(), 1);
  EXPECT_TRUE(FGen->HasClock());
  TickIntervals(2);
  ASSERT_TRUE(WaitUntil([&] { return FSink->Count(TKind::Buffer) == 4; }));
}

// A sink announcing a rate: the pump is negotiated again and the rate
// taken over; a running clock is kept, not doubled.
TEST_F(WvCommonGenTest, StartSampleRateFromASinkRenegotiatesAndKeepsTheClock) {
  FGen->SetEnabled(true);
  const int requests = FSink->Count(TKind::PumpRequest);
  FSink->SendUp(TLkStartSampleRateOperation::Create(48000));
  EXPECT_EQ(FSink->Count(TKind::PumpRequest), requests + 1);
  EXPECT_EQ(FGen->IntRate(), 48000.0);
  EXPECT_EQ(FGen->SamplesPerCycle(), 96);  // 500 Hz at 48 kHz
  EXPECT_EQ(LiveClocks(), 1);
}

TEST_F(WvCommonGenTest, QueryStreamIsAnsweredWithIgnoreOnlyWhileDisabled) {
  FSink->SendUp(TLkQueryStreamOperation::Create());
  EXPECT_EQ(FSink->Count(TKind::Ignore), 1);
  FGen->SetEnabled(true);
  FSink->SendUp(TLkQueryStreamOperation::Create());
  EXPECT_EQ(FSink->Count(TKind::Ignore), 1);
}

TEST_F(WvCommonGenTest, SwitchingToExternalClockReleasesTheOwnClock) {
  FGen->SetEnabled(true);
  ASSERT_EQ(LiveClocks(), 1);
  const int requests = FSink->Count(TKind::PumpRequest);

  FGen->SetClockSource(TWvClockSource::csExternal);
  EXPECT_EQ(LiveClocks(), 0);
  EXPECT_TRUE(FGen->IsExternallyClocked());
  EXPECT_TRUE(FGen->IsPump());
  EXPECT_EQ(FSink->Count(TKind::PumpRequest), requests);  // its own pump without asking

  // Buffers come only per Pump().
  FGen->Pump();
  FGen->Pump();
  EXPECT_EQ(FSink->Count(TKind::Buffer), 2);
  TickIntervals(3);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(FSink->Count(TKind::Buffer), 2);

  // Back to internal: a new clock, which paces the stream again.
  FGen->SetClockSource(TWvClockSource::csInternal);
  EXPECT_EQ(LiveClocks(), 1);
  FGen->Pump();  // not externally clocked: nothing
  EXPECT_EQ(FSink->Count(TKind::Buffer), 2);
}

// Changing the clock source releases the own clock, which waits for the
// clock thread. A step of that thread may be waiting for the generator's
// lock at that moment (here another thread holds it): the release must not
// happen while the change still holds the lock, or neither could go on.
// Who gets the lock first once it is free is up to chance: a round where the
// change wins ends with the step finding its clock released; a round where
// the step wins makes its buffer before the change. Returns the buffers
// that were delivered after the change, which must be none.
int WvCommonGenTest::ChangeClockSourceWhileAStepWaits(int ARounds, std::chrono::milliseconds ASettle) {
  std::atomic<int> late{0};
  FSink->OnReceived = [&](const TReceived& r) {
    if (r.Kind == TKind::Buffer && FGen->ClockSource() == TWvClockSource::csExternal) ++late;
  };
  FGen->SetEnabled(true);
  THangGuard guard("changing the clock source hangs", 240s);
  for (int round = 0; round < ARounds; ++round) {
    std::promise<void> locked, go;
    std::thread holder([&] {
      auto section = FGen->WriteLock();
      locked.set_value();
      go.get_future().wait();
    });
    locked.get_future().wait();
    TickIntervals(1);
    std::this_thread::sleep_for(ASettle);  // the step now waits for the lock
    std::thread changer([&] { FGen->SetClockSource(TWvClockSource::csExternal); });
    std::this_thread::sleep_for(ASettle);  // and so does the change
    go.set_value();
    holder.join();
    changer.join();
    EXPECT_EQ(LiveClocks(), 0);
    FGen->SetClockSource(TWvClockSource::csInternal);
    if (LiveClocks() != 1) {
      ADD_FAILURE() << "no new clock in round " << round;
      break;
    }
  }
  guard.Done();
  FSink->OnReceived = nullptr;
  return late;
}

TEST_F(WvCommonGenTest, ClockSourceChangeWhileAStepWaitsForTheLockDoesNotHang) {
  EXPECT_EQ(ChangeClockSourceWhileAStepWaits(8, 10ms), 0);
}

// The same race many times over, on short waits: a clock released by the
// change never makes another buffer, whichever side got the lock first.
TEST_F(WvCommonGenTest, AReleasedClockMakesNoBufferAfterTheClockSourceChange) {
  EXPECT_EQ(ChangeClockSourceWhileAStepWaits(2000, 1ms), 0);
}

// Off from the main thread while a clock step waits for the lock: the stop
// lets the step through and waits for the clock thread. A stop that this
// step then asks for (here ARaise, which a sink sends back up when it gets
// the step's buffer, or the step's own stop flag) arrives while the same
// stop is under way: it must not wait for it, or the main thread and the
// clock thread wait for each other. Every round ends stopped, with its
// clock gone and one stop made.
void WvCommonGenTest::StopOnTheMainThreadWhileAStepWaits(const std::function<void(bool)>& ARaise) {
  THangGuard guard("a stop asked for during a stop hangs", 240s);
  constexpr int kRounds = 2000;
  for (int round = 0; round < kRounds; ++round) {
    FGen->SetEnabled(true);
    ARaise(true);
    {
      auto section = FGen->WriteLock();
      TickIntervals(1);
      std::this_thread::sleep_for(1ms);  // the step now waits for the lock
      FGen->SetEnabled(false);
    }
    ARaise(false);
    ASSERT_FALSE(FGen->Enabled()) << round;
    ASSERT_FALSE(FGen->IsRunning()) << round;
    ASSERT_EQ(LiveClocks(), 0) << round;
  }
  guard.Done();
  EXPECT_EQ(FStops.load(), kRounds);
}

TEST_F(WvCommonGenTest, AStopSentUpDuringAStopOnTheMainThreadDoesNotHang) {
  std::atomic<bool> stopOnBuffer{false};
  FSink->OnReceived = [&](const TReceived& r) {
    if (r.Kind == TKind::Buffer && stopOnBuffer) FSink->SendUp(TLkStopOperation::Create());
  };
  StopOnTheMainThreadWhileAStepWaits([&](bool AOn) { stopOnBuffer = AOn; });
}

TEST_F(WvCommonGenTest, AStopAskedForByAStepDuringAStopOnTheMainThreadDoesNotHang) {
  StopOnTheMainThreadWhileAStepWaits([&](bool AOn) { FGen->StopFromStep = AOn; });
}

// A clock input linked (ClockSource csAuto): the generator is its own pump
// without asking, and makes one buffer per clock pulse.
TEST_F(WvCommonGenTest, ExternalClockPulsesMakeBuffers) {
  TComponentPtr<TClockHost> clock(TLockComponent::Create<TClockHost>(nullptr));
  ASSERT_TRUE(clock->ClockOutput()->Connect(FGen->ClockPin()));
  EXPECT_TRUE(FGen->IsExternallyClocked());
  clock->Clear();

  FGen->SetEnabled(true);
  EXPECT_EQ(FSink->Count(TKind::PumpRequest), 0);
  EXPECT_EQ(LiveClocks(), 0);
  auto answers = clock->Answers();
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_TRUE(answers[0]->IsType<TLkClockNeededOperation>());
  EXPECT_TRUE(answers[0]->AsType<TLkClockNeededOperation>()->Enabled);

  clock->ClockOutput()->Clock(1024);
  clock->ClockOutput()->Clock(1024);
  EXPECT_EQ(FSink->Count(TKind::Buffer), 2);
  EXPECT_EQ(clock->Answers().size(), 1u);  // pulses are not answered

  // Any other operation on the clock input is answered with whether pulses
  // are wanted.
  clock->ClockOutput()->Notify(TLkFlushStreamOperation::Create());
  answers = clock->Answers();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_TRUE(answers[1]->AsType<TLkClockNeededOperation>()->Enabled);

  FGen->SetEnabled(false);
  answers = clock->Answers();
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_FALSE(answers[2]->AsType<TLkClockNeededOperation>()->Enabled);
  clock->ClockOutput()->Clock(1024);
  EXPECT_EQ(FSink->Count(TKind::Buffer), 2);
  clock->ClockOutput()->Notify(TLkFlushStreamOperation::Create());
  EXPECT_FALSE(clock->Answers().back()->AsType<TLkClockNeededOperation>()->Enabled);
}

// A format without a clock interval cannot start: the generator stays
// enabled but not started, and nothing is raised or sent.
TEST_F(WvCommonGenTest, RateZeroLeavesTheGeneratorEnabledButNotStarted) {
  FGen->AudioFormat()->SetSampleRate(0);
  EXPECT_NO_THROW(FGen->SetEnabled(true));
  EXPECT_TRUE(FGen->Enabled());
  EXPECT_FALSE(FGen->IsRunning());
  EXPECT_TRUE(FSink->Received().empty());
  EXPECT_EQ(LiveClocks(), 0);

  FGen->AudioFormat()->SetSampleRate(48000);
  FGen->SetEnabled(false);
  FGen->SetEnabled(true);
  EXPECT_TRUE(FGen->IsRunning());
  EXPECT_EQ(LiveClocks(), 1);
}

TEST_F(WvCommonGenTest, DestroyingADisabledGeneratorStillSendsAStopAndCallsOnStop) {
  FGen.reset();
  EXPECT_EQ(FStops, 1);
  EXPECT_EQ(FSinkStopsAtOnStop, 1);
}

TEST_F(WvCommonGenTest, DestroyingARunningGeneratorEndsItsClock) {
  FGen->SetEnabled(true);
  TickIntervals(1);
  ASSERT_TRUE(WaitUntil([&] { return FSink->Count(TKind::Buffer) == 1; }));
  FGen.reset();
  EXPECT_EQ(LiveClocks(), 0);
  EXPECT_EQ(FStops, 1);
}

// A stopped stream's clock that is still waiting for the main thread when
// the generator goes: it ends with the generator.
TEST_F(WvCommonGenTest, DestructionEndsAClockStillWaitingForTheMainThread) {
  FGen->SetEnabled(true);
  std::thread([&] { FSink->SendUp(TLkStopOperation::Create()); }).join();
  EXPECT_EQ(LiveClocks(), 1);
  FGen.reset();
  EXPECT_EQ(LiveClocks(), 0);
  EXPECT_EQ(ProcessMainThreadQueue(), 0u);
}

}  // namespace
}  // namespace velmora
