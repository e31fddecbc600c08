// The program's audio path built in code for measuring: the signal generator,
// clocked externally so that each Pump() makes one buffer at once (no
// real-time pacing), with its output pin linked to the sinks that the
// program links to it.
//
// The sinks are stand-ins until the audio output and the level meter exist:
// each handles a buffer the way those begin to (take its own lock, wrap the
// buffer, read it) and counts the frames. When they exist, TGeneratorPipeline
// makes them instead (the output on the virtual device, as fast as it goes)
// and links them in the same order: output first, then the meter.
#pragma once

#include <cstdint>

#include "bench/BenchUnits.h"
#include "buffers/SvSimpleAudioBuffer.h"
#include "buffers/SvStreamTypes.h"
#include "generator/SvSignalGen.h"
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

// Generator -> output -> meter, stereo, 1000 Hz at amplitude 10000 (the
// main window's stored settings). Started by the constructor, stopped by the
// destructor; the units must have been initialized on this thread.
class TGeneratorPipeline {
 public:
  TGeneratorPipeline(std::uint32_t ARate, std::uint32_t ABits, TSvSignalType AType = TSvSignalType::atTone) {
    FOutput.reset(TLockComponent::Create<TCountingSink>(nullptr));
    FMeter.reset(TLockComponent::Create<TCountingSink>(nullptr));
    FGen.reset(TLockComponent::Create<TSvSignalGen>(nullptr));
    FGen->SetClockSource(TWvClockSource::csExternal);
    FGen->AudioFormat()->SetSampleRate(ARate);
    FGen->AudioFormat()->SetBits(ABits);
    FGen->AudioFormat()->SetCountChannels(2);
    FGen->SetSignalType(AType);
    FGen->SetFrequency(1000);
    FGen->SetAmplitude(10000);
    FGen->OutputPin()->Connect(FOutput->InputPin());
    FGen->OutputPin()->Connect(FMeter->InputPin());
    FGen->SetEnabled(true);
  }
  ~TGeneratorPipeline() { FGen->SetEnabled(false); }
  TGeneratorPipeline(const TGeneratorPipeline&) = delete;
  TGeneratorPipeline& operator=(const TGeneratorPipeline&) = delete;

  // One buffer through the whole path.
  void Pump() { FGen->Pump(); }
  // Frames that reached the end of the path.
  std::uint64_t Frames() const { return FMeter->Frames(); }
  // Every sink got every buffer.
  bool SinksAgree() const { return FOutput->Frames() == FMeter->Frames(); }

 private:
  // Destroyed in reverse: the generator goes first.
  TComponentPtr<TCountingSink> FOutput;
  TComponentPtr<TCountingSink> FMeter;
  TComponentPtr<TSvSignalGen> FGen;
};

}  // namespace velmora::bench
