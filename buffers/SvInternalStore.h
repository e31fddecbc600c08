// Audio storage: the 40-byte wave-format record, the speaker positions of
// its channel mask, and the audio container whose block holds the record
// followed by the interleaved sample frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "buffers/CmInternalStore.h"
#include "platform/waveout/WaveFormat.h"
#include "platform/runtime/Interfaced.h"

namespace velmora {

// ---- wave-format record ----------------------------------------------------

// Bytes of the record; also the offset of the first frame in audio storage.
inline constexpr std::uint32_t kWaveFormatSize = 40;
static_assert(kWaveFormatSize == sizeof(TSvWaveFormatExtensible));

// ---- speakers --------------------------------------------------------------

// Speaker positions; value n is bit n of the channel mask.
enum TSvSpeaker : std::uint8_t {
  spFrontLeft = 0,
  spFrontRight = 1,
  spFrontCenter = 2,
  spSubwoofer = 3,
  spBackLeft = 4,
  spBackRight = 5,
  spFrontLeftOfCenter = 6,
  spFrontRightOfCenter = 7,
  spBackCenter = 8,
  spSideLeft = 9,
  spSideRight = 10,
  spTopCenter = 11,
  spTopFrontLeft = 12,
  spTopFrontCenter = 13,
  spTopFrontRight = 14,
  spTopBackLeft = 15,
  spTopBackCenter = 16,
  spTopBackRight = 17,
};
inline constexpr int kSpeakerCount = 18;

// A set of speaker positions held in 32 bits with exactly the layout of
// dwChannelMask, so the two convert without translation. Channels are
// stored in ascending order of their speaker bits.
class TSvSpeakers {
 public:
  constexpr TSvSpeakers() = default;
  constexpr TSvSpeakers(std::initializer_list<TSvSpeaker> speakers) {
    for (auto s : speakers) FMask |= Bit(s);
  }
  static constexpr TSvSpeakers FromMask(std::uint32_t mask) {
    TSvSpeakers s;
    s.FMask = mask;
    return s;
  }
  constexpr std::uint32_t Mask() const { return FMask; }
  constexpr bool Contains(TSvSpeaker s) const { return (FMask & Bit(s)) != 0; }
  constexpr bool Empty() const { return FMask == 0; }
  constexpr void Include(TSvSpeaker s) { FMask |= Bit(s); }
  constexpr void Exclude(TSvSpeaker s) { FMask &= ~Bit(s); }
  friend constexpr bool operator==(TSvSpeakers a, TSvSpeakers b) { return a.FMask == b.FMask; }

 private:
  static constexpr std::uint32_t Bit(TSvSpeaker s) { return std::uint32_t(1) << static_cast<unsigned>(s); }
  std::uint32_t FMask = 0;
};

// ---- audio container -------------------------------------------------------

// Media container whose block is [record, 40 bytes][frames].
class TSvSmartAudioBuffer : public TCmSmartMediaBuffer {
 public:
  // A block of ASize bytes, contents undefined; EOutOfMemory as for the
  // memory container.
  explicit TSvSmartAudioBuffer(std::uint32_t ASize);
  // As above, then copies ASize bytes from AData when it is not nil.
  TSvSmartAudioBuffer(const void* AData, std::uint32_t ASize);
  // A block of Other's size with Other's time stamp; Preserve copies all of
  // Other's bytes, otherwise only the 40-byte record.
  TSvSmartAudioBuffer(const TSvSmartAudioBuffer* Other, bool Preserve);
  ~TSvSmartAudioBuffer() override;

  void* GetRawData() { return FDataPtr; }
  void* GetData() override { return FDataPtr; }
  std::uint32_t GetSize() override { return FSize; }
  // Copies min(own size, Other's size) bytes from the start of Other's
  // block to the start of this one.
  void CopyFrom(TSvSmartAudioBuffer* Other);
  // A new audio container made from this one; the media container's clone
  // is not involved.
  TWvSmartBuffer* Clone(bool Preserve) override;

 private:
  void* FDataPtr = nullptr;
  std::uint32_t FSize = 0;
};

}  // namespace velmora
