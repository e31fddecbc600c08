// The driver behind the wave-out calls, and the choice of it.
//
// One driver class per backend (ALSA for the program, a virtual one for
// tests). The wave-out calls (WaveOut.h) keep everything that is the same
// for every backend: handles, header checks and flags, the callback thread
// and the order of its messages, reset and close. A driver lists its
// devices and opens them; an open device only plays what it is given and
// reports which headers it has played.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/waveout/WaveOut.h"

namespace velmora {

// A checked PCM format: what a device is asked to play.
struct TWaveOutFormat {
  std::uint32_t Rate = 0;          // frames per second
  std::uint16_t Channels = 0;      // 1 or more
  std::uint16_t ContainerBits = 0; // 8, 16, 24 or 32 (8 unsigned, others signed little-endian)
  std::uint16_t ValidBits = 0;     // bits in use, at most ContainerBits
  std::uint16_t BlockAlign = 0;    // bytes per frame: Channels * ContainerBits / 8
  std::uint32_t ChannelMask = 0;   // speaker mask, 0 when the record has none
  TSvWaveFormatExtensible Record{};  // the record as the caller gave it
};

// Checks a wave-format record. Returns MMSYSERR_NOERROR and fills AFormat,
// or WAVERR_BADFORMAT for a record that is no plain PCM format this layer
// plays (tag, sub-format, width, channels 1..32, rate 0, block align or
// byte rate that do not match), or MMSYSERR_INVALPARAM for nil.
MMRESULT WaveOutCheckFormat(const TSvWaveFormatExtensible* AWfx, TWaveOutFormat& AFormat);

// Where an open device reports what it has played.
class TWaveOutPlayed {
 public:
  // The oldest header written and not yet reported has been played
  // completely. Called in writing order from the device's own thread, or
  // from within the device's Pause, Reset or Collect; it only takes a lock
  // of its own and posts the completion to the callback thread.
  virtual void HeaderPlayed(WAVEHDR* AHeader) = 0;
  // The device is gone for good (unplugged, its sound server ended) and
  // this opening plays nothing more: every header written and not yet
  // reported comes back as done, and further writes, pauses and restarts
  // are refused with MMSYSERR_NODRIVER. Called at most once, from the
  // device's own thread or from within Collect; the driver reports no
  // header after it.
  virtual void DeviceLost() = 0;
  // Asks for a call of the device's Collect on the callback thread at AWhen
  // (at once when that has passed); the earliest time asked for stands
  // until that call. From any thread, also with the device's own lock held;
  // it only takes a lock of its own.
  virtual void LookAt(std::chrono::steady_clock::time_point AWhen) = 0;

 protected:
  ~TWaveOutPlayed() = default;
};

// One opening of a device, as a driver implements it. The wave-out calls
// call these one at a time per device (never two at once) and never from
// within HeaderPlayed or DeviceLost. After DeviceLost only Reset and Close
// are called.
class TWaveOutDevice {
 public:
  virtual ~TWaveOutDevice() = default;
  // Queues the header's samples behind those written before.
  virtual void Write(WAVEHDR* AHeader) = 0;
  virtual MMRESULT Pause() = 0;
  virtual MMRESULT Restart() = 0;
  // Stops playing at once and forgets every queued header: once it returns
  // successfully, the device reads none of them and reports none as played.
  // The paused state stays as it was.
  virtual MMRESULT Reset() = 0;
  // Ends the opening: once it returns the device reads no header and
  // reports none. Normally nothing is queued then; a device that failed its
  // reset may still hold headers, which it drops. Destruction follows.
  virtual void Close() = 0;
  // A device that finds out what it has played by looking at its position
  // can be looked at on the callback thread, which wakes anyway to deliver
  // the completions, instead of waking a thread of its own for it: it asks
  // with TWaveOutPlayed::LookAt, and Collect is then called there. Collect
  // reports every header played by now through HeaderPlayed and returns
  // when to look again (time_point::max(): not until the device asks). It
  // runs beside the calls above, also after Close (it then reports
  // nothing); the device locks what they share. A device that never asks
  // is never looked at.
  virtual std::chrono::steady_clock::time_point Collect() { return std::chrono::steady_clock::time_point::max(); }
};

class TWaveOutDriver {
 public:
  virtual ~TWaveOutDriver() = default;
  // Number of devices; ids 0 .. count - 1 in a stable order.
  virtual std::uint32_t DeviceCount() = 0;
  // Capabilities of device AId (< DeviceCount, or WAVE_MAPPER);
  // MMSYSERR_BADDEVICEID for any other id.
  virtual MMRESULT DeviceCaps(std::uint32_t AId, WAVEOUTCAPSW& ACaps) = 0;
  // Opens device AId (< DeviceCount, or WAVE_MAPPER) for AFormat, playing
  // (not paused). AFlags are the checked open flags as the caller gave them.
  // On success ADevice holds the opening, which reports to APlayed until it
  // is closed.
  virtual MMRESULT Open(std::uint32_t AId, const TWaveOutFormat& AFormat, std::uint32_t AFlags,
                        TWaveOutPlayed& APlayed, std::unique_ptr<TWaveOutDevice>& ADevice) = 0;
};

// Helpers for drivers: asks real-time scheduling for the calling driver
// thread (round-robin, low real-time priority) and keeps running with what
// it has when that is refused.
void WaveOutRaiseThreadPriority();

// Fills ACaps' name from UTF-8 text, cut to
// MAXPNAMELEN - 1 characters (never in the middle of a character).
void WaveOutSetCapsName(WAVEOUTCAPSW& ACaps, const std::string& AName);

}  // namespace velmora
