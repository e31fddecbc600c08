// The wave-out output on the virtual driver: prefill, the stream's
// operations, device selection, device faults and their reports, closing,
// completions, flush and master pumping.
#include "audioout/SvAudioOut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "generator/SvSignalGen.h"
#include "tests/audioout/AudioOutTestSupport.h"

namespace velmora {
namespace {

using namespace audiotest;

const TSvWaveFormatExtensible kStereo16 = MakeWaveFormat(44100, 2, 16);

class SvAudioOutTest : public AudioOutTest {};

// ---- prefill ------------------------------------------------------------------------

TEST_F(SvAudioOutTest, PlaybackStartsWithTheBufferThatPassesThePrefill) {
  struct TCase {
    std::uint32_t Rate;
    std::uint32_t Prefill;
    int StartingBuffer;
  };
  // 1024 frames count 23, 21, 10 and 5 ms; a sum equal to the prefill does
  // not start playback.
  const TCase cases[] = {{44100, 300, 14}, {48000, 300, 15}, {96000, 300, 31},
                         {192000, 300, 61}, {44100, 0, 1},   {44100, 23, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Rate << " Hz, prefill " << c.Prefill);
    MakeOutput();
    FOut->SetPrefillInterval(c.Prefill);
    const auto format = MakeWaveFormat(c.Rate, 2, 16);
    FSource->StartWave(format);
    ASSERT_TRUE(FOut->IsOpen());
    ASSERT_TRUE(FOut->IsPaused());
    for (int n = 1; n <= c.StartingBuffer + 2; ++n) {
      FSource->SendBuffer(format);
      const bool started = LastPlayback(false).Restarts == 1;
      ASSERT_EQ(started, n >= c.StartingBuffer) << "buffer " << n;
    }
    EXPECT_TRUE(FOut->IsStartResumed());
    EXPECT_FALSE(FOut->IsPaused());
    // Nothing played before the restart: everything sent plays, in order.
    FSource->Stop();
    ASSERT_TRUE(WaitUntil([&] { return FOut->BuffersAtDevice() == 0; }));
    EXPECT_EQ(LastPlayback().Played, FSource->SentBytes());
    FOut.reset();
    EXPECT_EQ(ErrorsSeen().size(), 0u);
  }
}

TEST_F(SvAudioOutTest, BuffersWithoutARateAddNothingToThePrefill) {
  MakeOutput();
  FSource->StartWave(kStereo16);
  auto silent = MakeWaveFormat(44100, 2, 16);
  silent.Format.nSamplesPerSec = 0;
  for (int i = 0; i < 20; ++i) FSource->SendBuffer(silent);
  EXPECT_EQ(FOut->StartInterval(), 0);
  for (int i = 0; i < 13; ++i) FSource->SendBuffer(kStereo16);
  EXPECT_EQ(LastPlayback(false).Restarts, 0u);
  FSource->SendBuffer(kStereo16);
  EXPECT_EQ(LastPlayback(false).Restarts, 1u);
}

TEST_F(SvAudioOutTest, AStopDuringThePrefillPlaysWhatWasWritten) {
  MakeOutput();
  FSource->StartWave(kStereo16);
  for (int i = 0; i < 5; ++i) FSource->SendBuffer(kStereo16);
  EXPECT_EQ(LastPlayback(false).Restarts, 0u);
  FSource->Stop();
  EXPECT_TRUE(FOut->IsStopped());
  ASSERT_TRUE(WaitUntil([&] { return FOut->BuffersAtDevice() == 0; }));
  EXPECT_EQ(LastPlayback().Played, FSource->SentBytes());
  EXPECT_TRUE(FOut->IsOpen());
}

// ---- start-wave, stop, enabling -------------------------------------------------------

TEST_F(SvAudioOutTest, AStartWaveReopensOnlyAfterAStop) {
  MakeOutput();
  FSource->StartWave(kStereo16);
  ASSERT_EQ(Driver->PlaybackCount(), 1u);
  // The stream has not stopped: the device keeps its format.
  FSource->StartWave(MakeWaveFormat(48000, 1, 24));
  EXPECT_EQ(Driver->PlaybackCount(), 1u);
  EXPECT_TRUE(FOut->IsOpen());
  FSource->Stop();
  const auto format = MakeWaveFormat(96000, 1, 24);
  FSource->StartWave(format);
  ASSERT_EQ(Driver->PlaybackCount(), 2u);
  EXPECT_TRUE(Driver->Playback(0).Closed);
  const auto second = Driver->Playback(1);
  EXPECT_EQ(second.Format.Rate, 96000u);
  EXPECT_EQ(second.Format.Channels, 1u);
  EXPECT_EQ(second.Format.ContainerBits, 24u);
  EXPECT_TRUE(FOut->IsPaused());
  EXPECT_FALSE(FOut->IsStopped());
}

TEST_F(SvAudioOutTest, AStartWaveThatTheWaveThreadMeetsAfterAStopIsAppliedOnTheMainThread) {
  MakeOutput();
  FSource->StartWave(kStereo16);
  FSource->Stop();
  const auto format = MakeWaveFormat(48000, 2, 16);
  bool result = true;
  std::thread wave([&] { result = FOut->DispatchAsWaveThread(TLkStartWaveOperation::Create(&format, false)); });
  wave.join();
  EXPECT_FALSE(result);
  // Put back, not applied yet.
  EXPECT_EQ(FOut->QueuedOperations(), 1);
  EXPECT_EQ(Driver->PlaybackCount(), 1u);
  ProcessMainThreadQueue();
  EXPECT_EQ(FOut->QueuedOperations(), 0);
  ASSERT_EQ(Driver->PlaybackCount(), 2u);
  EXPECT_EQ(LastPlayback(false).Format.Rate, 48000u);
}

// While a thread closes the output it holds the stop section, and a drain
// on another thread goes on without the lock: it dispatches nothing, so
// nothing is opened or written beside the close. The next drain applies
// what waited, in order.
TEST_F(SvAudioOutTest, NothingIsDispatchedBesideAClose) {
  MakeOutput();
  {
    auto closing = FOut->StopLock();
    std::thread([&] {
      FSource->StartWave(kStereo16);
      FSource->SendBuffer(kStereo16);
    }).join();
    EXPECT_EQ(Driver->PlaybackCount(), 0u);
    EXPECT_EQ(FOut->QueuedOperations(), 2);
  }
  FSource->SendBuffer(kStereo16);
  ASSERT_EQ(Driver->PlaybackCount(), 1u);
  EXPECT_EQ(LastPlayback(false).HeadersWritten, 2u);
  EXPECT_EQ(FOut->QueuedOperations(), 0);
}

TEST_F(SvAudioOutTest, WhileDisabledOnlyTheFormatIsKeptAndEnablingOpensWithIt) {
  MakeOutput();
  FOut->SetEnabled(false);
  FSource->StartWave(kStereo16);
  EXPECT_FALSE(FOut->IsOpen());
  ASSERT_TRUE(FOut->StoredWaveFormat().has_value());
  FSource->SendBuffer(kStereo16);
  FSource->Stop();
  EXPECT_FALSE(FOut->StoredWaveFormat().has_value());
  // Enabling without a format only pauses (there is no device to pause).
  FOut->SetEnabled(true);
  EXPECT_FALSE(FOut->IsOpen());
  EXPECT_TRUE(FOut->IsPaused());
  // A stop reaching the output now has no device to restart: no error.
  FSource->Stop();
  EXPECT_EQ(ErrorsSeen().size(), 0u);

  FOut->SetEnabled(false);
  FSource->StartWave(kStereo16);
  FOut->SetEnabled(true);
  ASSERT_TRUE(FOut->IsOpen());
  EXPECT_TRUE(FOut->IsPaused());
  EXPECT_EQ(LastPlayback(false).Format.Rate, 44100u);
  // A new prefill: the start-wave that follows is dropped, buffers prefill.
  FSource->ClearSent();
  FSource->StartWave(kStereo16);
  EXPECT_EQ(Driver->PlaybackCount(), 1u);
  for (int i = 0; i < 14; ++i) FSource->SendBuffer(kStereo16);
  EXPECT_EQ(LastPlayback(false).Restarts, 1u);
  FSource->Stop();
  ASSERT_TRUE(WaitUntil([&] { return FOut->BuffersAtDevice() == 0; }));
  EXPECT_EQ(LastPlayback().Played, FSource->SentBytes());
}

// ---- device selection ---------------------------------------------------------------

TEST_F(SvAudioOutTest, DeviceNamesSelectTheDeviceId) {
  MakeOutput();
  auto* device = FOut->Device();
  struct TCase {
    const char* Name;
    std::vector<const char*> Alternatives;
    std::int32_t Id;
  };
  const TCase cases[] = {
      {"Default", {}, -1},
      {"DEFAULT", {}, -1},
      {"default", {}, -1},
      {"Headphones", {}, 1},
      {"headphones", {}, -1},  // names match exactly
      {"Gone", {"Also gone", "Default"}, -1},
      {"Gone", {"Also gone", "Line Out"}, 2},
      {"Gone", {"dEfAuLt", "Line Out"}, -1},
      {"Gone", {}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    device->SetDeviceName(c.Name);
    device->AlternativeDevices()->Clear();
    for (const char* a : c.Alternatives) device->AlternativeDevices()->Add()->SetDeviceName(a);
    EXPECT_EQ(device->GetDeviceID(), c.Id);
  }
  EXPECT_EQ(WarningsSeen().size(), 0u);
}

TEST_F(SvAudioOutTest, OpeningUsesTheDeviceIdAndItsFlags) {
  MakeOutput();
  FSource->StartWave(kStereo16);
  auto p = LastPlayback(false);
  EXPECT_EQ(p.RequestedId, WAVE_MAPPER);
  EXPECT_EQ(p.OpenFlags, 0x30002u);
  FOut->Close();
  FOut->Device()->SetDeviceName("Line Out");
  FSource->Stop();
  FSource->StartWave(kStereo16);
  p = LastPlayback(false);
  EXPECT_EQ(p.RequestedId, 2u);
  EXPECT_EQ(p.Device, 2u);
  EXPECT_EQ(p.OpenFlags, 0x30006u);
}

TEST_F(SvAudioOutTest, TheDeviceListHoldsEveryNameAndStopsAtAFailedQuery) {
  MakeOutput();
  std::vector<std::string> names{"kept"};
  FOut->Device()->GetDeviceList(names);
  EXPECT_EQ(names, (std::vector<std::string>{"kept", "Speakers", "Headphones", "Line Out"}));
  EXPECT_EQ(WarningsSeen().size(), 0u);

  Driver->FailCaps(1, MMSYSERR_NODRIVER);
  names.clear();
  FOut->Device()->GetDeviceList(names);
  EXPECT_EQ(names, (std::vector<std::string>{"Speakers"}));
  // A name behind the failing device: device 0 is used.
  FOut->Device()->SetDeviceName("Line Out");
  EXPECT_EQ(FOut->Device()->GetDeviceID(), 0);
  const auto warnings = WarningsSeen();
  ASSERT_EQ(warnings.size(), 2u);
  for (const auto& w : warnings) {
    EXPECT_EQ(w.Text, "Can't get device capabilities.");
    EXPECT_EQ(w.Code, static_cast<std::int32_t>(MMSYSERR_NODRIVER));
  }
  // A warning never raises, handled or not.
  FOut->SetOnWarning({});
  EXPECT_NO_THROW(FOut->Device()->GetDeviceID());
}

TEST_F(SvAudioOutTest, ANewAlternativeIsNamedAfterTheLeastUsedDevice) {
  MakeOutput();
  auto* items = FOut->Device()->AlternativeDevices();
  EXPECT_EQ(items->Add()->DeviceName(), "Speakers");
  EXPECT_EQ(items->Add()->DeviceName(), "Headphones");
  EXPECT_EQ(items->Add()->DeviceName(), "Line Out");
  EXPECT_EQ(items->Add()->DeviceName(), "Speakers");
  items->Items(0)->SetDeviceName("Line Out");
  EXPECT_EQ(items->Add()->DeviceName(), "Speakers");
}

class SvAudioOutNoDeviceTest : public AudioOutTest {
 protected:
  void AddDevices() override {}
};

TEST_F(SvAudioOutNoDeviceTest, WithoutDevicesTheListIsEmptyAndEveryNameIsTheDefault) {
  MakeOutput();
  std::vector<std::string> names;
  FOut->Device()->GetDeviceList(names);
  EXPECT_TRUE(names.empty());
  FOut->Device()->SetDeviceName("Speakers");
  EXPECT_EQ(FOut->Device()->GetDeviceID(), -1);
  EXPECT_EQ(FOut->Device()->AlternativeDevices()->Add()->DeviceName(), "Default");
}

// ---- device faults ------------------------------------------------------------------------

// Each fault with its text, and how the test brings it about and ends it.
struct TFault {
  const char* Name;
  const char* Text;
  MMRESULT Code;
  const char* Message;
};

class SvAudioOutFaultTest : public AudioOutTest, public testing::WithParamInterface<TFault> {
 protected:
  std::shared_ptr<TWaveOutDriver> InstalledDriver() override {
    Pausing = std::make_shared<TPauseFailingDriver>(Driver);
    return Pausing;
  }

  void Inject(MMRESULT ACode) {
    const std::string name = GetParam().Name;
    if (name == "open") Driver->FailOpen(ACode);
    if (name == "pause") Pausing->PauseFailure = ACode;
    if (name == "restart") Driver->FailRestart(ACode);
    if (name == "reset") Driver->FailReset(ACode);
  }

  // Runs the step that meets the fault: opening (start-wave), the restart
  // that ends the prefill, or the reset of a close.
  void MeetFault() {
    const std::string name = GetParam().Name;
    if (name == "open" || name == "pause") {
      FSource->StartWave(kStereo16);
    } else if (name == "restart") {
      FSource->Send(TLkWvResumeOperation::Create());
    } else {
      FOut->Close();
    }
  }

  void Prepare() {
    const std::string name = GetParam().Name;
    if (name == "restart" || name == "reset") FSource->StartWave(kStereo16);
    if (name == "reset")
      for (int i = 0; i < 14; ++i) FSource->SendBuffer(kStereo16);
  }

  // After the fault is gone the output opens and plays again.
  void PlaysAgain() {
    Inject(0);
    FSource->Stop();
    FOut->Close();
    FSource->ClearSent();
    const auto before = Driver->PlaybackCount();
    FSource->StartWave(kStereo16);
    ASSERT_TRUE(FOut->IsOpen());
    ASSERT_EQ(Driver->PlaybackCount(), before + 1);
    for (int i = 0; i < 16; ++i) FSource->SendBuffer(kStereo16);
    FSource->Stop();
    ASSERT_TRUE(WaitUntil([&] { return FOut->BuffersAtDevice() == 0; }));
    EXPECT_EQ(LastPlayback().Played, FSource->SentBytes());
  }

  std::shared_ptr<TPauseFailingDriver> Pausing;
};

TEST_P(SvAudioOutFaultTest, IsReportedThroughOnErrorWithItsTextAndCode) {
  THangGuard guard("device fault");
  MakeOutput();
  Prepare();
  Inject(GetParam().Code);
  ASSERT_NO_THROW(MeetFault());
  const auto errors = ErrorsSeen();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Text, GetParam().Text);
  EXPECT_EQ(errors[0].Code, static_cast<std::int32_t>(GetParam().Code));
  EXPECT_EQ(errors[0].Thread, std::this_thread::get_id());
  PlaysAgain();
}

TEST_P(SvAudioOutFaultTest, RaisesEWvExceptionWhenNotHandled) {
  THangGuard guard("device fault");
  MakeOutput();
  HandleErrors = false;
  Prepare();
  Inject(GetParam().Code);
  try {
    MeetFault();
    ADD_FAILURE() << "nothing raised";
  } catch (const EWvException& e) {
    EXPECT_EQ(e.Message(), GetParam().Message);
  }
  // And once more without any handler.
  FOut->SetOnError({});
  HandleErrors = true;
  PlaysAgain();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SvAudioOutFaultTest,
    testing::Values(TFault{"open", "Can't open audio device.", WAVERR_BADFORMAT, "Can't open audio device. - 32 - 20"},
                    TFault{"open", "Can't open audio device.", MMSYSERR_ALLOCATED, "Can't open audio device. - 4 - 4"},
                    TFault{"pause", "Can't pause audio device.", MMSYSERR_ERROR, "Can't pause audio device. - 1 - 1"},
                    TFault{"restart", "Can't restart audio device.", MMSYSERR_NODRIVER,
                           "Can't restart audio device. - 6 - 6"},
                    TFault{"reset", "Can't restart audio device.", 1000, "Can't restart audio device. - 1000 - 3E8"}),
    [](const testing::TestParamInfo<TFault>& AInfo) {
      return std::string(AInfo.param.Name) + std::to_string(AInfo.param.Code);
    });

TEST_F(SvAudioOutTest, AFailedResetStillClosesTheDeviceAfterItPlayedOut) {
  MakeOutput();
  FSource->StartWave(kStereo16);
  for (int i = 0; i < 20; ++i) FSource->SendBuffer(kStereo16);
  ASSERT_TRUE(WaitUntil([&] { return FOut->QueuedOperations() == 0; }));
  Driver->FailReset(MMSYSERR_ERROR);
  FOut->Close();
  Driver->FailReset(0);
  EXPECT_FALSE(FOut->IsOpen());
  EXPECT_EQ(FOut->BuffersAtDevice(), 0u);
  EXPECT_EQ(Driver->OpenCount(), 0u);
  const auto p = LastPlayback();
  EXPECT_TRUE(p.Closed);
  EXPECT_EQ(p.Played, FSource->SentBytes());
}

// A device that refuses its reset still has its opening ended, however the
// opening ends and whether or not the device can be restarted to play out
// what it holds: nothing stays open (a later opening of a device that takes
// one opening at a time works), the reset's failure is reported once, and
// the output plays again once the device behaves.
TEST_F(SvAudioOutTest, AnOpeningWhoseDeviceCannotBeResetIsEndedAllTheSame) {
  THangGuard guard("ending an opening that cannot be reset");
  enum class TEnd { Close, Destruction, NewOpening };
  struct TCase {
    const char* Name;
    TEnd End;
    bool RestartFails;
    bool PlaysOut;  // what the device held is played before it closes
  };
  // A new opening replaces the stream, as a reset would: the old one is not
  // played out.
  const TCase cases[] = {
      {"close, restart fails", TEnd::Close, true, false},
      {"close, restart works", TEnd::Close, false, true},
      {"destruction, restart fails", TEnd::Destruction, true, false},
      {"destruction, restart works", TEnd::Destruction, false, true},
      {"new opening, restart fails", TEnd::NewOpening, true, false},
      {"new opening, restart works", TEnd::NewOpening, false, false},
  };
  const std::uint32_t id = Driver->AddDevice("Real time", TVirtualPace::RealTime);
  Driver->SetExclusive(id);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    MakeOutput();
    FOut->Device()->SetDeviceName("Real time");
    FSource->StartWave(kStereo16);
    // 116 ms of audio, held by the device paused in the prefill.
    for (int i = 0; i < 5; ++i) FSource->SendBuffer(kStereo16);
    const std::size_t opening = Driver->PlaybackCount() - 1;
    const std::size_t errorsBefore = ErrorsSeen().size();
    Driver->FailReset(1000);
    Driver->FailRestart(c.RestartFails ? MMSYSERR_ERROR : 0);
    switch (c.End) {
      case TEnd::Close: FOut->Close(); break;
      case TEnd::Destruction: FOut.reset(); break;
      case TEnd::NewOpening:
        FOut->SetEnabled(false);
        FOut->SetEnabled(true);
        break;
    }

    // The device still refuses both.
    const auto p = Driver->Playback(opening);
    EXPECT_TRUE(p.Closed);
    if (c.PlaysOut) {
      EXPECT_EQ(p.Played, FSource->SentBytes());
    } else {
      EXPECT_EQ(p.PlayedBytes, 0u);
    }
    // The reset's failure, once (a destruction ends the stream first, whose
    // restart is reported on its own when it fails).
    const auto errors = ErrorsSeen();
    const auto resetReports = std::count_if(errors.begin() + static_cast<std::ptrdiff_t>(errorsBefore),
                                            errors.end(), [](const TReport& e) {
                                              return e.Text == "Can't restart audio device." && e.Code == 1000;
                                            });
    EXPECT_EQ(resetReports, 1);
    if (c.End != TEnd::Destruction) {
      EXPECT_EQ(errors.size(), errorsBefore + 1);
    }
    Driver->FailReset(0);
    Driver->FailRestart(0);

    if (c.End == TEnd::Destruction) {
      EXPECT_EQ(Driver->OpenCount(), 0u);
      EXPECT_TRUE(WaveOutSetDriver(nullptr)) << "the driver can be replaced";
      ASSERT_TRUE(WaveOutSetDriver(Driver));
      continue;
    }
    EXPECT_EQ(FOut->BuffersAtDevice(), 0u);
    if (c.End == TEnd::Close) {
      EXPECT_FALSE(FOut->IsOpen());
      EXPECT_EQ(Driver->OpenCount(), 0u);
      FSource->Stop();
      FSource->StartWave(kStereo16);
    }
    ASSERT_TRUE(FOut->IsOpen());
    ASSERT_EQ(Driver->OpenCount(), 1u);
    ASSERT_EQ(Driver->PlaybackCount(), opening + 2);
    FSource->ClearSent();
    for (int i = 0; i < 16; ++i) FSource->SendBuffer(kStereo16);
    FSource->Stop();
    ASSERT_TRUE(WaitUntil([&] { return FOut->BuffersAtDevice() == 0; }));
    EXPECT_EQ(LastPlayback().Played, FSource->SentBytes());
    EXPECT_EQ(ErrorsSeen().size(), errors.size());
  }
}

// While a close lets a device that refused its reset play out what it
// holds, the output's locks are free: the parameters can be read and no
// stop section is held.
TEST_F(SvAudioOutTest, AClosePlayingOutADeviceThatCannotBeResetHoldsNoLock) {
  THangGuard guard("play-out of a device that cannot be reset");
  Driver->AddDevice("Real time", TVirtualPace::RealTime);
  MakeOutput();
  FOut->Device()->SetDeviceName("Real time");
  FOut->SetPrefillInterval(10000);
  FSource->StartWave(kStereo16);
  // 1.5 s of audio, held by the device paused in the prefill.
  for (int i = 0; i < 65; ++i) FSource->SendBuffer(kStereo16);
  Driver->FailReset(MMSYSERR_ERROR);
  std::atomic<bool> closed{false};
  std::thread closer([&] {
    FOut->Close();
    closed = true;
  });
  // The device has been restarted to play out.
  EXPECT_TRUE(WaitUntil([&] { return LastPlayback(false).Restarts == 1; }));
  EXPECT_EQ(FOut->BuffersAtDevice(), 0u);
  EXPECT_FALSE(FOut->Lock()->StopInProgress());
  EXPECT_FALSE(closed) << "the probes above ran during the play-out";
  closer.join();
  Driver->FailReset(0);
  const auto p = LastPlayback();
  EXPECT_TRUE(p.Closed);
  EXPECT_EQ(p.Played, FSource->SentBytes());
}

// ---- closing and destruction --------------------------------------------------------------

TEST_F(SvAudioOutTest, CloseResetsFreesEveryBufferAndEndsTheOpening) {
  MakeOutput();
  FOut->Close();  // closed already: nothing
  EXPECT_EQ(Driver->PlaybackCount(), 0u);
  FSource->StartWave(kStereo16);
  for (int i = 0; i < 10; ++i) FSource->SendBuffer(kStereo16);
  EXPECT_EQ(FOut->BuffersAtDevice(), 10u);
  FOut->Close();
  FOut->Close();
  EXPECT_FALSE(FOut->IsOpen());
  EXPECT_EQ(FOut->BuffersAtDevice(), 0u);
  const auto p = LastPlayback(false);
  EXPECT_TRUE(p.Closed);
  EXPECT_EQ(p.Resets, 1u);
  EXPECT_EQ(p.PlayedBytes, 0u);  // paused in the prefill: nothing played
  // A buffer after the close has no device to go to.
  FSource->SendBuffer(kStereo16);
  EXPECT_EQ(FOut->BuffersAtDevice(), 0u);
  EXPECT_EQ(Driver->OpenCount(), 0u);
}

TEST_F(SvAudioOutTest, DestructionClosesTheDeviceEvenWhenItsResetFails) {
  MakeOutput();
  HandleErrors = false;
  FSource->StartWave(kStereo16);
  for (int i = 0; i < 15; ++i) FSource->SendBuffer(kStereo16);
  Driver->FailReset(MMSYSERR_ERROR);
  EXPECT_NO_THROW(FOut.reset());
  Driver->FailReset(0);
  EXPECT_EQ(Driver->OpenCount(), 0u);
  ASSERT_EQ(ErrorsSeen().size(), 1u);
  EXPECT_EQ(ErrorsSeen()[0].Text, "Can't restart audio device.");
}

// ---- completions ------------------------------------------------------------------------------

TEST_F(SvAudioOutTest, EveryFinishedBufferClocksItsFramesInTheOpeningsFormat) {
  MakeOutput();
  std::vector<std::int32_t> pulses;
  std::mutex m;
  TComponentPtr<TLockComponent> sinkOwner(TLockComponent::Create<TLockComponent>(nullptr));
  auto sink = TLkClockMultiSinkPin::CreateLock(
      sinkOwner.get(), sinkOwner->LockIntf(),
      [&](TLkBasicPin*, std::int32_t ASamples) {
        std::lock_guard<std::mutex> l(m);
        pulses.push_back(ASamples);
      },
      nullptr);
  ASSERT_TRUE(FOut->ClockOutputPin()->Connect(sink.get()));
  FSource->StartWave(kStereo16);
  for (int i = 0; i < 14; ++i) FSource->SendBuffer(kStereo16);
  // The stored format goes with a stop while disabled; the device still
  // counts in the format it was opened with.
  FOut->SetEnabled(false);
  FSource->Stop();
  ASSERT_FALSE(FOut->StoredWaveFormat().has_value());
  ASSERT_TRUE(WaitUntil([&] { return FOut->BuffersAtDevice() == 0; }));
  sink.reset();
  EXPECT_EQ(pulses, std::vector<std::int32_t>(14, 1024));
}

TEST_F(SvAudioOutTest, TheLastFinishedBufferPostsQueueEmptyToTheMainThread) {
  MakeOutput();
  std::atomic<int> calls{0};
  std::thread::id ranOn;
  FOut->SetOnQueueEmpty([&](TLockComponent* ASender) {
    EXPECT_EQ(ASender, FOut.get());
    ranOn = std::this_thread::get_id();
    ++calls;
  });
  FSource->StartWave(kStereo16);
  for (int i = 0; i < 14; ++i) FSource->SendBuffer(kStereo16);
  ASSERT_TRUE(WaitPumping([&] { return calls == 1; }));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  ASSERT_EQ(FOut->BuffersAtDevice(), 0u);

  // Cleared before the posted call runs: nothing is called.
  FSource->SendBuffer(kStereo16);
  ASSERT_TRUE(WaitUntil([&] { return FOut->BuffersAtDevice() == 0; }));
  FOut->SetOnQueueEmpty({});
  ProcessMainThreadQueue();
  EXPECT_EQ(calls, 1);
}

TEST_F(SvAudioOutTest, FlushDropsEverythingAndPrefillsAgain) {
  MakeOutput();
  FSource->StartWave(kStereo16);
  for (int i = 0; i < 10; ++i) FSource->SendBuffer(kStereo16);
  FOut->Flush();
  EXPECT_EQ(LastPlayback(false).Resets, 1u);
  ASSERT_TRUE(WaitUntil([&] { return FOut->BuffersAtDevice() == 0; }));
  EXPECT_TRUE(FOut->IsPaused());
  EXPECT_FALSE(FOut->IsStartResumed());
  FSource->ClearSent();
  for (int i = 0; i < 13; ++i) FSource->SendBuffer(kStereo16);
  EXPECT_EQ(LastPlayback(false).Restarts, 0u);
  FSource->SendBuffer(kStereo16);
  EXPECT_EQ(LastPlayback(false).Restarts, 1u);
  // The same through a flush operation.
  FSource->Send(TLkFlushStreamOperation::Create());
  EXPECT_EQ(LastPlayback(false).Resets, 2u);
}

// ---- master pumping ----------------------------------------------------------------------------

TEST_F(SvAudioOutTest, APumpRequestIsClaimedOnlyWithMasterPumpingAndByPriority) {
  MakeOutput();
  struct TCase {
    bool Enabled;
    std::uint32_t Priority;
    TLkPumpType TypeBefore;
    std::uint32_t PriorityBefore;
    MMRESULT OpenFailure;
    bool Claimed;
  };
  const TCase cases[] = {
      {false, 0, TLkPumpType::ptMaster, 0, 0, false},
      {true, 0, TLkPumpType::ptMaster, 0, 0, true},
      {true, 5, TLkPumpType::ptHardware, 5, 0, false},
      {true, 4, TLkPumpType::ptHardware, 5, 0, false},
      {true, 6, TLkPumpType::ptHardware, 5, 0, true},
      {true, 0, TLkPumpType::ptMaster, 0, MMSYSERR_ALLOCATED, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Enabled << " " << c.Priority << " " << c.OpenFailure);
    FOut->MasterPumping()->SetEnabled(c.Enabled);
    FOut->MasterPumping()->SetPriority(c.Priority);
    Driver->FailOpen(c.OpenFailure);
    int other = 0;
    auto request = TLkPumpRequestOperation::CreateEx(&other, c.TypeBefore, c.PriorityBefore, 43.0);
    FSource->Send(request);
    EXPECT_EQ(request->Pump.load() == FOut.get(), c.Claimed);
    if (c.Claimed) {
      EXPECT_EQ(request->PumpType.load(), TLkPumpType::ptHardware);
      EXPECT_EQ(request->PumpPriority.load(), c.Priority);
      EXPECT_TRUE(FOut->IsPump());
    } else {
      EXPECT_EQ(request->Pump.load(), &other);
      EXPECT_EQ(request->PumpType.load(), c.TypeBefore);
    }
    if (c.OpenFailure) {
      EXPECT_FALSE(FOut->IsPump());
    }
    Driver->FailOpen(0);
  }
  // The test openings were closed again and nothing was reported.
  EXPECT_EQ(Driver->OpenCount(), 0u);
  EXPECT_EQ(ErrorsSeen().size(), 0u);
}

TEST_F(SvAudioOutTest, AsThePumpTheOutputPullsEveryBufferFromTheGenerator) {
  THangGuard guard("master pumping");
  MakeOutput();
  FOut->MasterPumping()->SetEnabled(true);
  TComponentPtr<TSvSignalGen> gen(TLockComponent::Create<TSvSignalGen>(nullptr));
  gen->AudioFormat()->SetSampleRate(44100);
  FSource->OutputPin()->Disconnect();
  ASSERT_TRUE(gen->OutputPin()->Connect(FOut->InputPin()));
  gen->SetEnabled(true);
  // No clock of its own: every buffer is pulled by the output, first during
  // the prefill, then one per finished buffer.
  EXPECT_EQ(LiveClocks(), 0);
  EXPECT_TRUE(FOut->IsPump());
  ASSERT_TRUE(WaitUntil([&] { return LastPlayback(false).HeadersPlayed >= 200; }));
  EXPECT_EQ(LastPlayback(false).Restarts, 1u);
  gen->SetEnabled(false);
  ASSERT_TRUE(WaitUntil([&] { return FOut->BuffersAtDevice() == 0; }));
  const auto p = LastPlayback(false);
  EXPECT_EQ(p.HeadersPlayed, p.HeadersWritten);
  FOut.reset();
  gen.reset();
}

// The output as the pump of a signal generator on a device that plays in
// real time.
class SvAudioOutPumpTest : public SvAudioOutTest {
 protected:
  void StartPumped(bool AExclusive = false) {
    const std::uint32_t id = Driver->AddDevice("Real time", TVirtualPace::RealTime, false);
    if (AExclusive) Driver->SetExclusive(id);
    MakeOutput();
    FOut->Device()->SetDeviceName("Real time");
    FOut->MasterPumping()->SetEnabled(true);
    FGen.reset(TLockComponent::Create<TSvSignalGen>(nullptr));
    FGen->AudioFormat()->SetSampleRate(44100);
    FSource->OutputPin()->Disconnect();
    ASSERT_TRUE(FGen->OutputPin()->Connect(FOut->InputPin()));
    FGen->SetEnabled(true);
    ASSERT_TRUE(FOut->IsPump());
    ASSERT_EQ(LiveClocks(), 0) << "the output paces the stream";
  }
  void TearDown() override {
    if (FGen) FGen->SetEnabled(false);
    FOut.reset();
    FGen.reset();
    SvAudioOutTest::TearDown();
  }
  // Headers the last opening has played to their end.
  std::uint64_t HeadersPlayed() { return LastPlayback(false).HeadersPlayed; }

  TComponentPtr<TSvSignalGen> FGen;
};

// A device that goes away while it plays: one report, every buffer given
// back, no more pulls; a new stream then opens the device afresh.
TEST_F(SvAudioOutPumpTest, ALostDeviceIsReportedOnceAndHoldsNothing) {
  THangGuard guard("device loss");
  StartPumped();
  ASSERT_TRUE(WaitUntil([&] { return HeadersPlayed() >= 5; }));
  Driver->LoseDevices();
  ASSERT_TRUE(WaitUntil([&] { return !ErrorsSeen().empty() && FOut->BuffersAtDevice() == 0; }));
  const auto written = LastPlayback(false).HeadersWritten;
  std::this_thread::sleep_for(200ms);  // a pull chain that went on would write meanwhile
  EXPECT_EQ(LastPlayback(false).HeadersWritten, written);
  EXPECT_EQ(FOut->BuffersAtDevice(), 0u);
  EXPECT_EQ(FOut->QueuedOperations(), 0);
  ASSERT_EQ(ErrorsSeen().size(), 1u);
  EXPECT_EQ(ErrorsSeen()[0].Text, "Audio device lost.");
  EXPECT_EQ(ErrorsSeen()[0].Code, 6);

  const std::size_t openings = Driver->PlaybackCount();
  FGen->SetEnabled(false);
  FGen->SetEnabled(true);
  ASSERT_TRUE(WaitUntil([&] { return Driver->PlaybackCount() > openings && HeadersPlayed() >= 5; }));
  EXPECT_FALSE(LastPlayback(false).Lost);
  EXPECT_EQ(ErrorsSeen().size(), 1u);
}

// Without the pump, the source goes on sending to a lost device: each buffer
// is dropped at once, and the loss is still reported once.
TEST_F(SvAudioOutTest, BuffersSentToALostDeviceAreDroppedAndTheLossReportedOnce) {
  MakeOutput();
  FSource->StartWave(kStereo16);
  for (int i = 0; i < 20; ++i) FSource->SendBuffer(kStereo16);
  Driver->LoseDevices();
  ASSERT_TRUE(WaitUntil([&] { return FOut->BuffersAtDevice() == 0 && FOut->QueuedOperations() == 0; }));
  const auto written = LastPlayback(false).HeadersWritten;
  for (int i = 0; i < 100; ++i) FSource->SendBuffer(kStereo16);
  EXPECT_EQ(FOut->BuffersAtDevice(), 0u);
  EXPECT_EQ(FOut->QueuedOperations(), 0);
  EXPECT_EQ(LastPlayback(false).HeadersWritten, written) << "the device took nothing more";
  ASSERT_EQ(ErrorsSeen().size(), 1u);
  EXPECT_EQ(ErrorsSeen()[0].Text, "Audio device lost.");
}

// A completion whose pull waits for the source (held by a thread that is
// restarting the stream) must not hold up the close that the restart makes.
TEST_F(SvAudioOutPumpTest, APullWaitingForTheSourceDoesNotHoldUpAClose) {
  THangGuard guard("close while a pull waits for the generator");
  StartPumped();
  ASSERT_TRUE(WaitUntil([&] { return HeadersPlayed() >= 3; }));
  {
    auto held = FGen->WriteLock();
    const auto played = HeadersPlayed();
    ASSERT_TRUE(WaitUntil([&] { return HeadersPlayed() >= played + 2; }));
    FOut->Close();
    EXPECT_FALSE(FOut->IsOpen());
  }
  EXPECT_EQ(ErrorsSeen().size(), 0u);
}

// A start-wave that waits for the main thread (the wave thread met it after
// a stop) while the output is closed: a completion that the close lets go
// on drains the queue beside the close, and the main thread drains it after.
// Neither may open the device: the closed output holds nothing, and the next
// stream opens with its own format.
TEST_F(SvAudioOutPumpTest, AStartWaveWaitingForTheMainThreadOpensNothingBesideOrAfterAClose) {
  THangGuard guard("close while a start-wave waits for the main thread");
  StartPumped();
  ASSERT_TRUE(WaitUntil([&] { return HeadersPlayed() >= 3; }));
  // The stream stops; the device plays out what it holds.
  FGen->SetEnabled(false);
  ASSERT_TRUE(FOut->IsStopped());
  const auto format = MakeWaveFormat(48000, 2, 16);
  std::thread([&] { EXPECT_FALSE(FOut->DispatchAsWaveThread(TLkStartWaveOperation::Create(&format, false))); })
      .join();
  ASSERT_EQ(FOut->QueuedOperations(), 1);
  {
    // A completion waits in its pull for the generator until the close
    // lets it go on.
    auto held = FGen->WriteLock();
    const auto played = HeadersPlayed();
    ASSERT_TRUE(WaitUntil([&] { return HeadersPlayed() >= played + 3; }));
    FOut->Close();
    EXPECT_FALSE(FOut->IsOpen());
    EXPECT_EQ(Driver->OpenCount(), 0u) << "an opening outlived the close";
  }
  ProcessMainThreadQueue();
  EXPECT_FALSE(FOut->IsOpen());
  EXPECT_EQ(Driver->OpenCount(), 0u) << "the device was opened again for the stopped stream";

  // The next stream opens the device with its own format (after the test
  // openings of its pump requests).
  FGen->AudioFormat()->SetSampleRate(96000);
  FGen->SetEnabled(true);
  EXPECT_EQ(LastPlayback(false).Format.Rate, 96000u);
  ASSERT_TRUE(WaitUntil([&] { return HeadersPlayed() >= 3; }));
  EXPECT_EQ(Driver->OpenCount(), 1u);
  EXPECT_EQ(ErrorsSeen().size(), 0u);
}

// A restart of the stream left to the wave thread (the count of pending
// stops and starts went below zero when a start-wave it met was dropped):
// the wave thread meets the new start-wave in its own drain and then in the
// drain that each buffer it pulls causes. Reopening there would close the
// device under the completion being handled; the main thread reopens.
TEST_F(SvAudioOutPumpTest, ARestartThatTheWaveThreadMeetsIsAppliedOnTheMainThread) {
  THangGuard guard("restart met by the wave thread");
  StartPumped();
  ASSERT_TRUE(WaitUntil([&] { return HeadersPlayed() >= 3; }));
  const auto playing = MakeWaveFormat(44100, 2, 16);
  std::thread([&] { EXPECT_FALSE(FOut->DispatchAsWaveThread(TLkStartWaveOperation::Create(&playing, false))); })
      .join();
  ASSERT_LT(FOut->Stopping(), 0);
  const std::size_t openings = Driver->PlaybackCount();
  FGen->SetEnabled(false);
  FGen->AudioFormat()->SetSampleRate(48000);
  FGen->SetEnabled(true);
  ASSERT_EQ(Driver->PlaybackCount(), openings) << "the restart was not left to the wave thread";
  // Buffers pulled meanwhile wait behind the start-wave.
  ASSERT_TRUE(WaitUntil([&] { return FOut->QueuedOperations() >= 4 || Driver->PlaybackCount() > openings; }));
  EXPECT_EQ(Driver->PlaybackCount(), openings) << "the wave thread reopened the device";
  ASSERT_TRUE(WaitPumping([&] { return Driver->PlaybackCount() > openings && HeadersPlayed() >= 3; }));
  EXPECT_EQ(Driver->PlaybackCount(), openings + 1);
  EXPECT_EQ(LastPlayback(false).Format.Rate, 48000u);
  EXPECT_TRUE(Driver->Playback(openings - 1, false).Closed);
  EXPECT_EQ(Driver->OpenCount(), 1u);
  EXPECT_EQ(ErrorsSeen().size(), 0u);
}

// On a device that takes one opening at a time, the output, holding it
// open, still claims the pump when the stream restarts: no clock runs.
TEST_F(SvAudioOutPumpTest, OnAnExclusiveDeviceARestartedStreamIsStillPulled) {
  StartPumped(true);
  ASSERT_TRUE(WaitUntil([&] { return HeadersPlayed() >= 3; }));
  for (int restart = 0; restart < 3; ++restart) {
    SCOPED_TRACE(restart);
    const std::size_t openings = Driver->PlaybackCount();
    FGen->SetEnabled(false);
    FGen->SetEnabled(true);
    EXPECT_TRUE(FOut->IsPump());
    EXPECT_EQ(LiveClocks(), 0);
    ASSERT_EQ(Driver->PlaybackCount(), openings + 1) << "the stream reopened the device";
    ASSERT_TRUE(WaitUntil([&] { return HeadersPlayed() >= 3; }));
  }
  EXPECT_EQ(ErrorsSeen().size(), 0u);
}

}  // namespace
}  // namespace velmora
