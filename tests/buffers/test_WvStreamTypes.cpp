#include "buffers/WvStreamTypes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "buffers/WvSimpleDataBuffer.h"
#include "platform/pins/LkClockPins.h"
#include "tests/buffers/StreamTestSupport.h"
#include "tests/support/TestWait.h"

namespace velmora {
namespace {

using namespace streamtest;

class StreamPinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form.reset(TLockComponent::Create<TLockComponent>(nullptr));
    form->SetName("fmMain");
    gen = TLockComponent::Create<TSourceHost>(form.get(), log);
    out = TLockComponent::Create<TSinkHost>(form.get(), "Out", log);
    meter = TLockComponent::Create<TSinkHost>(form.get(), "Meter", log);
  }
  TSvLkAudioSourcePin& Output() { return *gen->OutputPin; }

  TLog log;
  TComponentPtr<TLockComponent> form;
  TSourceHost* gen = nullptr;
  TSinkHost* out = nullptr;
  TSinkHost* meter = nullptr;
};

TEST_F(StreamPinTest, OneSourceFeedsTwoSinksInLinkOrderOnTheSendersThread) {
  ASSERT_TRUE(Output().Connect(out->InputPin.get()));
  ASSERT_TRUE(meter->InputPin->Connect(&Output()));
  log.Take();

  constexpr int kBuffers = 5;
  TSvWaveFormatExtensible format = TLkStartWaveOperation::DefaultWaveFormat();
  format.Format.nSamplesPerSec = 44100;
  std::vector<IntfPtr<TSvAudioBuffer>> buffers;
  std::vector<TLkNotifyResult> results;
  std::thread::id sender;
  std::thread clock([&] {
    sender = std::this_thread::get_id();
    Output().Notify(TLkStartWaveOperation::Create(&format, false));
    for (int i = 0; i < kBuffers; ++i) {
      buffers.push_back(TSvAudioBuffer::CreateSize(44100, 16, 2, 1024));
      results.push_back(Output().SubmitBuffer(buffers.back()));
    }
    Output().Notify(TLkStopOperation::Create());
  });
  clock.join();

  auto all = log.Take();
  ASSERT_EQ(all.size(), 2u * (kBuffers + 2));
  for (std::size_t i = 0; i < all.size(); i += 2) {
    EXPECT_EQ(all[i].Who, "Out");  // the sink linked first hears everything first
    EXPECT_EQ(all[i + 1].Who, "Meter");
    EXPECT_EQ(all[i].Operation, all[i + 1].Operation);  // one object for both
  }
  for (const auto* who : {"Out", "Meter"}) {
    auto got = Of(all, who);
    ASSERT_EQ(got.size(), kBuffers + 2u);
    auto* start = got.front().Operation->AsType<TLkStartWaveOperation>();
    ASSERT_NE(start, nullptr) << who;
    EXPECT_EQ(start->SampleRate, 44100.0);
    EXPECT_TRUE(got.back().Operation->IsType<TLkStopOperation>());
    for (int i = 0; i < kBuffers; ++i) {
      const TEntry& e = got[i + 1];
      auto* supplied = e.Operation->AsType<TLkSuppliedBufferOperation>();
      ASSERT_NE(supplied, nullptr) << who << " " << i;
      EXPECT_EQ(supplied->Samples, 1024);
      // The very buffer submitted, in the very storage block: shared, not copied.
      EXPECT_EQ(supplied->Value.get(), static_cast<IWvData*>(buffers[i].get()));
      EXPECT_EQ(e.Samples, buffers[i]->Read());
    }
    for (const auto& e : got) {
      EXPECT_EQ(e.Thread, sender);
      EXPECT_FALSE(e.WriteHeld);  // sinks are reached without their lock
    }
  }
  for (const auto& r : results) EXPECT_TRUE(r.Empty());
}

TEST_F(StreamPinTest, ASourceWithoutSinksDeliversNothingAndRaisesNothing) {
  EXPECT_TRUE(Output().SubmitBuffer(TSvAudioBuffer::CreateSize(44100, 16, 2, 64)).Empty());
  EXPECT_TRUE(Output().Stop().Empty());
  EXPECT_TRUE(Output().EndStop().Empty());
  EXPECT_TRUE(Output().FileEndNoStop().Empty());
  EXPECT_TRUE(Output().Notify(TLkStartWaveOperation::Create(nullptr, false)).Empty());
  EXPECT_TRUE(log.Take().empty());
}

TEST_F(StreamPinTest, ASinkThatRaisesDoesNotEscapeSubmitBuffer) {
  auto* failing = TLockComponent::Create<TSinkHost>(form.get(), "Failing", log, [](const TLkOperationPtr& op) {
    if (op->IsType<TLkSuppliedBufferOperation>() || op->IsType<TLkStopOperation>())
      throw Exception("Can't write to audio device.");
  });
  Output().Connect(out->InputPin.get());
  Output().Connect(failing->InputPin.get());
  Output().Connect(meter->InputPin.get());
  log.Take();

  auto buffer = TSvAudioBuffer::CreateSize(44100, 16, 1, 256);
  TLkNotifyResult result{TLkNotifyResultFlag::nrDataChanged};
  EXPECT_NO_THROW(result = Output().SubmitBuffer(buffer));
  EXPECT_TRUE(result.Empty());
  auto got = log.Take();
  ASSERT_EQ(got.size(), 2u);  // the sink before it and the raising one; not the one after
  EXPECT_EQ(got[0].Who, "Out");
  EXPECT_EQ(got[1].Who, "Failing");

  // The next buffer goes out as before.
  EXPECT_NO_THROW(Output().SubmitBuffer(buffer));
  EXPECT_EQ(log.Take().size(), 2u);

  // Every other way of sending lets the error through.
  EXPECT_THROW(Output().Stop(), Exception);
  EXPECT_THROW(Output().Notify(TLkEndStopOperation::Create()), Exception);
}

TEST_F(StreamPinTest, UnlinkingSendsTheLeavingSinkOneStop) {
  Output().Connect(out->InputPin.get());
  Output().Connect(meter->InputPin.get());
  Output().Notify(TLkStartWaveOperation::Create(nullptr, false));
  log.Take();

  Output().Disconnect(out->InputPin.get());  // from the source's side
  auto got = log.Take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Who, "Out");
  EXPECT_TRUE(got[0].Operation->IsType<TLkStopOperation>());
  EXPECT_EQ(got[1].Who, "Out.disconnect");
  EXPECT_FALSE(out->InputPin->IsConnected());

  meter->InputPin->Disconnect();  // from the sink's side
  got = log.Take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Who, "Meter");
  EXPECT_TRUE(got[0].Operation->IsType<TLkStopOperation>());
  EXPECT_EQ(got[1].Who, "Meter.disconnect");
  // The stream itself did not stop: a sink linked now still gets its start.
  EXPECT_TRUE(Output().StartOperation());
}

// A stream runs on another thread (buffers, now and then a stop and a new
// start) while a sink is linked and unlinked over and over: each time, the
// sink sees a well-formed stream: a start before any buffer, no buffer
// after a stop until the next start, and a stop last.
TEST_F(StreamPinTest, ASinkLinkedAndUnlinkedWhileBuffersFlowSeesStartFirstAndStopLast) {
  std::atomic<bool> done{false};
  std::atomic<int> sent{0};
  std::thread clock([&] {
    auto buffer = TSvAudioBuffer::CreateSize(44100, 16, 2, 16);
    for (int i = 0; !done; ++i) {
      if (i % 50 == 0) {
        Output().Notify(TLkStopOperation::Create());
        Output().Notify(TLkStartWaveOperation::Create(nullptr, false));
      }
      Output().SubmitBuffer(buffer);
      ++sent;
    }
  });
  testsupport::THangGuard guard("linking while buffers flow hangs", std::chrono::seconds(240));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return sent > 100; }));
  // Each link stays until a buffer has reached it, so both of its edges
  // meet the flowing stream.
  std::atomic<int> received{0};
  auto* late = TLockComponent::Create<TSinkHost>(form.get(), "Late", log, [&](const TLkOperationPtr& op) {
    if (op->IsType<TLkSuppliedBufferOperation>()) ++received;
  });
  int badRounds = 0;
  for (int round = 0; round < 3000; ++round) {
    log.Take();
    const int before = received;
    ASSERT_TRUE(Output().Connect(late->InputPin.get()));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return received > before; }));
    Output().Disconnect(late->InputPin.get());
    bool inStream = false, wellFormed = true, endsWithStop = false;
    for (const auto& e : Of(log.Take(), "Late")) {
      if (e.Operation->IsType<TLkStartOperation>()) {
        inStream = true;
      } else if (e.Operation->IsType<TLkStopOperation>()) {
        inStream = false;
      } else if (e.Operation->IsType<TLkSuppliedBufferOperation>()) {
        wellFormed = wellFormed && inStream;
      }
      endsWithStop = e.Operation->IsType<TLkStopOperation>();
    }
    if (!wellFormed || !endsWithStop) ++badRounds;
  }
  done = true;
  clock.join();
  guard.Done();
  EXPECT_EQ(badRounds, 0);
}

TEST_F(StreamPinTest, ASinkRaisingOnItsLastStopIsStillUnlinked) {
  auto* failing = TLockComponent::Create<TSinkHost>(form.get(), "Failing", log, [](const TLkOperationPtr& op) {
    if (op->IsType<TLkStopOperation>()) throw Exception("stop failed");
  });
  Output().Connect(failing->InputPin.get());
  log.Take();
  EXPECT_THROW(failing->InputPin->Disconnect(&Output()), Exception);
  EXPECT_FALSE(Output().IsConnected());
  EXPECT_FALSE(failing->InputPin->IsConnected());
  EXPECT_EQ(Of(log.Take(), "Failing.disconnect").size(), 1u);
}

TEST_F(StreamPinTest, UnlinkingEverySinkGoesOnPastOneThatRaises) {
  auto* failing = TLockComponent::Create<TSinkHost>(form.get(), "Failing", log, [](const TLkOperationPtr& op) {
    if (op->IsType<TLkStopOperation>()) throw Exception("stop failed");
  });
  Output().Connect(out->InputPin.get());
  Output().Connect(failing->InputPin.get());
  Output().Connect(meter->InputPin.get());
  log.Take();
  EXPECT_THROW(Output().Disconnect(), Exception);
  EXPECT_FALSE(Output().IsConnected());
  const auto all = log.Take();
  for (auto* sink : {out, failing, meter}) {
    EXPECT_FALSE(sink->InputPin->IsConnected()) << sink->Name();
    auto got = Of(all, sink->Name());
    ASSERT_EQ(got.size(), 1u) << sink->Name();
    EXPECT_TRUE(got[0].Operation->IsType<TLkStopOperation>()) << sink->Name();
  }
}

TEST_F(StreamPinTest, DestroyingASinkComponentEndsItsStream) {
  Output().Connect(out->InputPin.get());
  log.Take();
  out->Free();
  out = nullptr;
  auto got = log.Take();
  ASSERT_GE(got.size(), 1u);
  EXPECT_EQ(got[0].Who, "Out");
  EXPECT_TRUE(got[0].Operation->IsType<TLkStopOperation>());
  EXPECT_FALSE(Output().IsConnected());
}

TEST_F(StreamPinTest, MasterPumpReachesTheSourceOwnerUnderItsWriteLock) {
  Output().Connect(out->InputPin.get());
  log.Take();
  std::thread::id pumper;
  std::thread wave([&] {
    pumper = std::this_thread::get_id();
    out->InputPin->MasterPump(out);
  });
  wave.join();
  auto got = log.Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Who, "Gen");
  auto* pump = got[0].Operation->AsType<TLkMasterPumpOperation>();
  ASSERT_NE(pump, nullptr);
  EXPECT_EQ(pump->Pump, static_cast<const void*>(out));
  EXPECT_EQ(got[0].Thread, pumper);
  EXPECT_TRUE(got[0].WriteHeld);
  EXPECT_FALSE(HeldForWrite(gen->Lock()));

  // Without a source nothing happens.
  meter->InputPin->MasterPump(meter);
  EXPECT_TRUE(log.Take().empty());
}

TEST_F(StreamPinTest, APumpRequestIsClaimedInPlaceByASink) {
  auto* claimer = TLockComponent::Create<TSinkHost>(form.get(), "Claimer", log, [&](const TLkOperationPtr& op) {
    if (auto* request = op->AsType<TLkPumpRequestOperation>()) {
      request->Pump = meter;
      request->PumpType = TLkPumpType::ptHardware;
    }
  });
  Output().Connect(claimer->InputPin.get());
  auto request = TLkPumpRequestOperation::CreateEx(gen, TLkPumpType::ptMaster, 0, 44100.0 / 1024);
  Output().Notify(request);
  EXPECT_EQ(request->Pump.load(), static_cast<const void*>(meter));
  EXPECT_EQ(request->PumpType.load(), TLkPumpType::ptHardware);
}

// A data object that is no data buffer.
class TPlainData : public TWvData {
 public:
  IntfPtr<IWvData> MakeCopy() override { return MakeIntf<TPlainData>(); }
};

TEST(SuppliedBufferOperation, SamplesCountsTheBuffersElements) {
  struct Case {
    const char* name;
    IntfPtr<IWvData> value;
    std::int32_t samples;
  };
  const Case cases[] = {
      {"audio buffer of 1024 frames", TSvAudioBuffer::CreateSize(44100, 24, 2, 1024), 1024},
      {"block buffer of 10 bytes", TWvBlockBuffer::CreateSize(10), 10},
      {"nil", nullptr, 1},
      {"no data buffer", MakeIntf<TPlainData>(), 1},
  };
  for (const auto& c : cases) {
    auto op = TLkSuppliedBufferOperation::Create(c.value);
    EXPECT_EQ(op->Samples, c.samples) << c.name;
    EXPECT_EQ(op->Value, c.value) << c.name;
    EXPECT_TRUE(TLkOperationPtr(op)->IsType<TLkClockOperation>());
  }
}

TEST(StartSampleRateOperation, RateAndSampleRateAgree) {
  auto op = TLkStartSampleRateOperation::Create(48000.0);
  EXPECT_EQ(op->Rate, 48000.0);
  EXPECT_EQ(op->SampleRate, 48000.0);
  EXPECT_TRUE(TLkOperationPtr(op)->IsType<TLkStartOperation>());
}

// Sinks of the other signal streams, for the handlers.
template <typename Stream>
class TKindSink : public TLkBasicSinkPin, public virtual Stream {
 public:
  explicit TKindSink(std::vector<TLkOperationPtr>& AGot)
      : TLkBasicSinkPin(nullptr, nullptr, [&AGot](TLkBasicPin*, const TGUID&, const TLkOperationPtr& op,
                                                  TLkNotifyState) {
          AGot.push_back(op);
          return TLkNotifyResult();
        }) {
    this->DeclareStream(Stream::IID, {});
  }
};

TEST(StreamNotificationHandler, RescalesTheStartForRealAndIntegerStreams) {
  std::vector<TLkOperationPtr> got;
  TLkPinPtr<TLkBasicPin> real(new TKindSink<ILkWvRealStream>(got));
  TLkPinPtr<TLkBasicPin> integer(new TKindSink<ILkWvIntegerStream>(got));
  TLkPinPtr<TLkBasicPin> audio(new TKindSink<ILkSvAudioStream>(got));
  TLkPinPtr<TLkBasicPin> clock(new TKindSink<ILkClockStream>(got));

  TLkOperationPtr start = TLkStartSampleRateOperation::Create(44100.0);
  struct Case {
    const char* name;
    TLkBasicPin* target;
    double rate;  // 0: the received operation itself
  };
  const Case cases[] = {{"real", real.get(), 5512.5}, {"integer", integer.get(), 11025.0}, {"audio", audio.get(), 0}};
  for (const auto& c : cases) {
    got.clear();
    WvStreamNotificationHandler(nullptr, c.target, ILkWvChannelStream::IID, start, {});
    ASSERT_EQ(got.size(), 1u) << c.name;
    if (c.rate == 0) {
      EXPECT_EQ(got[0], start) << c.name;
    } else {
      EXPECT_NE(got[0], start) << c.name;
      EXPECT_EQ(got[0]->AsType<TLkStartSampleRateOperation>()->SampleRate, c.rate) << c.name;
    }
  }

  // A start-wave towards a real stream becomes a plain start-sample-rate.
  got.clear();
  WvStreamNotificationHandler(nullptr, real.get(), ILkWvRealStream::IID, TLkStartWaveOperation::Create(nullptr, false),
                              {});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0]->IsType<TLkStartWaveOperation>());
  EXPECT_EQ(got[0]->AsType<TLkStartSampleRateOperation>()->SampleRate, 11024.0 / 8);

  // Other operations pass unchanged; new links, and peers of no signal
  // stream, get nothing.
  got.clear();
  TLkOperationPtr stop = TLkStopOperation::Create();
  WvStreamNotificationHandler(nullptr, real.get(), ILkWvRealStream::IID, stop, {});
  WvStreamNotificationHandler(nullptr, real.get(), ILkWvRealStream::IID, start, {TLkNotifyStateFlag::nsNewLink});
  EXPECT_TRUE(WvStreamNotificationHandler(nullptr, clock.get(), ILkClockStream::IID, start, {}).Empty());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], stop);
}

TEST(StreamNotificationHandler, IsWhatTheSignalStreamLinksUseOnceRegistered) {
  WvStreamTypes::Initialization();
  std::vector<TLkOperationPtr> got;
  TLkPinPtr<TLkBasicSourcePin> source(new TLkBasicSourcePin(nullptr, nullptr, nullptr, 0, nullptr));
  source->DeclareStream(ILkWvRealStream::IID, {});  // no submit function of its own
  TLkPinPtr<TLkBasicPin> real(new TKindSink<ILkWvRealStream>(got));
  ASSERT_TRUE(source->Connect(real.get()));
  got.clear();  // the new-link notice does not pass the handler anyway
  source->Notify(TLkStartSampleRateOperation::Create(44100.0));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->AsType<TLkStartSampleRateOperation>()->SampleRate, 5512.5);
  EXPECT_TRUE(LkStreamRegistered(ILkWvUserControlStream::IID));
  EXPECT_FALSE(LkStreamNotificationHandler(ILkWvUniversalStream::IID));  // registered without one
  WvStreamTypes::Finalization();
  EXPECT_FALSE(LkStreamRegistered(ILkWvRealStream::IID));
}

TEST_F(StreamPinTest, AClockInputOnTheOutputHearsNewLinksAndEveryOperation) {
  std::vector<TLkOperationPtr> got;
  std::vector<TLkNotifyState> states;
  auto clockIn = TLkClockMultiSinkPin::CreateLock(
      nullptr, nullptr, nullptr,
      [&](TLkBasicPin*, const TGUID& type, const TLkOperationPtr& op, TLkNotifyState state) {
        EXPECT_EQ(type, ILkClockStream::IID);
        got.push_back(op);
        states.push_back(state);
        return TLkNotifyResult{TLkNotifyResultFlag::nrDataChanged};
      });
  ASSERT_TRUE(Output().Connect(clockIn.get()));
  ASSERT_EQ(states.size(), 1u);
  EXPECT_TRUE(states[0].Contains(TLkNotifyStateFlag::nsNewLink));
  EXPECT_TRUE(Output().Notify(TLkStopOperation::Create()).Empty());  // the clock stream answers nothing
  EXPECT_EQ(got.size(), 2u);
}

TEST(PinNames, TheAudioPinsShowTheirTag) {
  TLkPinPtr<TWvLkSourcePin> generic = TWvLkSourcePin::CreateLock(nullptr, nullptr, nullptr, false, nullptr, 0);
  TLkPinPtr<TSvLkAudioSourcePin> audioOut = TSvLkAudioSourcePin::CreateLock(nullptr, nullptr, nullptr, nullptr);
  TLkPinPtr<TWvLkSinkPin> genericIn = TWvLkSinkPin::CreateLock(nullptr, nullptr, nullptr);
  TLkPinPtr<TSvLkAudioSinkPin> audioIn = TSvLkAudioSinkPin::CreateLock(nullptr, nullptr, nullptr);
  struct Case {
    TLkBasicPin* pin;
    const char* declared;
    const char* shown;
  };
  const Case cases[] = {
      {generic.get(), "OutputPin", "Output"},     {generic.get(), "RawOutputPin", "RawOutput"},
      {audioOut.get(), "OutputPin", "Audio"},     {audioOut.get(), "RawOutputPin", "RawAudio"},
      {audioOut.get(), "ClockPin", "Clock"},      {audioOut.get(), "InputPin", "Input"},
      {genericIn.get(), "InputPin", "Input"},     {audioIn.get(), "InputPin", "Audio"},
      {audioIn.get(), "RawInputPin", "RawAudio"}, {audioIn.get(), "OutputPin", "Output"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.pin->TranslatePinName(c.declared), c.shown) << c.declared;
}

TEST(StreamTypes, TheAudioPinsCarryTheUniversalAndTheAudioStream) {
  auto audioOut = TSvLkAudioSourcePin::CreateLock(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(audioOut->StreamTypes(),
            (std::vector<TGUID>{ILkClockStream::IID, ILkWvUniversalStream::IID, ILkSvAudioStream::IID}));
  auto audioIn = TSvLkAudioSinkPin::CreateLock(nullptr, nullptr, nullptr);
  EXPECT_EQ(audioIn->StreamTypes(), (std::vector<TGUID>{ILkWvUniversalStream::IID, ILkSvAudioStream::IID}));
  EXPECT_TRUE(Supports<ILkWvGenericStream>(static_cast<ILkStream*>(audioIn.get())));
  EXPECT_FALSE(Supports<ILkWvRealStream>(static_cast<ILkStream*>(audioIn.get())));
  auto plain = TWvLkSourcePin::CreateLock(nullptr, nullptr, nullptr, false, nullptr, 1);
  EXPECT_EQ(plain->StreamTypes(), (std::vector<TGUID>{ILkWvUniversalStream::IID}));
  EXPECT_TRUE(plain->Connect(audioIn.get()));
  auto secondIn = TSvLkAudioSinkPin::CreateLock(nullptr, nullptr, nullptr);
  EXPECT_FALSE(plain->Connect(secondIn.get()));  // its one connection is taken
}

}  // namespace
}  // namespace velmora
