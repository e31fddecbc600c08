// The wave-out calls over the virtual driver: message order and threads,
// pause, reset and close, header and format checks, real-time pacing,
// underruns and the failures a test can ask for.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/waveout/VirtualWaveOut.h"
#include "platform/waveout/WaveOut.h"
#include "tests/platform/waveout/WaveOutTestSupport.h"
#include "tests/support/TestWait.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testsupport::MakeWaveFormat;
using testsupport::TCallbackLog;
using testsupport::TTestHeaders;
using testsupport::WaitUntil;

// 44.1 kHz, 16-bit stereo: 4 bytes a frame.
constexpr std::uint32_t kRate = 44100;
// Header sizes below are given as frames times this: 441 frames make 1764 bytes, which is 10 ms at
// 44100 Hz.
constexpr std::uint32_t kFrameBytes = 4;

// Each test starts with two virtual devices: id 0 is paced as fast as possible and id 1 in real
// time. Tests that open by number rely on this order of AddDevice calls.
class VirtualWaveOut : public ::testing::Test {
 protected:
  void SetUp() override {
    Driver->AddDevice("Fast", TVirtualPace::AsFastAsPossible);
    Driver->AddDevice("Real time", TVirtualPace::RealTime);
    // ASSERT in SetUp stops the test before its body runs, so no waveOut call is made without a
    // driver in place.
    ASSERT_TRUE(WaveOutSetDriver(Driver));
  }
  void TearDown() override {
    // Every test must close all its openings. The driver cannot be swapped out while a device is
    // open (see DriverStaysWhileADeviceIsOpen), so a leftover opening would also make the next
    // line fail.
    EXPECT_EQ(Driver->OpenCount(), 0u);
    EXPECT_TRUE(WaveOutSetDriver(nullptr));
  }

  // Opens device AId with the fixture's 16-bit stereo format, routing callbacks into ALog. It uses
  // non-fatal checks, so on failure it returns 0 and the test carries on.
  HWAVEOUT OpenOk(std::uint32_t AId, TCallbackLog& ALog) {
    HWAVEOUT h = 0;
    EXPECT_EQ(ALog.Open(h, AId, Format), MMSYSERR_NOERROR);
    EXPECT_NE(h, 0);
    return h;
  }

  std::shared_ptr<TVirtualWaveOutDriver> Driver = std::make_shared<TVirtualWaveOutDriver>();
  TSvWaveFormatExtensible Format = MakeWaveFormat(kRate, 2, 16);
};

// Both devices must deliver the same messages in the same order; only the pace differs.
TEST_F(VirtualWaveOut, MessagesComeInOrderOnOneDriverThreadAndEveryByteIsPlayed) {
  for (std::uint32_t id : {0u, 1u}) {
    TCallbackLog log;
    // 8 headers of 441 frames each make 3528 frames, 80 ms at 44.1 kHz.
    TTestHeaders headers(8, 441 * kFrameBytes);  // 10 ms each
    HWAVEOUT h = OpenOk(id, log);
    headers.PrepareAndWrite(h);
    ASSERT_TRUE(log.WaitFor(WOM_DONE, 8));
    // When a header comes back done, WHDR_INQUEUE is cleared and WHDR_PREPARED is kept.
    for (auto& hdr : headers.Headers) EXPECT_EQ(hdr.dwFlags, WHDR_DONE | WHDR_PREPARED);
    headers.Unprepare(h);
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);

    const auto entries = log.Copy();
    // entries[0] is WOM_OPEN, so header i is logged at entries[i + 1].
    ASSERT_EQ(entries.size(), 10u) << "open, 8 done, close";
    EXPECT_EQ(entries.front().Msg, WOM_OPEN);
    EXPECT_EQ(entries.back().Msg, WOM_CLOSE);
    for (std::size_t i = 0; i < 8; ++i) {
      EXPECT_EQ(entries[i + 1].Msg, WOM_DONE);
      EXPECT_EQ(entries[i + 1].Header, &headers.Headers[i]) << "done in writing order";
    }
    // Every callback, including open and close, arrives on the same thread, and that thread is
    // never the caller's.
    for (auto& e : entries) {
      EXPECT_NE(e.Thread, std::this_thread::get_id());
      EXPECT_EQ(e.Thread, entries.front().Thread);
    }
    // PlaybackCount grows by one for each opening that reached the device, so this index picks the
    // opening just closed. Comparing Played with the whole buffer checks every byte in order.
    const auto played = Driver->Playback(Driver->PlaybackCount() - 1);
    EXPECT_EQ(played.Played, headers.Bytes);
    EXPECT_EQ(played.HeadersPlayed, 8u);
    EXPECT_EQ(played.Underruns, 0u);
    EXPECT_TRUE(played.Closed);
  }
}

TEST_F(VirtualWaveOut, ADeviceThatKeepsNoBytesCountsThemAndPlaysEveryHeader) {
  // The third argument false makes the device keep no copy of the bytes, only their count.
  // AddDevice returns the new id, which is 2 after the two added in SetUp.
  const std::uint32_t id = Driver->AddDevice("Counting", TVirtualPace::AsFastAsPossible, false);
  TCallbackLog log;
  TTestHeaders headers(8, 441 * kFrameBytes);
  HWAVEOUT h = OpenOk(id, log);
  headers.PrepareAndWrite(h);
  ASSERT_TRUE(log.WaitFor(WOM_DONE, 8));
  headers.Unprepare(h);
  ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  const auto played = Driver->Playback(Driver->PlaybackCount() - 1);
  EXPECT_EQ(played.Device, id);
  EXPECT_TRUE(played.Played.empty());
  EXPECT_EQ(played.PlayedBytes, headers.Bytes.size());
  EXPECT_EQ(played.HeadersPlayed, 8u);
}

TEST_F(VirtualWaveOut, OpenedThenPausedPlaysNothingUntilRestarted) {
  for (std::uint32_t id : {0u, 1u}) {
    TCallbackLog log;
    TTestHeaders headers(5, 2205 * kFrameBytes);  // 50 ms each
    HWAVEOUT h = OpenOk(id, log);
    // Pausing before any write means the device has nothing playing when the headers arrive.
    ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
    headers.PrepareAndWrite(h);
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(log.Count(WOM_DONE), 0u);
    // Read while the opening is still open, so the check sees that no byte has been consumed, not
    // merely that no header completed.
    EXPECT_EQ(Driver->Playback(Driver->PlaybackCount() - 1, false).PlayedBytes, 0u);

    ASSERT_EQ(waveOutRestart(h), MMSYSERR_NOERROR);
    ASSERT_TRUE(log.WaitFor(WOM_DONE, 5));
    headers.Unprepare(h);
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    const auto played = Driver->Playback(Driver->PlaybackCount() - 1);
    EXPECT_EQ(played.Played, headers.Bytes);
    EXPECT_EQ(played.Underruns, 0u) << "time spent paused is no underrun";
  }
}

TEST_F(VirtualWaveOut, PauseInTheMiddleKeepsEverySampleInOrder) {
  TCallbackLog log;
  // Four headers of 11025 frames last 1 s in all. A pause after 300 ms on the real-time device
  // lands inside the second header, so one header is split across the pause.
  TTestHeaders headers(4, 11025 * kFrameBytes);  // 250 ms each
  HWAVEOUT h = OpenOk(1, log);
  headers.PrepareAndWrite(h);
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
  const auto atPause = Driver->Playback(0, false);
  EXPECT_GT(atPause.PlayedBytes, 0u);
  // 16-bit stereo takes 4 bytes a frame, so a pause must stop on a multiple of 4.
  EXPECT_EQ(atPause.PlayedBytes % kFrameBytes, 0u) << "whole frames only";
  std::this_thread::sleep_for(150ms);
  // The same reading 150 ms later proves the device stopped consuming bytes, not just stopped
  // completing headers.
  EXPECT_EQ(Driver->Playback(0, false).PlayedBytes, atPause.PlayedBytes) << "nothing plays while paused";

  ASSERT_EQ(waveOutRestart(h), MMSYSERR_NOERROR);
  ASSERT_TRUE(log.WaitFor(WOM_DONE, 4));
  headers.Unprepare(h);
  ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  const auto played = Driver->Playback(0);
  EXPECT_EQ(played.Played, headers.Bytes);
  EXPECT_EQ(played.Underruns, 0u);
}

TEST_F(VirtualWaveOut, ResetReturnsEveryPendingHeaderBeforeItReturns) {
  struct TCase {
    const char* Name;
    bool Paused;
  };
  for (const TCase c : {TCase{"paused", true}, TCase{"playing", false}}) {
    SCOPED_TRACE(c.Name);
    TCallbackLog log;
    // Six headers of 250 ms each. After 100 ms the playing case is still inside the first header,
    // so all six are pending when reset is called.
    TTestHeaders headers(6, 11025 * kFrameBytes);  // 1.5 s in all
    HWAVEOUT h = OpenOk(1, log);
    if (c.Paused) {
      ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
    }
    headers.PrepareAndWrite(h);
    EXPECT_EQ(waveOutClose(h), WAVERR_STILLPLAYING) << "close refuses queued headers";
    EXPECT_EQ(waveOutUnprepareHeader(h, &headers.Headers[5], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    std::this_thread::sleep_for(100ms);

    ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    // This is checked straight after reset returns, without waiting, so reset itself must have
    // delivered all six WOM_DONE callbacks.
    EXPECT_EQ(log.Count(WOM_DONE), 6u) << "every header is back when reset returns";
    for (auto& hdr : headers.Headers) EXPECT_EQ(hdr.dwFlags, WHDR_DONE | WHDR_PREPARED);
    const auto entries = log.Copy();
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(entries[i + 1].Header, &headers.Headers[i]);

    const auto played = Driver->Playback(Driver->PlaybackCount() - 1);
    // In the playing case some bytes were played before the reset. Those bytes must be a prefix of
    // the written stream, with nothing skipped or reordered.
    EXPECT_TRUE(std::equal(played.Played.begin(), played.Played.end(), headers.Bytes.begin()))
        << "what was played is the start of the stream";
    if (c.Paused) {
      EXPECT_EQ(played.PlayedBytes, 0u);
    }

    headers.Unprepare(h);
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(log.Count(WOM_CLOSE), 1u) << "WOM_CLOSE is delivered before close returns";
    // The handle is gone after the first successful close.
    EXPECT_EQ(waveOutClose(h), MMSYSERR_INVALHANDLE);
  }
}

TEST_F(VirtualWaveOut, AfterAResetTheDevicePlaysNewHeaders) {
  TCallbackLog log;
  // The first batch is 3 × 100 ms and is reset while paused; the second batch is 3 × 10 ms.
  TTestHeaders first(3, 4410 * kFrameBytes);
  TTestHeaders second(3, 441 * kFrameBytes);
  HWAVEOUT h = OpenOk(1, log);
  ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
  first.PrepareAndWrite(h);
  ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
  second.PrepareAndWrite(h);
  std::this_thread::sleep_for(50ms);
  // The three done messages come from the reset of the first batch. The second batch stays queued
  // because the pause survives the reset.
  EXPECT_EQ(log.Count(WOM_DONE), 3u) << "the reset kept the pause";
  ASSERT_EQ(waveOutRestart(h), MMSYSERR_NOERROR);
  ASSERT_TRUE(log.WaitFor(WOM_DONE, 6));
  first.Unprepare(h);
  second.Unprepare(h);
  ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  // The reset headers were never played, so the device's bytes are exactly the second batch.
  EXPECT_EQ(Driver->Playback(0).Played, second.Bytes);
}

TEST_F(VirtualWaveOut, HeaderCallsCheckTheirArguments) {
  TCallbackLog log;
  HWAVEOUT h = OpenOk(1, log);
  ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
  // Two headers of 64 bytes, 16 frames each. odd copies a but is 63 bytes long and has its flags
  // cleared, so it starts out unprepared.
  TTestHeaders headers(2, 64);
  WAVEHDR& a = headers.Headers[0];
  WAVEHDR odd = a;
  odd.dwBufferLength = 63;
  odd.dwFlags = 0;
  WAVEHDR& b = headers.Headers[1];

  EXPECT_EQ(waveOutWrite(h, &a, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
  EXPECT_EQ(waveOutPrepareHeader(h, &a, 32), MMSYSERR_INVALPARAM) << "size of the header, not 32";
  EXPECT_EQ(waveOutPrepareHeader(h, nullptr, sizeof(WAVEHDR)), MMSYSERR_INVALPARAM);
  // h + 1000 is a handle that no opening returned.
  EXPECT_EQ(waveOutPrepareHeader(h + 1000, &a, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
  ASSERT_EQ(waveOutPrepareHeader(h, &odd, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  // Prepare accepts 63 bytes; only write checks that the length is a whole number of 4-byte
  // frames.
  EXPECT_EQ(waveOutWrite(h, &odd, sizeof(WAVEHDR)), MMSYSERR_INVALPARAM) << "not a whole number of frames";
  ASSERT_EQ(waveOutPrepareHeader(h, &a, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutPrepareHeader(h, &a, sizeof(WAVEHDR)), MMSYSERR_NOERROR) << "twice is fine";
  ASSERT_EQ(waveOutWrite(h, &a, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  // The opening is paused, so a stays queued and the calls below see it as still playing.
  EXPECT_EQ(a.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
  EXPECT_EQ(waveOutWrite(h, &a, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutPrepareHeader(h, &a, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutUnprepareHeader(h, &a, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  // Unpreparing a header that was never prepared succeeds and changes nothing.
  EXPECT_EQ(waveOutUnprepareHeader(h, &b, sizeof(WAVEHDR)), MMSYSERR_NOERROR) << "never prepared";

  ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutUnprepareHeader(h, &a, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  // Unprepare clears WHDR_PREPARED and leaves WHDR_DONE set.
  EXPECT_EQ(a.dwFlags, WHDR_DONE);
  EXPECT_EQ(waveOutUnprepareHeader(h, &odd, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutPause(h), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutWrite(h, &a, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
}

TEST_F(VirtualWaveOut, OpenChecksFormatFlagsAndDevice) {
  auto with = [](auto AChange) {
    // The base format is 48 kHz, 24-bit stereo, so 6-byte frames and 288000 bytes a second. Each
    // case changes one field of it.
    TSvWaveFormatExtensible f = MakeWaveFormat(48000, 2, 24);
    AChange(f);
    return f;
  };
  struct TCase {
    const char* Name;
    TSvWaveFormatExtensible Format;
    std::uint32_t Id;
    std::uint32_t Flags;
    MMRESULT Expected;
  };
  const std::uint32_t fn = CALLBACK_FUNCTION | WAVE_ALLOWSYNC;
  // For the base format, block align must be 2 × 3 = 6 (8 is refused) and the byte rate 48000 × 6
  // (1 is refused). Up to 32 channels are accepted and 33 refused. Valid bits may be fewer than
  // the container but not more. Device 2 does not exist while only the two SetUp devices are
  // present.
  const TCase cases[] = {
      {"24-bit stereo", with([](auto&) {}), 0, fn, MMSYSERR_NOERROR},
      {"mapped", with([](auto&) {}), 1, fn | WAVE_MAPPED, MMSYSERR_NOERROR},
      {"default device", with([](auto&) {}), WAVE_MAPPER, fn, MMSYSERR_NOERROR},
      {"8-bit mono", MakeWaveFormat(8000, 1, 8), 0, fn, MMSYSERR_NOERROR},
      {"32-bit, 32 channels", MakeWaveFormat(192000, 32, 32), 0, fn, MMSYSERR_NOERROR},
      {"plain PCM tag", with([](auto& f) { f.Format.wFormatTag = WAVE_FORMAT_PCM; }), 0, fn, MMSYSERR_NOERROR},
      {"20 valid bits in 24", with([](auto& f) { f.wValidBitsPerSample = 20; }), 0, fn, MMSYSERR_NOERROR},
      {"float tag", with([](auto& f) { f.Format.wFormatTag = 3; }), 0, fn, WAVERR_BADFORMAT},
      {"other sub-format", with([](auto& f) { f.SubFormat.D1 = 3; }), 0, fn, WAVERR_BADFORMAT},
      {"short extension", with([](auto& f) { f.Format.cbSize = 0; }), 0, fn, WAVERR_BADFORMAT},
      {"12-bit container", MakeWaveFormat(48000, 1, 12), 0, fn, WAVERR_BADFORMAT},
      {"valid bits over container", with([](auto& f) { f.wValidBitsPerSample = 32; }), 0, fn, WAVERR_BADFORMAT},
      {"block align", with([](auto& f) { f.Format.nBlockAlign = 8; }), 0, fn, WAVERR_BADFORMAT},
      {"byte rate", with([](auto& f) { f.Format.nAvgBytesPerSec = 1; }), 0, fn, WAVERR_BADFORMAT},
      {"no channels", MakeWaveFormat(48000, 0, 16), 0, fn, WAVERR_BADFORMAT},
      {"33 channels", MakeWaveFormat(48000, 33, 16), 0, fn, WAVERR_BADFORMAT},
      {"rate 0", MakeWaveFormat(0, 2, 16), 0, fn, WAVERR_BADFORMAT},
      {"no such device", with([](auto&) {}), 2, fn, MMSYSERR_BADDEVICEID},
      {"event callback", with([](auto&) {}), 0, 0x50000, MMSYSERR_INVALFLAG},
      {"query flag", with([](auto&) {}), 0, fn | 1, MMSYSERR_INVALFLAG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TCallbackLog log;
    HWAVEOUT h = 0;
    const std::size_t before = Driver->PlaybackCount();
    ASSERT_EQ(waveOutOpen(&h, c.Id, &c.Format, &TCallbackLog::Proc, reinterpret_cast<std::uintptr_t>(&log), c.Flags),
              c.Expected);
    if (c.Expected != MMSYSERR_NOERROR) {
      // A refused open never creates a playback record, whatever the reason.
      EXPECT_EQ(Driver->PlaybackCount(), before) << "nothing reached the device";
      continue;
    }
    const auto p = Driver->Playback(before);
    EXPECT_EQ(p.RequestedId, c.Id);
    // WAVE_MAPPER resolves to device 0, while the record keeps the id that was asked for.
    EXPECT_EQ(p.Device, c.Id == WAVE_MAPPER ? 0u : c.Id);
    EXPECT_EQ(p.OpenFlags, c.Flags);
    // A plain PCM record is 16 bytes and the extensible one is 40, so only the bytes the tag
    // defines are compared with what the device received.
    EXPECT_EQ(std::memcmp(&p.Format.Record, &c.Format, c.Format.Format.wFormatTag == WAVE_FORMAT_PCM ? 16 : 40), 0);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  }
  HWAVEOUT h = 0;
  // These fail for a null format, for CALLBACK_FUNCTION with no function, and for a null handle
  // pointer.
  EXPECT_EQ(waveOutOpen(&h, 0, nullptr, nullptr, 0, 0), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutOpen(&h, 0, &Format, nullptr, 0, CALLBACK_FUNCTION), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutOpen(nullptr, 0, &Format, nullptr, 0, 0), MMSYSERR_INVALPARAM);
}

TEST_F(VirtualWaveOut, FailuresOnRequestChangeNothingAndEndWhenCleared) {
  TCallbackLog log;
  HWAVEOUT h = 0;
  Driver->FailOpen(MMSYSERR_ALLOCATED);
  EXPECT_EQ(log.Open(h, 1, Format), MMSYSERR_ALLOCATED);
  EXPECT_EQ(log.Count(WOM_OPEN), 0u);
  // Passing 0 clears the injected failure, so the next open succeeds.
  Driver->FailOpen(0);

  h = OpenOk(1, log);
  TTestHeaders headers(2, 4410 * kFrameBytes);
  ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
  headers.PrepareAndWrite(h);
  Driver->FailRestart(MMSYSERR_NODRIVER);
  // The failed restart leaves the opening paused, and the failed reset hands nothing back, so both
  // headers stay queued and close is refused.
  EXPECT_EQ(waveOutRestart(h), MMSYSERR_NODRIVER);
  Driver->FailReset(MMSYSERR_ERROR);
  EXPECT_EQ(waveOutReset(h), MMSYSERR_ERROR);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(log.Count(WOM_DONE), 0u) << "still paused, still queued";
  EXPECT_EQ(waveOutClose(h), WAVERR_STILLPLAYING);

  Driver->FailRestart(0);
  // With the failures cleared, restart then reset hands both headers back, so unprepare and close
  // succeed.
  ASSERT_EQ(waveOutRestart(h), MMSYSERR_NOERROR);
  Driver->FailReset(0);
  ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
  headers.Unprepare(h);
  ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

// A device that cannot be reset keeps its headers; a forced close ends its
// opening all the same, paused or playing: once it returns the device reads
// nothing more, every header has come back as done in writing order, then
// WOM_CLOSE, and no callback follows.
TEST_F(VirtualWaveOut, AForcedCloseEndsAnOpeningThatCannotBeReset) {
  for (const bool paused : {true, false}) {
    SCOPED_TRACE(paused ? "paused" : "playing");
    TCallbackLog log;
    // Four headers of 250 ms each make 1 s of audio.
    TTestHeaders headers(4, 11025 * kFrameBytes);  // 1 s in all
    HWAVEOUT h = OpenOk(1, log);
    if (paused) {
      ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
    }
    headers.PrepareAndWrite(h);
    if (!paused) {
      // In the playing case, waiting for the first done puts the force close in the middle of the
      // stream.
      ASSERT_TRUE(log.WaitFor(WOM_DONE, 1));  // well into the playing
    }
    Driver->FailReset(MMSYSERR_ERROR);
    ASSERT_EQ(waveOutReset(h), MMSYSERR_ERROR);
    ASSERT_EQ(waveOutClose(h), WAVERR_STILLPLAYING);

    // WaveOutForceClose ends the opening even though reset failed and plain close was refused.
    ASSERT_EQ(WaveOutForceClose(h), MMSYSERR_NOERROR);
    const std::size_t opening = Driver->PlaybackCount() - 1;
    // This snapshot is taken straight after the forced close; it is compared with a second reading
    // 100 ms later.
    const auto atClose = Driver->Playback(opening, false);
    const auto entries = log.Copy();
    ASSERT_EQ(entries.size(), 6u) << "open, 4 done, close";
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(entries[i + 1].Msg, WOM_DONE);
      EXPECT_EQ(entries[i + 1].Header, &headers.Headers[i]);
      EXPECT_EQ(headers.Headers[i].dwFlags, WHDR_DONE | WHDR_PREPARED);
    }
    EXPECT_EQ(entries.back().Msg, WOM_CLOSE);
    EXPECT_TRUE(atClose.Closed);
    EXPECT_EQ(Driver->OpenCount(), 0u);
    EXPECT_EQ(waveOutReset(h), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(WaveOutForceClose(h), MMSYSERR_INVALHANDLE);
    // Clears the failure so the next iteration's opening can be reset normally.
    Driver->FailReset(0);

    // Left open, a playing device would go on reading for most of a second.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(Driver->Playback(opening, false).PlayedBytes, atClose.PlayedBytes);
    EXPECT_EQ(log.Copy().size(), 6u);
  }
}

TEST_F(VirtualWaveOut, CapsNameDevicesInOrderAndFailOnRequest) {
  Driver->AddDevice("A device name longer than thirty-one characters");
  Driver->AddDevice("Lautsprecher (Hörgerät) – Küche, vorn links");
  ASSERT_EQ(waveOutGetNumDevs(), 4u);
  // Names are cut to 31 UTF-16 units to leave room for the terminator. "Lautsprecher (Hörgerät) –
  // Küche" is exactly 31 units even though it takes more bytes in UTF-8.
  const char* expected[] = {"Fast", "Real time", "A device name longer than thirt",
                            "Lautsprecher (Hörgerät) – Küche"};
  for (std::uint32_t id = 0; id < 4; ++id) {
    WAVEOUTCAPSW caps;
    // Filling the buffer with 0xAB makes a missing terminator show up as an over-long name.
    std::memset(&caps, 0xAB, sizeof caps);
    ASSERT_EQ(waveOutGetDevCapsW(id, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(WaveOutCapsName(caps), expected[id]);
    std::size_t len = 0;
    while (caps.szPname[len]) ++len;
    EXPECT_LE(len, MAXPNAMELEN - 1);
  }
  WAVEOUTCAPSW caps{};
  // WAVE_MAPPER reports the caps of device 0.
  ASSERT_EQ(waveOutGetDevCapsW(WAVE_MAPPER, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_EQ(WaveOutCapsName(caps), "Fast");
  EXPECT_EQ(waveOutGetDevCapsW(4, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
  // A size one byte short of the full structure is refused.
  EXPECT_EQ(waveOutGetDevCapsW(0, &caps, sizeof caps - 1), MMSYSERR_INVALPARAM);
  Driver->FailCaps(2, MMSYSERR_NOMEM);
  EXPECT_EQ(waveOutGetDevCapsW(2, &caps, sizeof caps), MMSYSERR_NOMEM);
  // FailCaps hits only device 2; device 3 still answers.
  EXPECT_EQ(waveOutGetDevCapsW(3, &caps, sizeof caps), MMSYSERR_NOERROR);
}

TEST_F(VirtualWaveOut, DriverStaysWhileADeviceIsOpen) {
  TCallbackLog log;
  HWAVEOUT h = OpenOk(0, log);
  // The refused swap leaves the current driver installed.
  EXPECT_FALSE(WaveOutSetDriver(std::make_shared<TVirtualWaveOutDriver>()));
  EXPECT_EQ(WaveOutGetDriver(), Driver);
  ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

// Done means played: in real time no header comes back before the time its
// last frame is due, by the device's own clock (a card whose clock runs at
// half speed takes twice as long).
TEST_F(VirtualWaveOut, RealTimeDeviceNeverCompletesAheadOfTime) {
  // The fourth argument sets the device clock to half speed, so a 100 ms header takes 200 ms of
  // wall time.
  const std::uint32_t slow = Driver->AddDevice("Slow clock", TVirtualPace::RealTime, true, 0.5);
  struct TCase {
    std::uint32_t Device;
    std::chrono::milliseconds PerHeader;  // 100 ms of audio at the nominal rate
  };
  for (const TCase& c : {TCase{1, 100ms}, TCase{slow, 200ms}}) {
    SCOPED_TRACE(c.Device);
    TCallbackLog log;
    TTestHeaders headers(5, 4410 * kFrameBytes);
    HWAVEOUT h = OpenOk(c.Device, log);
    const auto start = std::chrono::steady_clock::now();
    headers.PrepareAndWrite(h);
    ASSERT_TRUE(log.WaitFor(WOM_DONE, 5));
    const auto entries = log.Copy();
    for (std::size_t i = 0; i < 5; ++i)
      EXPECT_GE(entries[i + 1].Time - start, (i + 1) * c.PerHeader) << "header " << i;
    headers.Unprepare(h);
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    const auto p = Driver->Playback(Driver->PlaybackCount() - 1);
    EXPECT_EQ(p.Underruns, 0u);
    EXPECT_EQ(p.Played, headers.Bytes) << "every byte, in order";
  }
}

TEST_F(VirtualWaveOut, AGapBetweenHeadersCountsAsAnUnderrun) {
  TCallbackLog log;
  TTestHeaders headers(2, 2205 * kFrameBytes);  // 50 ms each
  HWAVEOUT h = OpenOk(1, log);
  ASSERT_EQ(waveOutPrepareHeader(h, &headers.Headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutPrepareHeader(h, &headers.Headers[1], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(h, &headers.Headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_TRUE(log.WaitFor(WOM_DONE, 1));
  // The first header is done and nothing else is queued, so this 100 ms wait starves the device
  // and produces one underrun of at least 100 ms.
  std::this_thread::sleep_for(100ms);
  const auto written = std::chrono::steady_clock::now();
  ASSERT_EQ(waveOutWrite(h, &headers.Headers[1], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_TRUE(log.WaitFor(WOM_DONE, 2));
  const auto p = Driver->Playback(0, false);
  EXPECT_EQ(p.Underruns, 1u);
  EXPECT_GE(p.UnderrunTime, 100ms);
  // After an underrun, playing restarts when the next header is written; it does not catch up on
  // the time lost.
  EXPECT_GE(log.Copy()[2].Time - written, 50ms) << "the second header plays from its write on";
  headers.Unprepare(h);
  ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

// A device that goes away hands every pending header back and plays
// nothing more; the handle can still be reset and closed.
TEST_F(VirtualWaveOut, ALostDeviceHandsEveryHeaderBackAndRefusesToPlayOn) {
  TCallbackLog log;
  TTestHeaders headers(5, 4410 * kFrameBytes);  // 100 ms each
  HWAVEOUT h = OpenOk(1, log);
  // Only four of the five headers are written. The fifth is kept back to try after the device is
  // lost.
  for (std::size_t i = 0; i < 4; ++i) {
    ASSERT_EQ(waveOutPrepareHeader(h, &headers.Headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(h, &headers.Headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  // All four queued headers come back as done without being played through.
  Driver->LoseDevices();
  ASSERT_TRUE(log.WaitFor(WOM_DONE, 4));
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(headers.Headers[i].dwFlags, WHDR_DONE | WHDR_PREPARED) << i;

  WAVEHDR& late = headers.Headers[4];
  ASSERT_EQ(waveOutPrepareHeader(h, &late, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  // After the loss, write is refused and the header is left only prepared.
  EXPECT_EQ(waveOutWrite(h, &late, sizeof(WAVEHDR)), MMSYSERR_NODRIVER);
  EXPECT_EQ(late.dwFlags, WHDR_PREPARED) << "not queued";
  EXPECT_EQ(waveOutPause(h), MMSYSERR_NODRIVER);
  EXPECT_EQ(waveOutRestart(h), MMSYSERR_NODRIVER);
  // Reset and close still work on a lost device, so the handle can be cleaned up.
  EXPECT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
  headers.Unprepare(h);
  ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  const auto entries = log.Copy();
  EXPECT_EQ(entries.size(), 6u) << "open, 4 done, close";
  const auto p = Driver->Playback(0, false);
  EXPECT_TRUE(p.Lost);
  // Four headers of 4410 frames × 4 bytes would be 70560 bytes; fewer were played.
  EXPECT_LT(p.PlayedBytes, 4u * 4410 * kFrameBytes) << "the rest was never played";
}

// A device that takes one opening at a time refuses a second one until the
// first is closed.
TEST_F(VirtualWaveOut, AnExclusiveDeviceTakesOneOpeningAtATime) {
  // Only device 1 is made exclusive; device 0 still takes any number of openings.
  Driver->SetExclusive(1);
  TCallbackLog log1, log2, log3;
  HWAVEOUT first = OpenOk(1, log1);
  HWAVEOUT second = 0;
  EXPECT_EQ(log2.Open(second, 1, Format), MMSYSERR_ALLOCATED);
  HWAVEOUT other = OpenOk(0, log2);  // another device is not held up
  ASSERT_EQ(waveOutClose(first), MMSYSERR_NOERROR);
  // After the first opening closes, device 1 accepts a new opening.
  HWAVEOUT again = OpenOk(1, log3);
  ASSERT_EQ(waveOutClose(again), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutClose(other), MMSYSERR_NOERROR);
}

}  // namespace
}  // namespace velmora
