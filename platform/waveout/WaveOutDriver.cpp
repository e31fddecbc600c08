/*
 * Helpers for wave-out drivers, with no shared state and no required call order.
 * WaveOutCheckFormat turns a plain PCM or extensible PCM record into a TWaveOutFormat.
 * WaveOutRaiseThreadPriority asks for round-robin scheduling for the calling thread and ignores a
 * refusal. WaveOutSetCapsName copies UTF-8 text as UTF-16 into the fixed-size name of a capability
 * record.
 */
#include "platform/waveout/WaveOutDriver.h"

#include <pthread.h>
#include <sched.h>

namespace velmora {

MMRESULT WaveOutCheckFormat(const TSvWaveFormatExtensible* AWfx, TWaveOutFormat& AFormat) {
  if (!AWfx) return MMSYSERR_INVALPARAM;
  const tWAVEFORMATEX& f = AWfx->Format;
  TWaveOutFormat out;
  out.Rate = f.nSamplesPerSec;
  out.Channels = f.nChannels;
  out.ContainerBits = f.wBitsPerSample;
  out.ValidBits = f.wBitsPerSample;
  out.BlockAlign = f.nBlockAlign;
  if (f.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
    if (f.cbSize < kWaveFormatExtensionSize || !(AWfx->SubFormat == KSDATAFORMAT_SUBTYPE_PCM))
      return WAVERR_BADFORMAT;
    // A valid-bit count of 0 means all of the container's bits are in use.
    out.ValidBits = AWfx->wValidBitsPerSample ? AWfx->wValidBitsPerSample : f.wBitsPerSample;
    out.ChannelMask = AWfx->dwChannelMask;
    out.Record = *AWfx;
  } else if (f.wFormatTag == WAVE_FORMAT_PCM) {
    out.Record.Format = f;
    out.Record.Format.cbSize = 0;
  } else {
    return WAVERR_BADFORMAT;
  }
  const bool widthOk = out.ContainerBits == 8 || out.ContainerBits == 16 || out.ContainerBits == 24 ||
                       out.ContainerBits == 32;
  if (!widthOk || out.ValidBits == 0 || out.ValidBits > out.ContainerBits) return WAVERR_BADFORMAT;
  if (out.Channels < 1 || out.Channels > 32 || out.Rate == 0) return WAVERR_BADFORMAT;
  if (out.BlockAlign != out.Channels * out.ContainerBits / 8) return WAVERR_BADFORMAT;
  // Example: 2 channels of 16 bits give a BlockAlign of 4, so 44100 Hz needs nAvgBytesPerSec of
  // 176400.
  if (f.nAvgBytesPerSec != std::uint64_t(out.Rate) * out.BlockAlign) return WAVERR_BADFORMAT;
  AFormat = out;
  return MMSYSERR_NOERROR;
}

void WaveOutRaiseThreadPriority() {
  sched_param p{};
  p.sched_priority = 10;
  pthread_setschedparam(pthread_self(), SCHED_RR, &p);
}

void WaveOutSetCapsName(WAVEOUTCAPSW& ACaps, const std::string& AName) {
  std::size_t n = 0;  // UTF-16 units written
  std::size_t i = 0;
  while (i < AName.size()) {
    const auto b = static_cast<unsigned char>(AName[i]);
    // Lead-byte patterns are 110xxxxx, 1110xxxx and 11110xxx; a continuation byte or 0xF8 and
    // above gives 0.
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    std::uint32_t c = 0xFFFD;
    if (len == 0 || i + len > AName.size()) {
      len = 1;  // not UTF-8: one replacement character per byte
    } else {
      c = len == 1 ? b : b & (0x7F >> len);
      for (std::size_t k = 1; k < len; ++k) {
        const auto t = static_cast<unsigned char>(AName[i + k]);
        if ((t & 0xC0) != 0x80) {
          c = 0xFFFD;
          // The byte that broke the sequence is read again as the start of the next character.
          len = k;
          break;
        }
        c = (c << 6) | (t & 0x3F);
      }
    }
    const std::size_t units = c >= 0x10000 ? 2 : 1;
    // Keeps one unit for the terminating zero and never splits a surrogate pair.
    if (n + units > MAXPNAMELEN - 1) break;
    if (units == 2) {
      // Example: U+1F600 becomes 0xD83D followed by 0xDE00.
      ACaps.szPname[n++] = char16_t(0xD800 + ((c - 0x10000) >> 10));
      ACaps.szPname[n++] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      ACaps.szPname[n++] = char16_t(c);
    }
    i += len;
  }
  for (; n < MAXPNAMELEN; ++n) ACaps.szPname[n] = 0;
}

}  // namespace velmora
