// The 40-byte wave-format record (WAVEFORMATEXTENSIBLE). It describes every
// audio stream, heads every audio storage block and is what the output hands
// to the wave-out device, so the device layer and the buffers share this one
// definition and its bytes are fixed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/runtime/Interfaced.h"

namespace velmora {

// Format tag of a plain PCM record (only the leading 16 bytes are used).
inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
// Format tag of the extensible record, and the size of its extension.
inline constexpr std::uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;
inline constexpr std::uint16_t kWaveFormatExtensionSize = 22;
// The PCM sub-format, stored as 01 00 00 00 00 00 10 00 80 00 00 AA 00 38 9B 71.
inline constexpr TGUID KSDATAFORMAT_SUBTYPE_PCM = TGUID::Parse("{00000001-0000-0010-8000-00AA00389B71}");

#pragma pack(push, 1)
// The leading 18 bytes of the record (WAVEFORMATEX).
struct tWAVEFORMATEX {
  std::uint16_t wFormatTag;
  std::uint16_t nChannels;
  std::uint32_t nSamplesPerSec;
  std::uint32_t nAvgBytesPerSec;
  std::uint16_t nBlockAlign;
  std::uint16_t wBitsPerSample;
  std::uint16_t cbSize;
};

// WAVEFORMATEXTENSIBLE: 40 bytes, little-endian, packed.
struct TSvWaveFormatExtensible {
  tWAVEFORMATEX Format;
  union {
    std::uint16_t wValidBitsPerSample;
    std::uint16_t wSamplesPerBlock;
    std::uint16_t wReserved;
  };
  std::uint32_t dwChannelMask;
  TGUID SubFormat;
};
#pragma pack(pop)

using PSvWaveFormatExtensible = TSvWaveFormatExtensible*;

static_assert(sizeof(tWAVEFORMATEX) == 18);
static_assert(sizeof(TGUID) == 16);
static_assert(sizeof(TSvWaveFormatExtensible) == 40);
static_assert(offsetof(TSvWaveFormatExtensible, Format) == 0);
static_assert(offsetof(tWAVEFORMATEX, wFormatTag) == 0);
static_assert(offsetof(tWAVEFORMATEX, nChannels) == 2);
static_assert(offsetof(tWAVEFORMATEX, nSamplesPerSec) == 4);
static_assert(offsetof(tWAVEFORMATEX, nAvgBytesPerSec) == 8);
static_assert(offsetof(tWAVEFORMATEX, nBlockAlign) == 12);
static_assert(offsetof(tWAVEFORMATEX, wBitsPerSample) == 14);
static_assert(offsetof(tWAVEFORMATEX, cbSize) == 16);
static_assert(offsetof(TSvWaveFormatExtensible, wValidBitsPerSample) == 18);
static_assert(offsetof(TSvWaveFormatExtensible, dwChannelMask) == 20);
static_assert(offsetof(TSvWaveFormatExtensible, SubFormat) == 24);

}  // namespace velmora
