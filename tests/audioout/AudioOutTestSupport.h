// Test set-up around the audio output: the virtual wave-out driver with
// named devices, a source component that sends audio stream operations
// straight to the output, a driver that wraps the virtual one to make a
// pause fail, and an output that lets a test dispatch as the wave thread
// does.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audioout/SvAudioOut.h"
#include "platform/runtime/MainThreadExecute.h"
#include "platform/waveout/VirtualWaveOut.h"
#include "tests/generator/GenTestSupport.h"
#include "tests/platform/waveout/WaveOutTestSupport.h"

namespace velmora::audiotest {

using namespace std::chrono_literals;
using gentest::THangGuard;
using testsupport::MakeWaveFormat;
using testsupport::WaitUntil;

// Waits like WaitUntil while running the calls queued for the main thread
// (the test thread is the main thread).
template <typename Pred>
bool WaitPumping(Pred APred, std::chrono::milliseconds ATimeout = 20s) {
  return WaitUntil(
      [&] {
        ProcessMainThreadQueue();
        return APred();
      },
      ATimeout);
}

// A driver that passes everything to a virtual driver, except that the
// pause of an opening fails with PauseFailure while it is not 0.
class TPauseFailingDriver final : public TWaveOutDriver {
 public:
  explicit TPauseFailingDriver(std::shared_ptr<TVirtualWaveOutDriver> AInner) : FInner(std::move(AInner)) {}
  std::atomic<MMRESULT> PauseFailure{0};

  std::uint32_t DeviceCount() override { return FInner->DeviceCount(); }
  MMRESULT DeviceCaps(std::uint32_t AId, WAVEOUTCAPSW& ACaps) override { return FInner->DeviceCaps(AId, ACaps); }
  MMRESULT Open(std::uint32_t AId, const TWaveOutFormat& AFormat, std::uint32_t AFlags, TWaveOutPlayed& APlayed,
                std::unique_ptr<TWaveOutDevice>& ADevice) override {
    std::unique_ptr<TWaveOutDevice> inner;
    const MMRESULT r = FInner->Open(AId, AFormat, AFlags, APlayed, inner);
    if (r == MMSYSERR_NOERROR) ADevice = std::make_unique<TDevice>(std::move(inner), PauseFailure);
    return r;
  }

 private:
  class TDevice final : public TWaveOutDevice {
   public:
    TDevice(std::unique_ptr<TWaveOutDevice> AInner, std::atomic<MMRESULT>& AFailure)
        : FInner(std::move(AInner)), FFailure(AFailure) {}
    void Write(WAVEHDR* AHeader) override { FInner->Write(AHeader); }
    MMRESULT Pause() override {
      if (MMRESULT f = FFailure.load()) return f;
      return FInner->Pause();
    }
    MMRESULT Restart() override { return FInner->Restart(); }
    MMRESULT Reset() override { return FInner->Reset(); }
    void Close() override { FInner->Close(); }

   private:
    std::unique_ptr<TWaveOutDevice> FInner;
    std::atomic<MMRESULT>& FFailure;
  };
  std::shared_ptr<TVirtualWaveOutDriver> FInner;
};

// The output with its wave-thread dispatch reachable from a test.
class TTestAudioOut : public TSvAudioOut {
 public:
  using TSvAudioOut::TSvAudioOut;
  bool DispatchAsWaveThread(const TLkOperationPtr& AOperation) { return IntDispatch(AOperation, true); }
};

// A component with an audio output pin that sends what the test tells it.
class TTestSource : public TLockComponent {
 public:
  explicit TTestSource(TLockComponent* AOwner) : TLockComponent(AOwner) {
    FOutputPin = TSvLkAudioSourcePin::CreateLock(
        this, LockIntf(), nullptr,
        [](TLkBasicPin*, const TGUID&, const TLkOperationPtr&, TLkNotifyState) { return TLkNotifyResult(); });
  }
  TSvLkAudioSourcePin* OutputPin() const { return FOutputPin.get(); }

  void Send(const TLkOperationPtr& AOperation) { FOutputPin->Notify(AOperation); }
  void StartWave(const TSvWaveFormatExtensible& AFormat) { Send(TLkStartWaveOperation::Create(&AFormat, false)); }
  void Stop() { Send(TLkStopOperation::Create()); }

  // A buffer of AFrames frames in AFormat whose bytes count on from the last
  // one sent, so every played byte shows where it came from; it is sent and
  // its bytes are appended to Sent.
  IntfPtr<TSvAudioBuffer> SendBuffer(const TSvWaveFormatExtensible& AFormat, std::uint32_t AFrames = 1024) {
    auto buffer = TSvAudioBuffer::CreateWaveFormat(&AFormat, static_cast<std::int32_t>(AFrames));
    auto* bytes = static_cast<std::uint8_t*>(buffer->Write());
    for (std::uint32_t i = 0; i < buffer->GetByteSize(); ++i) bytes[i] = static_cast<std::uint8_t>(FNext++ * 13 + 1);
    {
      std::lock_guard<std::mutex> l(FMutex);
      Sent.insert(Sent.end(), bytes, bytes + buffer->GetByteSize());
    }
    FOutputPin->SubmitBuffer(buffer);
    return buffer;
  }
  std::vector<std::uint8_t> SentBytes() {
    std::lock_guard<std::mutex> l(FMutex);
    return Sent;
  }
  void ClearSent() {
    std::lock_guard<std::mutex> l(FMutex);
    Sent.clear();
  }

 protected:
  void BeforeDestruction() override { FOutputPin.reset(); }

 private:
  std::mutex FMutex;
  std::vector<std::uint8_t> Sent;
  std::uint32_t FNext = 0;
  TLkPinPtr<TSvLkAudioSourcePin> FOutputPin;
};

// One reported error or warning.
struct TReport {
  std::string Text;
  std::int32_t Code;
  std::thread::id Thread;
};

// The main thread, the unit table's clock, and a virtual driver with three
// devices ("Speakers", "Headphones", "Line Out"). Every test leaves no open
// device and no queued main-thread call behind.
class AudioOutTest : public gentest::GeneratorTest {
 protected:
  void SetUp() override {
    GeneratorTest::SetUp();
    Driver = std::make_shared<TVirtualWaveOutDriver>();
    AddDevices();
    ASSERT_TRUE(WaveOutSetDriver(InstalledDriver()));
  }
  void TearDown() override {
    FOut.reset();
    FSource.reset();
    ProcessMainThreadQueue();
    EXPECT_EQ(Driver->OpenCount(), 0u);
    WaveOutSetDriver(nullptr);
    GeneratorTest::TearDown();
  }

  virtual void AddDevices() {
    Driver->AddDevice("Speakers", TVirtualPace::AsFastAsPossible);
    Driver->AddDevice("Headphones", TVirtualPace::AsFastAsPossible);
    Driver->AddDevice("Line Out", TVirtualPace::AsFastAsPossible);
  }
  virtual std::shared_ptr<TWaveOutDriver> InstalledDriver() { return Driver; }

  // An enabled output fed by a test source, reporting into Errors and
  // Warnings (errors handled when HandleErrors is set).
  void MakeOutput() {
    FOut.reset(TLockComponent::Create<TTestAudioOut>(nullptr));
    FOutObject = FOut.get();
    FSource.reset(TLockComponent::Create<TTestSource>(nullptr));
    ASSERT_TRUE(FSource->OutputPin()->Connect(FOut->InputPin()));
    FOut->SetOnError([this](TLockComponent* ASender, const std::string& AText, std::int32_t ACode, bool& AHandled) {
      EXPECT_EQ(ASender, FOutObject);
      std::lock_guard<std::mutex> l(FReportMutex);
      Errors.push_back({AText, ACode, std::this_thread::get_id()});
      AHandled = HandleErrors;
    });
    FOut->SetOnWarning([this](TLockComponent* ASender, const std::string& AText, std::int32_t ACode) {
      EXPECT_EQ(ASender, FOutObject);
      std::lock_guard<std::mutex> l(FReportMutex);
      Warnings.push_back({AText, ACode, std::this_thread::get_id()});
    });
  }

  std::vector<TReport> ErrorsSeen() {
    std::lock_guard<std::mutex> l(FReportMutex);
    return Errors;
  }
  std::vector<TReport> WarningsSeen() {
    std::lock_guard<std::mutex> l(FReportMutex);
    return Warnings;
  }

  // The last opening of the driver (with its bytes).
  TVirtualPlayback LastPlayback(bool ASamples = true) {
    EXPECT_GT(Driver->PlaybackCount(), 0u);
    return Driver->Playback(Driver->PlaybackCount() - 1, ASamples);
  }

  std::shared_ptr<TVirtualWaveOutDriver> Driver;
  TComponentPtr<TTestAudioOut> FOut;
  TComponentPtr<TTestSource> FSource;
  std::atomic<bool> HandleErrors{true};
  // The output as its events see it, also while it is being destroyed.
  TLockComponent* FOutObject = nullptr;

 private:
  std::mutex FReportMutex;
  std::vector<TReport> Errors;
  std::vector<TReport> Warnings;
};

}  // namespace velmora::audiotest
