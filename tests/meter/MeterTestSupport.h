// Test components around the meter: a level bar that records every ranged
// value reaching it, a hand-fed audio source, and a way to build audio
// buffers sample by sample.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "buffers/SvSimpleAudioBuffer.h"
#include "buffers/SvStreamTypes.h"
#include "platform/pins/LkRangedPins.h"
#include "platform/runtime/LockComponent.h"
#include "tests/buffers/StreamTestSupport.h"

namespace velmora::metertest {

// A value with its range as the level bar receives it.
struct TLevel {
  double Value, Minimum, Maximum;
};

// A display with one ranged input, the way the level bar takes the meter's
// output.
class TLevelBar : public TLockComponent {
 public:
  explicit TLevelBar(TLockComponent* AOwner) : TLockComponent(AOwner) {
    FInput = TLkRealRangedSinkPin::CreateLock(
        this, LockIntf(), [this](TLkBasicPin*, const TGUID&, const TLkOperationPtr& AOperation, TLkNotifyState) {
          if (const auto* v = AOperation->AsType<TLkRealRangedValueOperation>()) {
            std::lock_guard lock(FMutex);
            FLevels.push_back({v->Value, v->Minimum, v->Maximum});
          }
          return TLkNotifyResult();
        });
  }
  TLkRealRangedSinkPin* InputPin() const { return FInput.get(); }
  std::vector<TLevel> Levels() const {
    std::lock_guard lock(FMutex);
    return FLevels;
  }
  std::size_t Count() const { return Levels().size(); }

 protected:
  void BeforeDestruction() override { FInput.reset(); }

 private:
  mutable std::mutex FMutex;
  std::vector<TLevel> FLevels;
  TLkPinPtr<TLkRealRangedSinkPin> FInput;
};

// An audio source fed by hand: start-wave, buffers and stop go down its
// output pin in the calling thread.
class TFeeder {
 public:
  // Sample (frame, channel).
  using TSample = std::function<std::int32_t(std::uint64_t, std::uint32_t)>;

  TFeeder() : FHost(TLockComponent::Create<streamtest::TSourceHost>(nullptr, FLog)) {}
  TSvLkAudioSourcePin* OutputPin() const { return FHost->OutputPin.get(); }

  void Start(std::int32_t ARate, std::int32_t ABits, std::int32_t AChannels) {
    FRate = ARate;
    FBits = ABits;
    FChannels = AChannels;
    const auto format = MakeWaveFormat(ARate, ABits, AChannels, (1u << AChannels) - 1u);
    OutputPin()->Notify(TLkStartWaveOperation::Create(&format, false));
  }
  // A buffer of AFrames frames of the started format, sample (frame,
  // channel) from ASample, counting frames across buffers.
  void Feed(std::uint32_t AFrames, const TSample& ASample) {
    auto buffer = MakeBuffer(FRate, FBits, FChannels, AFrames, FFrame, ASample);
    FFrame += AFrames;
    Submit(buffer);
  }
  // A buffer of any shape, sample (frame, channel) from ASample with its
  // frames counted from AFirst; channel mask AMask (0: the lowest AChannels
  // bits).
  static IntfPtr<ISvAudioBuffer> MakeBuffer(std::int32_t ARate, std::int32_t ABits, std::int32_t AChannels,
                                            std::uint32_t AFrames, std::uint64_t AFirst, const TSample& ASample,
                                            std::uint32_t AMask = 0) {
    const auto frames = static_cast<std::int32_t>(AFrames);
    auto buffer = AMask ? TSvAudioBuffer::CreateSizeEx(ARate, ABits, AChannels, frames, TSvSpeakers::FromMask(AMask))
                        : TSvAudioBuffer::CreateSize(ARate, ABits, AChannels, frames);
    for (std::uint32_t i = 0; i < AFrames; ++i)
      for (std::int32_t c = 0; c < AChannels; ++c)
        buffer->SetSample(i, static_cast<std::uint32_t>(c), ASample(AFirst + i, static_cast<std::uint32_t>(c)));
    return buffer;
  }
  // Sends ABuffer down the pin as it is; the frame count of Feed stays.
  void Submit(const IntfPtr<ISvAudioBuffer>& ABuffer) {
    OutputPin()->Notify(TLkSuppliedBufferOperation::Create(ABuffer));
  }
  void Stop() { OutputPin()->Notify(TLkStopOperation::Create()); }
  std::uint64_t Frames() const { return FFrame; }

 private:
  streamtest::TLog FLog;
  TComponentPtr<streamtest::TSourceHost> FHost;
  std::int32_t FRate = 0, FBits = 0, FChannels = 0;
  std::uint64_t FFrame = 0;
};

}  // namespace velmora::metertest
