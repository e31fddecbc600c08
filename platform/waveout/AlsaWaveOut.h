// The wave-out driver that plays through ALSA: the program's driver.
//
// Devices, in a stable order: ALSA's "default" output first (on a desktop it
// plays through the sound server), then one entry per playback device of
// each card ("hw:CARD,DEV"), named from ALSA's descriptions. WAVE_MAPPER
// opens "default". Every open device has one feeder thread that hands the
// written headers to the PCM in order, and reports a header as played once
// the PCM's position has passed its last frame; it sleeps until the device
// needs it. A device that goes away (an error that neither recovery nor a
// fresh prepare clears) ends its opening: its headers come back as done
// and nothing is retried.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/waveout/WaveOutDriver.h"

namespace velmora {

// Figures of the ALSA driver's openings, for tests and diagnostics.
struct TAlsaWaveOutStats {
  std::uint64_t Underruns = 0;  // real underruns (xruns) recovered, all openings together
};

std::shared_ptr<TWaveOutDriver> CreateAlsaWaveOutDriver();

// Figures of the driver made by CreateAlsaWaveOutDriver (nil: zeroes).
TAlsaWaveOutStats AlsaWaveOutStats(const TWaveOutDriver* ADriver);

}  // namespace velmora
