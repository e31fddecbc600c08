// The program's audio path built in code for measuring: the signal generator,
// clocked externally so that each Pump() makes one buffer at once (no
// real-time pacing), with its output pin linked to the sinks that the
// program links to it, in the program's order: the audio output first (on a
// virtual device that plays as fast as possible), then the RMS meter.
//
// With TPipelineSinks::StandIns the two sinks are stand-ins that only take
// their lock, wrap the buffer, read it and count its frames, so that the
// generator's own cost can be measured alone.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "audioout/SvAudioOut.h"
#include "bench/BenchOutputDevice.h"
#include "bench/BenchUnits.h"
#include "buffers/SvSimpleAudioBuffer.h"
#include "buffers/SvStreamTypes.h"
#include "generator/SvSignalGen.h"
#include "meter/SvVUMeter.h"
#include "platform/runtime/LockComponent.h"

namespace velmora::bench {

class TCountingSink : public TLockComponent {
 public:
  explicit TCountingSink(TLockComponent* AOwner) : TLockComponent(AOwner) {
    FInputPin = TSvLkAudioSinkPin::CreateLock(
        this, LockIntf(), [this](TLkBasicPin*, const TGUID&, const TLkOperationPtr& AOperation, TLkNotifyState) {
          auto section = WriteLock();
          if (auto* supplied = AOperation->AsType<TLkSuppliedBufferOperation>()) {
            auto buffer = TSvAudioBuffer::CreateUniversal(supplied->Value);
            // Summed so that the read cannot be left out.
            FFirstBytes += *static_cast<const std::uint8_t*>(buffer->Read());
            FFrames += buffer->GetSize();
          }
          return TLkNotifyResult();
        });
  }
  TSvLkAudioSinkPin* InputPin() const { return FInputPin.get(); }
  std::uint64_t Frames() const { return FFrames; }
  std::uint64_t FirstBytes() const { return FFirstBytes; }

 protected:
  void BeforeDestruction() override { FInputPin.reset(); }

 private:
  TLkPinPtr<TSvLkAudioSinkPin> FInputPin;
  std::uint64_t FFrames = 0;
  std::uint64_t FFirstBytes = 0;
};

enum class TPipelineSinks { Program, StandIns };

// Generator -> output and meter, stereo, 1000 Hz at amplitude 10000 (the
// main window's stored settings). Started by the constructor, stopped by the
// destructor; the units must have been initialized on this thread.
class TGeneratorPipeline {
 public:
  TGeneratorPipeline(std::uint32_t ARate, std::uint32_t ABits, TSvSignalType AType = TSvSignalType::atTone,
                     TPipelineSinks ASinks = TPipelineSinks::Program) {
    FGen = MakeBenchGenerator(ARate, ABits, AType);
    FBufferSize = FGen->AudioFormat()->BufferSize();
    if (ASinks == TPipelineSinks::Program) {
      FDevice = std::make_unique<TBenchOutputDevice>();
      FOutput.reset(TLockComponent::Create<TSvAudioOut>(nullptr));
      FMeter = MakeWindowMeter();
      FGen->OutputPin()->Connect(FOutput->InputPin());
      FGen->OutputPin()->Connect(FMeter->InputPin());
    } else {
      FStandInOutput.reset(TLockComponent::Create<TCountingSink>(nullptr));
      FStandInMeter.reset(TLockComponent::Create<TCountingSink>(nullptr));
      FGen->OutputPin()->Connect(FStandInOutput->InputPin());
      FGen->OutputPin()->Connect(FStandInMeter->InputPin());
    }
    FGen->SetEnabled(true);
  }
  ~TGeneratorPipeline() { FGen->SetEnabled(false); }
  TGeneratorPipeline(const TGeneratorPipeline&) = delete;
  TGeneratorPipeline& operator=(const TGeneratorPipeline&) = delete;

  // One buffer through the whole path. The device plays on threads of its
  // own; a pump waits while the output has more than a few buffers queued
  // for it.
  void Pump() {
    FGen->Pump();
    ++FPumped;
    if (FOutput) TBenchOutputDevice::WaitQueueBelow(*FOutput, kMostQueued, kMostAtDevice);
  }
  // Waits until the device has played every buffer pumped so far.
  void Finish() {
    if (FOutput) FDevice->WaitPlayed(*FOutput, FPumped);
  }
  // Frames pumped so far.
  std::uint64_t FramesPumped() const { return FPumped * FBufferSize; }
  // Frames that reached the end of the path: played by the device (after
  // Finish), or counted by the stand-in meter.
  std::uint64_t Frames() const {
    if (!FOutput) return FStandInMeter->Frames();
    const TVirtualPlayback played = FDevice->LastPlayback();
    return played.Format.BlockAlign == 0 ? 0 : played.PlayedBytes / played.Format.BlockAlign;
  }
  // Empty when every sink took every buffer (after Finish): the device
  // played all frames pumped without an underrun and the meter measured;
  // otherwise what went wrong.
  std::string Fault() const {
    if (!FOutput) return FStandInOutput->Frames() == FStandInMeter->Frames() ? "" : "the sinks did not get the same buffers";
    if (!FDevice->Installed()) return "the virtual device could not be installed";
    if (Frames() != FramesPumped()) return "the device did not play every frame pumped";
    const double level = FMeter->OutputPin(0)->Value();
    if (!std::isfinite(level) || level == 0) return "the meter measured nothing";
    return "";
  }
  TSvSignalGen* Generator() const { return FGen.get(); }
  TSvAudioOut* Output() const { return FOutput.get(); }
  TSvVUMeter* Meter() const { return FMeter.get(); }

 private:
  static constexpr std::int32_t kMostQueued = 16;
  // Above the prefill: 300 ms, counted in whole ms per buffer, takes 61
  // buffers of 1024 frames at 192 kHz.
  static constexpr std::size_t kMostAtDevice = 128;
  std::uint32_t FBufferSize = 0;
  std::uint64_t FPumped = 0;
  // Destroyed in reverse: the generator goes first, the device last.
  std::unique_ptr<TBenchOutputDevice> FDevice;
  TComponentPtr<TSvAudioOut> FOutput;
  TComponentPtr<TSvVUMeter> FMeter;
  TComponentPtr<TCountingSink> FStandInOutput;
  TComponentPtr<TCountingSink> FStandInMeter;
  TComponentPtr<TSvSignalGen> FGen;
};

}  // namespace velmora::bench
