#include "generator/SvCommonGen.h"

#include <cmath>

#include "vecmath/IPPExtraFunctions.h"
#include "vecmath/SvBasicDispatcher.h"

namespace velmora {

TSvCommonGen::TSvCommonGen(TLockComponent* AOwner) : TWvBasicCommonGen(AOwner) {
  // Changes made while the format object is being built find FAudioFormat
  // still empty and do nothing.
  FAudioFormat = std::make_unique<TSvAudioFormat>(this, LockIntf(), [this] { AudioFormatChanged(); });
  FOutputPin = TSvLkAudioSourcePin::CreateLock(
      this, LockIntf(), nullptr,
      [this](TLkBasicPin* APin, const TGUID& ADataTypeID, const TLkOperationPtr& AOperation, TLkNotifyState AState) {
        return ProcessOutputOperation(APin, ADataTypeID, AOperation, AState);
      },
      nullptr);
  FOutputPin->SetName("OutputPin");
  // The output depends on the clock input.
  FOutputPin->FunctionSources().Add(ClockPin());
  FIntVarBuffer = TWvBlockBuffer::CreateSize(2 * FAudioFormat->BufferSize());
}

TSvCommonGen::~TSvCommonGen() = default;

void TSvCommonGen::BeforeDestruction() {
  TWvBasicCommonGen::BeforeDestruction();
  FOutputPin.reset();
}

TLkNotifyResult TSvCommonGen::SendOperation(const TLkOperationPtr& AOperation) {
  // Nothing goes out once the pin has been freed during destruction.
  return FOutputPin ? FOutputPin->Notify(AOperation) : TLkNotifyResult();
}

void TSvCommonGen::SetAudioFormat(const TSvAudioFormat& AValue) { FAudioFormat->Assign(AValue); }

void TSvCommonGen::AudioFormatChanged() {
  if (!FAudioFormat) return;
  auto section = WriteLock();
  FIntVarBuffer = TWvBlockBuffer::CreateSize(2 * FAudioFormat->BufferSize());
}

std::int64_t TSvCommonGen::ClockIntervalFor(std::uint32_t ASampleRate, std::uint32_t ABufferSize) {
  // Buffers per second in extended precision; 9999999 is exact in single
  // precision.
  const long double buffersPerSecond = static_cast<long double>(ASampleRate) / static_cast<long double>(ABufferSize);
  const long double interval = static_cast<long double>(9999999.0f) / buffersPerSecond;
  // Also rejects the infinity of a zero rate and the NaN of 0 / 0.
  if (!(interval >= 0.5L && interval < 9.2e18L)) return 0;
  const auto rounded = static_cast<std::int64_t>(std::nearbyintl(interval));  // halves to even
  return rounded >= 1 ? rounded : 0;
}

std::int64_t TSvCommonGen::ClockInterval() const {
  return ClockIntervalFor(FAudioFormat->SampleRate(), FAudioFormat->BufferSize());
}

bool TSvCommonGen::CanStart() { return ClockInterval() >= 1; }


int TSvCommonGen::GetBlockSize() { return static_cast<int>(FAudioFormat->BufferSize()); }

double TSvCommonGen::GetRate() { return static_cast<double>(FAudioFormat->SampleRate()); }

void TSvCommonGen::SetBlockSize(int) {}

void TSvCommonGen::AnnounceStart() {
  auto section = WriteLock();
  SetBlockSize(static_cast<int>(FAudioFormat->BufferSize()));
  SetRate(static_cast<double>(FAudioFormat->SampleRate()));
  // The operation copies the record: every sink sees the format as it is
  // now.
  SendOperation(TLkStartWaveOperation::Create(FAudioFormat->GetWaveFormat(), false));
}

void TSvCommonGen::StartPump() {
  if (!IsPump() || IsExternallyClocked() || HasClock()) return;
  const std::int64_t interval = ClockInterval();
  // A format changed to one without an interval while running: no clock
  // rather than a failed start half-way.
  if (interval < 1) return;
  CreateClock(interval);
}

void TSvCommonGen::GenerateBuffer() {
  auto section = WriteLock();
  if (InStopping() || !IsRunning()) return;
  const std::uint32_t bits = FAudioFormat->Bits();
  const std::uint32_t channels = FAudioFormat->Channels();
  const std::uint32_t bufferSize = FAudioFormat->BufferSize();
  const TSvSpeakers channelMask = FAudioFormat->ChannelMask();
  const std::uint32_t sampleRate = FAudioFormat->SampleRate();
  IntfPtr<ISvAudioBuffer> buffer =
      TSvAudioBuffer::CreateSizeEx(static_cast<std::int32_t>(sampleRate), static_cast<std::int32_t>(bits),
                                   static_cast<std::int32_t>(channels), static_cast<std::int32_t>(bufferSize),
                                   channelMask);
  bool submit = true;
  bool stop = false;
  FillBuffer(buffer, submit, stop);
  buffer->TimeStamp()->SetAvailable(false);
  if (submit && FOutputPin) FOutputPin->SubmitBuffer(buffer);
  // A step let through without the lock runs inside another thread's stop,
  // which ends the stream; asking for a stop of its own would wait for it.
  if (stop && section.Held()) RequestStop();
}

void TSvCommonGen::CopyToChannels(const IntfPtr<IWvBlockBuffer>& AWork, const IntfPtr<ISvAudioBuffer>& ABuffer) {
  const std::uint32_t containerBits = ABuffer->GetSampleBitWidth();
  const std::uint32_t frames = ABuffer->GetSize();
  // Never more channels than the buffer has, even if the format changed on
  // a path that went on without the lock.
  const std::uint32_t channels = std::min(FAudioFormat->Channels(), ABuffer->GetChannels());
  const auto* source = static_cast<const Ipp16s*>(AWork->Read());
  const auto step = static_cast<std::int32_t>(ABuffer->GetDataStep());
  // Every channel gets the same samples: with whole frames of 24 or 32 bits
  // and no gap, all channels are written in one pass.
  if ((containerBits == 24 || containerBits == 32) && channels > 0 && step == static_cast<std::int32_t>(channels * containerBits / 8)) {
    if (containerBits == 24)
      Scale16sTo24sFrames(source, ABuffer->ByteModify(), static_cast<int>(channels), static_cast<int>(frames));
    else
      Scale16sTo32sFrames(source, reinterpret_cast<Ipp32s*>(ABuffer->ByteModify()), static_cast<int>(channels),
                          static_cast<int>(frames));
    return;
  }
  for (std::uint32_t c = 0; c < channels; ++c) {
    std::uint8_t* destination = ABuffer->ByteModify() + (c * containerBits) / 8;
    if (containerBits == 16) {
      SvBasicDispatcher::ippiCopy_16s_C1R(source, 2, reinterpret_cast<Ipp16s*>(destination), step,
                                          IppiSize{1, static_cast<int>(frames)});
    } else {
      ConvertSampleWidth(source, 16, 2, destination, containerBits, step, frames);
    }
  }
}

}  // namespace velmora
