// A wave-out driver without sound hardware, for tests.
//
// The test names the devices; each plays in real time (one second of audio
// takes one second, by the monotonic clock) or as fast as possible, and
// keeps every byte it played, per opening, for inspection. A real-time
// device counts underruns: stretches of time in which it was playing (not
// paused, something played since it was opened or reset) with no header
// queued, ended by a later write. A device that plays as fast as possible
// completes a header as soon as it is written and the device is not paused,
// and counts no underruns. A device added without keeping bytes counts
// them (PlayedBytes) and leaves Played empty, for long runs.
//
// A device may run at a speed factor: at 1.002 it plays 1.002 seconds of
// audio per second of the monotonic clock, as a card whose crystal runs
// fast does.
//
// Failures on request: every open fails with a given code, the capabilities
// of one device fail, every reset fails, every restart fails (code 0 ends
// the failure). A failed call changes nothing. LoseDevices takes every open
// opening away, as an unplugged card: its pending headers come back as done
// and it plays nothing more.
//
// Use:
//   auto drv = std::make_shared<TVirtualWaveOutDriver>();
//   drv->AddDevice("Speakers", TVirtualPace::RealTime);
//   WaveOutSetDriver(drv);
//   ... play through the wave-out calls ...
//   TVirtualPlayback p = drv->Playback(0);   // first opening: format, bytes
//   WaveOutSetDriver(nullptr);
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/waveout/WaveOutDriver.h"

namespace velmora {

enum class TVirtualPace : std::uint8_t { RealTime, AsFastAsPossible };

// What one opening of a virtual device did.
struct TVirtualPlayback {
  std::uint32_t Device = 0;       // id of the device that played
  std::uint32_t RequestedId = 0;  // id given to waveOutOpen (WAVE_MAPPER for the default)
  std::uint32_t OpenFlags = 0;    // flags given to waveOutOpen
  TWaveOutFormat Format;
  std::vector<std::uint8_t> Played;   // every byte played, in order (left empty when not asked for)
  std::uint64_t PlayedBytes = 0;      // Played.size(), also when the bytes were not asked for
  std::uint64_t HeadersWritten = 0;
  std::uint64_t HeadersPlayed = 0;    // played to their end (a reset returns the others)
  std::uint64_t Pauses = 0;           // pauses of a playing device
  std::uint64_t Restarts = 0;         // restarts of a paused device
  std::uint64_t Resets = 0;
  std::uint64_t Underruns = 0;
  std::chrono::nanoseconds UnderrunTime{0};
  bool Lost = false;
  bool Closed = false;
};

class TVirtualWaveOutDriver final : public TWaveOutDriver {
 public:
  TVirtualWaveOutDriver();
  ~TVirtualWaveOutDriver() override;

  // Adds a device; ids follow the order of adding. WAVE_MAPPER opens device 0.
  // ASpeed: seconds of audio played per second (real-time devices only).
  std::uint32_t AddDevice(const std::string& AName, TVirtualPace APace = TVirtualPace::RealTime,
                          bool AKeepBytes = true, double ASpeed = 1.0);

  void FailOpen(MMRESULT ACode);
  void FailCaps(std::uint32_t AId, MMRESULT ACode);
  void FailReset(MMRESULT ACode);
  void FailRestart(MMRESULT ACode);
  // The device takes one opening at a time, as a sound card without a mixer
  // does: opening it again before the earlier opening is closed fails with
  // MMSYSERR_ALLOCATED.
  void SetExclusive(std::uint32_t AId);
  // Every opening not yet closed loses its device.
  void LoseDevices();

  // Openings so far, oldest first, and a copy of one of them.
  std::size_t PlaybackCount() const;
  TVirtualPlayback Playback(std::size_t AIndex, bool ASamples = true) const;
  // Openings not yet closed.
  std::size_t OpenCount() const;

  std::uint32_t DeviceCount() override;
  MMRESULT DeviceCaps(std::uint32_t AId, WAVEOUTCAPSW& ACaps) override;
  MMRESULT Open(std::uint32_t AId, const TWaveOutFormat& AFormat, std::uint32_t AFlags, TWaveOutPlayed& APlayed,
                std::unique_ptr<TWaveOutDevice>& ADevice) override;

  struct TShared;  // state the openings share with the driver

 private:
  std::shared_ptr<TShared> FShared;
};

}  // namespace velmora
