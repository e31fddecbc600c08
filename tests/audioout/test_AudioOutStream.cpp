// Generator into output in real time, the way the program runs them: the
// generator paces itself with its clock, the output plays on a virtual
// device that plays in real time. What is asserted is what the design
// guarantees: playback starts with the buffer that passes the prefill, every
// generated sample is played once, in order, and the device never runs dry.
#include <gtest/gtest.h>

#include <thread>

#include "tests/audioout/AudioOutTestSupport.h"

namespace velmora {
namespace {

using namespace audiotest;
using gentest::TKind;
using gentest::TReceived;
using gentest::TTestSink;

class AudioOutStreamTest : public AudioOutTest {
 protected:
  void AddDevices() override {
    Driver->AddDevice("Speakers", TVirtualPace::RealTime);
    Driver->AddDevice("Headphones", TVirtualPace::RealTime);
    Driver->AddDevice("Line Out", TVirtualPace::RealTime);
    Driver->AddDevice("Fast", TVirtualPace::AsFastAsPossible);
  }

  // The output, then a recording sink, behind one signal generator: the sink
  // sees each buffer right after the output has taken it.
  void MakeChain() {
    MakeOutput();
    FSource->OutputPin()->Disconnect();
    FGen.reset(TLockComponent::Create<TSvSignalGen>(nullptr));
    FGen->SetName("SvSignalGen1");
    FGen->SetFrequency(1000);
    FGen->SetAmplitude(8000);
    FRecorder.reset(TLockComponent::Create<TTestSink>(nullptr));
    ASSERT_TRUE(FGen->OutputPin()->Connect(FOut->InputPin()));
    ASSERT_TRUE(FGen->OutputPin()->Connect(FRecorder->InputPin()));
    // For every buffer: how many openings there were and whether the last
    // one had been restarted when the output had taken the buffer.
    FRecorder->OnReceived = [this](const TReceived& AReceived) {
      if (AReceived.Kind != TKind::Buffer) return;
      const auto count = Driver->PlaybackCount();
      std::lock_guard<std::mutex> l(FMutex);
      FRestartedAt.push_back(count > 0 && Driver->Playback(count - 1, false).Restarts > 0);
    };
  }

  void TearDown() override {
    FGen.reset();
    FRecorder.reset();
    AudioOutTest::TearDown();
  }

  void ClearRecord() {
    FRecorder->Clear();
    std::lock_guard<std::mutex> l(FMutex);
    FRestartedAt.clear();
  }

  // The bytes of every buffer generated since the last ClearRecord.
  std::vector<std::uint8_t> Generated() {
    std::vector<std::uint8_t> all;
    for (const auto& b : FRecorder->Buffers()) all.insert(all.end(), b.Bytes.begin(), b.Bytes.end());
    return all;
  }

  // 1-based number of the buffer with which playback started; 0 when none.
  int StartingBuffer() {
    std::lock_guard<std::mutex> l(FMutex);
    for (std::size_t i = 0; i < FRestartedAt.size(); ++i)
      if (FRestartedAt[i]) return static_cast<int>(i) + 1;
    return 0;
  }

  // Waits until everything queued has been played (a stop plays it).
  void WaitPlayedOut() {
    ASSERT_TRUE(WaitPumping([&] { return FOut->QueuedOperations() == 0 && FOut->BuffersAtDevice() == 0; }));
  }

  void Play(std::chrono::milliseconds AFor) { std::this_thread::sleep_for(AFor); }

  // The longest time between two buffers the generator made since the last
  // ClearRecord: what a device underrun is to be compared with.
  double LongestGenerationGapMs() {
    double gap = 0;
    const auto buffers = FRecorder->Buffers();
    for (std::size_t i = 1; i < buffers.size(); ++i)
      gap = std::max(gap, std::chrono::duration<double, std::milli>(buffers[i].When - buffers[i - 1].When).count());
    return gap;
  }

  TComponentPtr<TSvSignalGen> FGen;
  TComponentPtr<TTestSink> FRecorder;
  std::mutex FMutex;
  std::vector<bool> FRestartedAt;
};

TEST_F(AudioOutStreamTest, EveryRatePlaysUnbrokenAfterItsPrefillAndEachNewStreamReopens) {
  THangGuard guard("real-time stream", 120s);
  MakeChain();
  struct TCase {
    std::uint32_t Rate;
    std::uint32_t Bits;
    int StartingBuffer;
  };
  const TCase cases[] = {{44100, 16, 14}, {48000, 24, 15}, {96000, 32, 31}, {192000, 16, 61}};
  std::size_t opening = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Rate << " Hz, " << c.Bits << " bits");
    ClearRecord();
    FGen->AudioFormat()->SetSampleRate(c.Rate);
    FGen->AudioFormat()->SetBits(c.Bits);
    FGen->SetEnabled(true);
    // A new stream after a stop: a new opening with the stream's format.
    ASSERT_EQ(Driver->PlaybackCount(), opening + 1);
    Play(1500ms);
    FGen->SetEnabled(false);
    // The stop plays what is queued.
    WaitPlayedOut();

    const auto p = Driver->Playback(opening);
    EXPECT_EQ(p.Format.Rate, c.Rate);
    EXPECT_EQ(p.Format.ContainerBits, c.Bits);
    EXPECT_EQ(p.Format.Channels, 2u);
    EXPECT_EQ(StartingBuffer(), c.StartingBuffer);
    EXPECT_EQ(p.Restarts, 1u);
    const auto generated = Generated();
    EXPECT_GE(generated.size(), std::size_t{1024} * p.Format.BlockAlign * c.StartingBuffer);
    EXPECT_TRUE(p.Played == generated) << "played " << p.Played.size() << " bytes of " << generated.size();
    EXPECT_EQ(p.Underruns, 0u) << "dry for " << p.UnderrunTime.count() / 1000000.0
                               << " ms; longest time between two generated buffers " << LongestGenerationGapMs()
                               << " ms";
    EXPECT_EQ(p.HeadersPlayed, p.HeadersWritten);
    ++opening;
  }
  EXPECT_EQ(ErrorsSeen().size(), 0u);
}

TEST_F(AudioOutStreamTest, TheDeviceChangesTheWayTheWindowChangesIt) {
  THangGuard guard("device change", 120s);
  MakeChain();
  FOut->Device()->SetDeviceName("Speakers");
  FGen->AudioFormat()->SetSampleRate(48000);
  FGen->SetEnabled(true);
  Play(800ms);

  // Running: stop the generator, disable, close, rename, enable, restart.
  // The first stream ends with the stop: a buffer made before it belongs
  // to the first stream, not to the second.
  FGen->SetEnabled(false);
  const auto firstStream = Generated();
  ClearRecord();
  FOut->SetEnabled(false);
  FOut->Close();
  FOut->Device()->SetDeviceName("Headphones");
  FOut->SetEnabled(true);
  FGen->SetEnabled(true);
  Play(1200ms);
  FGen->SetEnabled(false);
  WaitPlayedOut();

  ASSERT_EQ(Driver->PlaybackCount(), 2u);
  const auto speakers = Driver->Playback(0);
  const auto headphones = Driver->Playback(1);
  EXPECT_EQ(speakers.Device, 0u);
  EXPECT_TRUE(speakers.Closed);
  // The close dropped what was still queued: what played is where the
  // stream began, unbroken.
  ASSERT_LE(speakers.Played.size(), firstStream.size());
  EXPECT_TRUE(std::equal(speakers.Played.begin(), speakers.Played.end(), firstStream.begin()));
  EXPECT_EQ(headphones.Device, 1u);
  EXPECT_EQ(headphones.Format.Rate, 48000u);
  EXPECT_TRUE(headphones.Played == Generated()) << headphones.Played.size() << " of " << Generated().size();
  EXPECT_EQ(headphones.Underruns, 0u) << "dry for " << headphones.UnderrunTime.count() / 1000000.0 << " ms";
  EXPECT_EQ(StartingBuffer(), 15);

  // Stopped: only close and rename; the next start opens the new device
  // with the new stream's format.
  ClearRecord();
  FOut->Close();
  FOut->Device()->SetDeviceName("Line Out");
  FGen->AudioFormat()->SetSampleRate(96000);
  FGen->SetEnabled(true);
  Play(800ms);
  FGen->SetEnabled(false);
  WaitPlayedOut();
  ASSERT_EQ(Driver->PlaybackCount(), 3u);
  const auto lineOut = Driver->Playback(2);
  EXPECT_EQ(lineOut.Device, 2u);
  EXPECT_EQ(lineOut.Format.Rate, 96000u);
  EXPECT_TRUE(lineOut.Played == Generated());
  EXPECT_EQ(lineOut.Underruns, 0u) << "dry for " << lineOut.UnderrunTime.count() / 1000000.0 << " ms";
  EXPECT_EQ(ErrorsSeen().size(), 0u);
}

TEST_F(AudioOutStreamTest, ManyOpenPlayCloseCyclesUnderLoadEndCleanly) {
  THangGuard guard("open/close cycles", 120s);
  MakeChain();
  FGen->OutputPin()->Disconnect(FRecorder->InputPin());
  FOut->Device()->SetDeviceName("Fast");
  FGen->SetClockSource(TWvClockSource::csExternal);
  // Buffers come from another thread all the time, as fast as it can make
  // them, whatever state the output is in.
  std::atomic<bool> pumping{true};
  std::thread pump([&] {
    while (pumping) {
      FGen->Pump();
      std::this_thread::yield();
    }
  });
  constexpr int kCycles = 40;
  for (int i = 0; i < kCycles; ++i) {
    SCOPED_TRACE(i);
    FGen->SetEnabled(true);
    ASSERT_TRUE(FOut->IsOpen());
    std::this_thread::sleep_for(std::chrono::milliseconds(2 + i % 5));
    if (i % 2 == 0) {
      // The window's device change while running.
      FGen->SetEnabled(false);
      FOut->SetEnabled(false);
      FOut->Close();
      FOut->SetEnabled(true);
      FOut->Close();
    } else {
      // A stream that stops, then a close while buffers still arrive.
      FGen->SetEnabled(false);
      FOut->Close();
    }
    EXPECT_FALSE(FOut->IsOpen());
    EXPECT_EQ(FOut->BuffersAtDevice(), 0u);
    EXPECT_EQ(Driver->OpenCount(), 0u);
    ProcessMainThreadQueue();
  }
  pumping = false;
  pump.join();
  // Every opening was closed; every header given to a device came back.
  for (std::size_t i = 0; i < Driver->PlaybackCount(); ++i) {
    const auto p = Driver->Playback(i, false);
    EXPECT_TRUE(p.Closed) << i;
  }
  EXPECT_GE(Driver->PlaybackCount(), static_cast<std::size_t>(kCycles));
  EXPECT_EQ(ErrorsSeen().size(), 0u);
}

}  // namespace
}  // namespace velmora
