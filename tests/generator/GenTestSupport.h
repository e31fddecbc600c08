// Test components around the generator: a sink that records every stream
// operation that reaches it (with a copy of each buffer's samples), can
// claim the pump, and can react to an operation; a clock source host; and
// helpers to read samples out of recorded buffers.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "buffers/SvSimpleAudioBuffer.h"
#include "buffers/SvStreamTypes.h"
#include "generator/SvSignalGen.h"
#include "generator/WvClockGen.h"
#include "platform/pins/LkClockPins.h"
#include "platform/runtime/LockComponent.h"
#include "platform/runtime/MainThreadExecute.h"
#include "tests/support/TestWait.h"

namespace velmora::gentest {

using namespace std::chrono_literals;

enum class TKind { StartWave, Buffer, Stop, PumpRequest, StartPump, Ignore, Other };

struct TReceived {
  TKind Kind = TKind::Other;
  TLkOperationPtr Operation;
  std::thread::id Thread;
  // Start-wave: the announced record.
  TSvWaveFormatExtensible WaveFormat{};
  // Buffer: its shape and a copy of its frames.
  std::uint32_t Frames = 0;
  std::uint32_t Channels = 0;
  std::uint32_t ContainerBits = 0;
  std::uint32_t DataStep = 0;
  std::uint32_t SampleRate = 0;
  bool Available = true;
  std::vector<std::uint8_t> Bytes;
  std::chrono::steady_clock::time_point When;

  // Sample of a channel as a signed value of its container width (8-bit
  // samples as 0..255).
  std::int32_t Sample(std::uint32_t AFrame, std::uint32_t AChannel) const {
    const std::uint8_t* p = Bytes.data() + std::size_t{AFrame} * DataStep + std::size_t{AChannel} * (ContainerBits / 8);
    switch (ContainerBits) {
      case 8: return p[0];
      case 16: {
        std::int16_t v;
        std::memcpy(&v, p, 2);
        return v;
      }
      case 24: {
        std::int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
        return (v & 0x800000) ? v - 0x1000000 : v;
      }
      case 32: {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return v;
      }
    }
    return 0;
  }
};

// A component with one audio input pin, made the way the audio output and
// the meter make theirs. It takes its own lock for every operation, as real
// sinks do (the generator's lock is then always taken first).
class TTestSink : public TLockComponent {
 public:
  explicit TTestSink(TLockComponent* AOwner) : TLockComponent(AOwner) {
    FInputPin = TSvLkAudioSinkPin::CreateLock(
        this, LockIntf(),
        [this](TLkBasicPin*, const TGUID&, const TLkOperationPtr& AOperation, TLkNotifyState) {
          Handle(AOperation);
          return TLkNotifyResult();
        });
    FInputPin->SetName("InputPin");
  }

  TSvLkAudioSinkPin* InputPin() const { return FInputPin.get(); }

  // Claims the pump when the generator offers it.
  std::atomic<bool> ClaimPump{false};
  // Runs after an operation has been recorded (outside the sink's lock).
  std::function<void(const TReceived&)> OnReceived;

  std::vector<TReceived> Received() const {
    std::lock_guard<std::mutex> l(FMutex);
    return FReceived;
  }
  std::vector<TReceived> Buffers() const { return OfKind(TKind::Buffer); }
  std::vector<TReceived> OfKind(TKind AKind) const {
    std::vector<TReceived> out;
    for (auto& r : Received())
      if (r.Kind == AKind) out.push_back(r);
    return out;
  }
  int Count(TKind AKind) const {
    std::lock_guard<std::mutex> l(FMutex);
    int n = 0;
    for (auto& r : FReceived) n += r.Kind == AKind;
    return n;
  }
  void Clear() {
    std::lock_guard<std::mutex> l(FMutex);
    FReceived.clear();
  }

  // Asks the source for the next buffer (a new master-pump operation).
  void PumpOnce() { FInputPin->MasterPump(this); }
  // Sends an operation upstream to the generator.
  void SendUp(const TLkOperationPtr& AOperation) { FInputPin->Notify(AOperation); }

 protected:
  void BeforeDestruction() override { FInputPin.reset(); }

 private:
  void Handle(const TLkOperationPtr& AOperation) {
    TReceived r;
    {
      auto section = WriteLock();
      r.Operation = AOperation;
      r.Thread = std::this_thread::get_id();
      r.When = std::chrono::steady_clock::now();
      if (auto* wave = AOperation->AsType<TLkStartWaveOperation>()) {
        r.Kind = TKind::StartWave;
        r.WaveFormat = wave->WaveFormat;
      } else if (auto* supplied = AOperation->AsType<TLkSuppliedBufferOperation>()) {
        r.Kind = TKind::Buffer;
        auto buffer = TSvAudioBuffer::CreateUniversal(supplied->Value);
        r.Frames = buffer->GetSize();
        r.Channels = buffer->GetChannels();
        r.ContainerBits = buffer->GetSampleBitWidth();
        r.DataStep = buffer->GetDataStep();
        r.SampleRate = buffer->GetSampleRate();
        r.Available = buffer->TimeStamp()->GetAvailable();
        const auto* bytes = static_cast<const std::uint8_t*>(buffer->Read());
        r.Bytes.assign(bytes, bytes + buffer->GetByteSize());
      } else if (AOperation->IsType<TLkStopOperation>()) {
        r.Kind = TKind::Stop;
      } else if (auto* request = AOperation->AsType<TLkPumpRequestOperation>()) {
        r.Kind = TKind::PumpRequest;
        if (ClaimPump) request->Pump.store(static_cast<const void*>(this));
      } else if (auto* start = AOperation->AsType<TLkStartPumpOperation>()) {
        r.Kind = start->Pump == static_cast<const void*>(this) ? TKind::StartPump : TKind::Other;
      } else if (AOperation->IsType<TLkIgnoreStreamOperation>()) {
        r.Kind = TKind::Ignore;
      }
      std::lock_guard<std::mutex> l(FMutex);
      FReceived.push_back(r);
    }
    if (OnReceived) OnReceived(r);
  }

  mutable std::mutex FMutex;
  std::vector<TReceived> FReceived;
  TLkPinPtr<TSvLkAudioSinkPin> FInputPin;
};

// A component with a clock output, recording what its clock inputs answer.
class TClockHost : public TLockComponent {
 public:
  explicit TClockHost(TLockComponent* AOwner) : TLockComponent(AOwner) {
    FClockOutput = TLkClockSourcePin::CreateLock(
        this, LockIntf(), [this](TLkBasicPin*, const TGUID&, const TLkOperationPtr& AOperation, TLkNotifyState) {
          std::lock_guard<std::mutex> l(FMutex);
          FAnswers.push_back(AOperation);
          return TLkNotifyResult();
        });
  }
  TLkClockSourcePin* ClockOutput() const { return FClockOutput.get(); }
  std::vector<TLkOperationPtr> Answers() const {
    std::lock_guard<std::mutex> l(FMutex);
    return FAnswers;
  }
  void Clear() {
    std::lock_guard<std::mutex> l(FMutex);
    FAnswers.clear();
  }

 protected:
  void BeforeDestruction() override { FClockOutput.reset(); }

 private:
  mutable std::mutex FMutex;
  std::vector<TLkOperationPtr> FAnswers;
  TLkPinPtr<TLkClockSourcePin> FClockOutput;
};

using testsupport::THangGuard;
using testsupport::WaitUntil;

// Pauses the timer's ticks for a scope (the clocks are then driven by hand),
// and resumes them however the scope is left, so that a failed assertion
// does not leave a dead clock to the tests after it.
class TTimerTicksPause {
 public:
  TTimerTicksPause() { WvClockGen::SetTimerTicksPaused(true); }
  ~TTimerTicksPause() { WvClockGen::SetTimerTicksPaused(false); }
  TTimerTicksPause(const TTimerTicksPause&) = delete;
  TTimerTicksPause& operator=(const TTimerTicksPause&) = delete;
};

// Every test of the generator runs on the main thread with the clock unit
// initialized, and leaves no clock and no queued main-thread call behind.
class GeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMainThread();
    WvClockGen::Initialization();
    FBaselineClocks = WvClockGen::LiveClockCount();
  }
  void TearDown() override {
    ProcessMainThreadQueue();
    EXPECT_EQ(WvClockGen::LiveClockCount(), FBaselineClocks);
    WvClockGen::Finalization();
  }
  int LiveClocks() const { return WvClockGen::LiveClockCount() - FBaselineClocks; }

  int FBaselineClocks = 0;
};

// A signal generator clocked from outside (buffers only per Pump()) linked to
// one recording sink.
class PumpedGeneratorTest : public GeneratorTest {
 protected:
  void SetUp() override {
    GeneratorTest::SetUp();
    FSink.reset(TLockComponent::Create<TTestSink>(nullptr));
    FGen.reset(TLockComponent::Create<TSvSignalGen>(nullptr));
    FGen->SetClockSource(TWvClockSource::csExternal);
    ASSERT_TRUE(FGen->OutputPin()->Connect(FSink->InputPin()));
  }
  void TearDown() override {
    FGen.reset();
    FSink.reset();
    GeneratorTest::TearDown();
  }

  TComponentPtr<TTestSink> FSink;
  TComponentPtr<TSvSignalGen> FGen;
};

}  // namespace velmora::gentest
