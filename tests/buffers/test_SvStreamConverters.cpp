// The audio stream's format converters in a running stream: an audio source
// feeds a converter whose output pin feeds a sink of the signal pins.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "buffers/SvStreamTypes.h"
#include "platform/pins/LkFormatConverter.h"
#include "tests/buffers/StreamTestSupport.h"

namespace velmora {
namespace {

using namespace streamtest;

// A component with one generic signal input pin that records every
// operation reaching it.
class TSignalSinkHost : public TLockComponent {
 public:
  TSignalSinkHost(TLockComponent* AOwner, TLog& ALog) : TLockComponent(AOwner), FLog(ALog) {
    SetName("Sink");
    InputPin = TWvLkSinkPin::CreateLock(this, LockIntf(),
                                        [this](TLkBasicPin*, const TGUID&, const TLkOperationPtr& op, TLkNotifyState) {
                                          FLog.Add({Name(), op, std::this_thread::get_id()});
                                          return TLkNotifyResult();
                                        });
  }
  TLkPinPtr<TWvLkSinkPin> InputPin;

 protected:
  void BeforeDestruction() override { InputPin.reset(); }

 private:
  TLog& FLog;
};

struct Kind {
  const char* name;
  TGUID to;
};
const Kind kKinds[] = {{"TLkAudioToIntFormatConverter", ILkWvIntegerStream::IID},
                       {"TLkAudioToRealFormatConverter", ILkWvRealStream::IID},
                       {"TLkAudioToBinaryFormatConverter", ILkWvBinaryStream::IID}};

class ConverterStream : public ::testing::Test {
 protected:
  void SetUp() override {
    form.reset(TLockComponent::Create<TLockComponent>(nullptr));
    gen = TLockComponent::Create<TSourceHost>(form.get(), log);
    sink = TLockComponent::Create<TSignalSinkHost>(form.get(), log);
  }
  void TearDown() override {
    converter = nullptr;
    form.reset();
  }
  // A converter into the stream `to`, linked between the source and the sink.
  void Insert(const TGUID& to) {
    converter = LkCreateTypeConverter(ILkSvAudioStream::IID, to).As<ILkFormatConverter>();
    ASSERT_TRUE(converter);
    ASSERT_TRUE(gen->OutputPin->Connect(converter->InputPin()));
    ASSERT_TRUE(converter->OutputPin()->Connect(sink->InputPin.get()));
    log.Take();
  }
  // The one data object the sink received for one submitted buffer.
  IntfPtr<IWvData> Through(const IntfPtr<TSvAudioBuffer>& buffer) {
    gen->OutputPin->SubmitBuffer(IntfPtr<IWvData>(buffer));
    auto got = Of(log.Take(), "Sink");
    if (got.size() != 1) {
      ADD_FAILURE() << "the sink received " << got.size() << " operations";
      return nullptr;
    }
    const auto* supplied = got[0].Operation->AsType<TLkSuppliedBufferOperation>();
    if (!supplied) {
      ADD_FAILURE() << "the sink received no supplied buffer";
      return nullptr;
    }
    return supplied->Value;
  }

  TLog log;
  TComponentPtr<TLockComponent> form;
  TSourceHost* gen = nullptr;
  TSignalSinkHost* sink = nullptr;
  IntfPtr<ILkFormatConverter> converter;
};

// A stereo buffer whose left channel counts 0, 1, 2 ... (plus offset) and
// whose right channel holds -1.
IntfPtr<TSvAudioBuffer> Stereo(std::int32_t bits, std::int32_t frames, std::int32_t offset) {
  auto b = TSvAudioBuffer::CreateSize(44100, bits, 2, frames);
  for (std::int32_t i = 0; i < frames; ++i) {
    b->SetSample(i, 0, offset + i);
    b->SetSample(i, 1, -1);
  }
  return b;
}

TEST(AudioConverters, AreRegisteredInOrderWithTheAudioStream) {
  std::vector<std::string> names;
  std::vector<TGUID> targets;
  for (const auto& c : LkTypeConverters()) {
    if (c.FromStream != ILkSvAudioStream::IID) continue;
    names.push_back(c.Name);
    targets.push_back(c.ToStream);
  }
  ASSERT_EQ(names.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(names[i], kKinds[i].name);
    EXPECT_EQ(targets[i], kKinds[i].to) << names[i];
  }
  EXPECT_FALSE(LkCreateTypeConverter(ILkSvAudioStream::IID, ILkWvComplexStream::IID));
}

TEST_F(ConverterStream, TheIntegerConverterPassesChannelZeroMinusTheEightBitZero) {
  Insert(ILkWvIntegerStream::IID);
  auto eight = TSvAudioBuffer::CreateSize(44100, 8, 2, 3);
  const std::uint8_t left[] = {0, 127, 255};
  for (std::uint32_t i = 0; i < 3; ++i) {
    eight->SetSample(i, 0, left[i]);
    eight->SetSample(i, 1, 200);
  }
  auto ints = Through(eight).As<IWvIntegerBuffer>();
  ASSERT_EQ(ints->GetSize(), 3u);
  EXPECT_EQ(std::vector<std::int32_t>(ints->Read(), ints->Read() + 3), (std::vector<std::int32_t>{-127, 0, 128}));

  auto sixteen = Stereo(16, 1024, -500);
  ints = Through(sixteen).As<IWvIntegerBuffer>();
  ASSERT_EQ(ints->GetSize(), 1024u);
  for (std::int32_t i = 0; i < 1024; ++i) ASSERT_EQ(ints->Read()[i], -500 + i) << "frame " << i;
}

TEST_F(ConverterStream, TheRealConverterPassesChannelZeroUnscaled) {
  Insert(ILkWvRealStream::IID);
  auto reals = Through(Stereo(24, 4, 8388604)).As<IWvRealBuffer>();
  ASSERT_EQ(reals->GetSize(), 4u);
  EXPECT_EQ(std::vector<double>(reals->Read(), reals->Read() + 4),
            (std::vector<double>{8388604.0, 8388605.0, 8388606.0, 8388607.0}));
}

TEST_F(ConverterStream, TheBinaryConverterPassesAnIndependentCopyOfTheSampleBytes) {
  Insert(ILkWvBinaryStream::IID);
  auto audio = Stereo(16, 1024, 0);
  auto block = Through(audio).As<IWvBlockBuffer>();
  ASSERT_EQ(block->GetSize(), 4096u);
  EXPECT_EQ(std::memcmp(block->Read(), audio->Read(), 4096), 0);

  // A write on either side leaves the other alone.
  block->SetItem(0, 0x55);
  EXPECT_EQ(audio->GetSample(0, 0), 0);
  audio->SetSample(1, 0, 12345);
  std::int16_t second;
  std::memcpy(&second, static_cast<std::uint8_t*>(block->Read()) + 4, sizeof second);
  EXPECT_EQ(second, 1);
}

TEST_F(ConverterStream, StartWaveAndStopPassAsTheSameObject) {
  for (const Kind& kind : kKinds) {
    Insert(kind.to);
    auto start = TLkStartWaveOperation::Create(nullptr, false);
    auto stop = TLkStopOperation::Create();
    gen->OutputPin->Notify(start);
    gen->OutputPin->Notify(stop);
    auto got = Of(log.Take(), "Sink");
    ASSERT_EQ(got.size(), 2u) << kind.name;
    EXPECT_EQ(got[0].Operation, TLkOperationPtr(start)) << kind.name;
    EXPECT_EQ(got[1].Operation, TLkOperationPtr(stop)) << kind.name;
    converter = nullptr;
  }
}

TEST_F(ConverterStream, APumpRequestFromBehindTheConverterReachesTheSource) {
  for (const Kind& kind : kKinds) {
    Insert(kind.to);
    auto request = TLkPumpRequestOperation::Create();
    sink->InputPin->Notify(request);
    sink->InputPin->MasterPump(sink);
    auto got = Of(log.Take(), "Gen");
    ASSERT_EQ(got.size(), 2u) << kind.name;
    EXPECT_EQ(got[0].Operation, TLkOperationPtr(request)) << kind.name;
    EXPECT_TRUE(got[1].Operation->IsType<TLkMasterPumpOperation>()) << kind.name;
    // Like any operation from a sink, it reaches the source's owner under
    // the owner's write lock.
    EXPECT_TRUE(got[0].WriteHeld && got[1].WriteHeld) << kind.name;
    converter = nullptr;
  }
}

TEST_F(ConverterStream, TheLastReferenceUnlinksTheConverterAndEndsTheStreamBehindIt) {
  Insert(ILkWvIntegerStream::IID);
  gen->OutputPin->Notify(TLkStartWaveOperation::Create(nullptr, false));
  log.Take();
  converter = nullptr;
  EXPECT_FALSE(gen->OutputPin->IsConnected());
  EXPECT_FALSE(sink->InputPin->IsConnected());
  auto got = Of(log.Take(), "Sink");
  ASSERT_FALSE(got.empty());
  EXPECT_TRUE(got[0].Operation->IsType<TLkStopOperation>());
}

}  // namespace
}  // namespace velmora
