// Wave-out: the audio output calls the program plays through.
//
// A device is opened with a PCM format and a callback; the caller prepares
// headers (a block of samples each), writes them, and gets each one back
// through the callback once the device has played it. Every call returns a
// result code: MMSYSERR_NOERROR (0) on success, a non-zero code the caller
// can show otherwise.
//
// Guarantees every driver keeps:
// - The callback runs on a thread of the driver, never on the thread of the
//   caller. Messages of one opening arrive one at a time and in order:
//   WOM_OPEN first, then one WOM_DONE per written header in writing order
//   (dwParam1 is the header's address), WOM_CLOSE last.
// - A device plays from the moment it is opened; opened and then paused at
//   once, it plays nothing and completes nothing until it is restarted.
// - WOM_DONE for a header means its samples have been played (for a real
//   device: have left the device's buffer), so counting completions counts
//   played audio.
// - waveOutReset stops playing at once and returns every pending header as
//   done. It returns after the callback has returned for each of them (when
//   called from within the callback itself it cannot wait, and does not), so
//   the caller may free the headers once it returns. The paused state is
//   kept.
// - waveOutClose refuses (WAVERR_STILLPLAYING) while headers are queued:
//   reset first. It delivers WOM_CLOSE, with the instance value given at
//   opening, before it returns, and no callback of that opening runs after.
// - A failed waveOutReset changes nothing: the device keeps its headers and
//   may go on reading them. WaveOutForceClose ends such an opening all the
//   same.
// - A device that is gone (unplugged, its sound server ended) ends its
//   opening: every pending header comes back as done, and from then on
//   waveOutWrite, waveOutPause and waveOutRestart return MMSYSERR_NODRIVER.
//   waveOutReset and waveOutClose still succeed, so the handle can be closed
//   as usual.
// - Header sizes passed to the header calls are sizeof(WAVEHDR) (48 bytes on
//   64-bit Linux); any other size is refused with MMSYSERR_INVALPARAM.
//
// Which driver serves these calls is chosen once at start-up with
// WaveOutSetDriver (below): the program's default is the ALSA
// driver; tests install the virtual driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/waveout/MMTimer.h"  // MMSYSERR_INVALPARAM, shared with the timer
#include "platform/waveout/WaveFormat.h"

namespace velmora {

using MMRESULT = std::uint32_t;
// Handle of an open device; never 0 for an open device, never reused.
using HWAVEOUT = std::intptr_t;

// ---- result codes ------------------------------------------------------------

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;         // unspecified failure of the device
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;   // no device with that id
inline constexpr MMRESULT MMSYSERR_ALLOCATED = 4;     // the device is busy (used by another program)
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;   // not the handle of an open device
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;      // the device or its driver is gone
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
// MMSYSERR_INVALPARAM (11) comes from MMTimer.h.
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;      // the device cannot play this format
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;   // headers are still queued
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;     // the header was not prepared

// ---- device ids and open flags ---------------------------------------------

// Device id of the system's default output.
inline constexpr std::uint32_t WAVE_MAPPER = 0xFFFFFFFFu;

inline constexpr std::uint32_t CALLBACK_NULL = 0x00000;      // no callback
inline constexpr std::uint32_t CALLBACK_FUNCTION = 0x30000;  // callback is a TWaveOutProc
inline constexpr std::uint32_t WAVE_ALLOWSYNC = 0x0002;      // accepted; every device is asynchronous
inline constexpr std::uint32_t WAVE_MAPPED = 0x0004;         // accepted; the id names the device to open

// ---- messages ----------------------------------------------------------------

inline constexpr std::uint32_t WOM_OPEN = 955;
inline constexpr std::uint32_t WOM_CLOSE = 956;
inline constexpr std::uint32_t WOM_DONE = 957;

// Callback of an open device: handle, message, the instance value given to
// waveOutOpen, for WOM_DONE the header's address in dwParam1, dwParam2
// always 0. Runs on a driver thread and should do little. It may call the
// wave-out functions of its own device, except waveOutClose (refused there
// with MMSYSERR_NOTSUPPORTED); a waveOutReset called there does not wait.
using TWaveOutProc = void (*)(HWAVEOUT hwo, std::uint32_t uMsg, std::uintptr_t dwInstance,
                              std::uintptr_t dwParam1, std::uintptr_t dwParam2);

// ---- header --------------------------------------------------------------------

inline constexpr std::uint32_t WHDR_DONE = 0x01;      // played and handed back
inline constexpr std::uint32_t WHDR_PREPARED = 0x02;  // prepared, may be written
inline constexpr std::uint32_t WHDR_INQUEUE = 0x10;   // written, not yet handed back

// One block of samples written to a device. lpData, dwBufferLength and
// dwUser are the caller's; the driver keeps dwFlags. dwBufferLength must be a
// whole number of frames (nBlockAlign bytes each). The samples must stay
// valid and unchanged until the header comes back as done.
struct WAVEHDR {
  char* lpData;
  std::uint32_t dwBufferLength;
  std::uint32_t dwBytesRecorded;  // unused for output
  std::uintptr_t dwUser;          // the caller's value, never read by the driver
  std::uint32_t dwFlags;
  std::uint32_t dwLoops;          // unused: every header plays once
  WAVEHDR* lpNext;                // reserved
  std::uintptr_t reserved;        // reserved
};
using PWaveHdr = WAVEHDR*;

// ---- capabilities ------------------------------------------------------------

// Longest device name, terminator included.
inline constexpr std::size_t MAXPNAMELEN = 32;

// Capabilities of a device: 84 bytes. szPname holds the device's name in
// UTF-16, at most 31 characters, zero-terminated.
struct WAVEOUTCAPSW {
  std::uint16_t wMid;
  std::uint16_t wPid;
  std::uint32_t vDriverVersion;
  char16_t szPname[MAXPNAMELEN];
  std::uint32_t dwFormats;
  std::uint16_t wChannels;  // most channels the device plays
  std::uint16_t wReserved1;
  std::uint32_t dwSupport;
};
static_assert(sizeof(WAVEOUTCAPSW) == 84);

// ---- calls -------------------------------------------------------------------

// Number of output devices. Ids run from 0 to this count - 1 in a stable
// order; for the ALSA driver, id 0 is the system's default output.
std::uint32_t waveOutGetNumDevs();

// Fills *pwoc with the capabilities of device uDeviceID (or WAVE_MAPPER).
// cbwoc is the size of the record, sizeof(WAVEOUTCAPSW).
MMRESULT waveOutGetDevCapsW(std::uint32_t uDeviceID, WAVEOUTCAPSW* pwoc, std::uint32_t cbwoc);

// Opens device uDeviceID (or WAVE_MAPPER, the system's default) for the
// format *pwfx: WAVE_FORMAT_EXTENSIBLE with the PCM sub-format (the whole
// 40-byte record is read) or WAVE_FORMAT_PCM; 8-bit unsigned, 16-, 24-
// (3 bytes) or 32-bit signed little-endian samples, channels interleaved. A
// format the device cannot play exactly (rate, channels, width) is refused
// with WAVERR_BADFORMAT; nothing is ever played converted wrongly. fdwOpen:
// CALLBACK_FUNCTION with dwCallback (or CALLBACK_NULL), optionally
// WAVE_ALLOWSYNC and WAVE_MAPPED. On success *phwo is the new handle and
// WOM_OPEN follows on the driver thread.
MMRESULT waveOutOpen(HWAVEOUT* phwo, std::uint32_t uDeviceID, const TSvWaveFormatExtensible* pwfx,
                     TWaveOutProc dwCallback, std::uintptr_t dwInstance, std::uint32_t fdwOpen);

// Marks a header prepared (sets WHDR_PREPARED); preparing a prepared header
// does nothing. Refused (WAVERR_STILLPLAYING) while the header is queued.
MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, std::uint32_t cbwh);

// Queues a prepared header behind those written before (clears WHDR_DONE,
// sets WHDR_INQUEUE). A header without WHDR_PREPARED is refused with
// WAVERR_UNPREPARED, one already queued with WAVERR_STILLPLAYING, a length
// that is not a whole number of frames with MMSYSERR_INVALPARAM.
MMRESULT waveOutWrite(HWAVEOUT hwo, WAVEHDR* pwh, std::uint32_t cbwh);

// Stops playing where it is; queued headers stay queued. Pausing a paused
// device does nothing.
MMRESULT waveOutPause(HWAVEOUT hwo);

// Plays on from where a pause stopped. Restarting a playing device does
// nothing.
MMRESULT waveOutRestart(HWAVEOUT hwo);

// Stops playing and hands every queued header back as done (see above).
MMRESULT waveOutReset(HWAVEOUT hwo);

// Clears WHDR_PREPARED. Refused (WAVERR_STILLPLAYING) while the header is
// queued; an unprepared header is left as it is.
MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, std::uint32_t cbwh);

// Closes the device (see above). The handle is invalid afterwards.
MMRESULT waveOutClose(HWAVEOUT hwo);

// Closes the device although headers are still queued, for a device that
// cannot be reset: the device's opening ends at once, so that once this
// returns nothing reads any header of it any more. The headers it still
// held come back as done, in writing order, then WOM_CLOSE; as with
// waveOutClose, every callback has returned when this returns and none
// follows. The handle is invalid afterwards. Refused from within the
// callback (MMSYSERR_NOTSUPPORTED).
MMRESULT WaveOutForceClose(HWAVEOUT hwo);

// The device name of a capabilities record as UTF-8.
std::string WaveOutCapsName(const WAVEOUTCAPSW& caps);

// ---- driver selection --------------------------------------------------------

class TWaveOutDriver;  // WaveOutDriver.h

// Installs the driver every wave-out call uses from now on. Meant for
// start-up (and for a test's set-up): refused (false) while a device is
// open. nil installs the default again.
bool WaveOutSetDriver(std::shared_ptr<TWaveOutDriver> ADriver);

// The driver in use: the installed one, else the default (ALSA), created on
// first use.
std::shared_ptr<TWaveOutDriver> WaveOutGetDriver();

}  // namespace velmora
