// Audio format settings of a source component: channels, valid bits, sample
// rate, channel mask and frames per buffer, with a complete wave-format
// record kept in step on every change so the owner can hand it out as it
// is. The object works under its owner's component lock and calls the
// owner's change procedure once per effective change.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "buffers/SvInternalStore.h"
#include "platform/runtime/LockComponent.h"

namespace velmora {

class TSvAudioFormatBasic : public TLockPersistent {
 public:
  // Builds the record's fixed fields, then sets Channels 2, Bits 16,
  // SampleRate 11025 and ChannelMask [spFrontLeft, spFrontRight] through the
  // property writes, each of which recomputes the record and calls
  // AOnChange.
  TSvAudioFormatBasic(TLockComponent* AOwnerProperty, IntfPtr<IChangeNotifyLock> ALock,
                      std::function<void()> AOnChange);

  // Reads take the owner's read lock.
  std::uint32_t Channels() const;
  std::uint32_t Bits() const;
  std::uint32_t SampleRate() const;
  TSvSpeakers ChannelMask() const;

  // Writes: clamp, then under the owner's write lock compare and, only when
  // the value differs, assign, recompute the record and call the change
  // procedure. Channels and Bits keep the value's low 16 bits, then clamp
  // to 1..32; SampleRate and ChannelMask take any value. The mask is not
  // reconciled with the channel count.
  void SetCountChannels(std::uint32_t AValue);
  void SetBits(std::uint32_t AValue);
  void SetSampleRate(std::uint32_t AValue);
  void SetChannelMask(TSvSpeakers AValue);

  // The address of the held record (not a copy), taken under the read lock
  // for the call only: copy it while the owner's lock is held when the
  // values are needed later.
  PSvWaveFormatExtensible GetWaveFormat();

  // Copies another format object's settings: they are read first, under
  // the other object's read lock alone, then written under this object's
  // write lock. Never holding both locks at once, two objects assigned to
  // each other on two threads cannot wait for each other.
  void Assign(const TLockPersistent& source) override;

 protected:
  // The four record settings, read together.
  struct TSettings {
    std::uint32_t Channels;
    std::uint32_t Bits;
    std::uint32_t SampleRate;
    TSvSpeakers ChannelMask;
  };
  // Under the read lock.
  TSettings ReadSettings() const;
  // Each setting through its property write; the caller holds the write
  // lock so that the four changes are seen together.
  void WriteSettings(const TSettings& ASettings);

  // Sets one record field the guarded way; the record is recomputed after
  // an effective change.
  template <typename Get, typename Set>
  void SetRecordField(std::uint32_t AValue, Get get, Set set);
  // Derived record fields from the property fields.
  void RecomputeHeader();

  TSvWaveFormatExtensible FWaveFormat{};
};

class TSvAudioFormat : public TSvAudioFormatBasic {
 public:
  using TSvAudioFormatBasic::TSvAudioFormatBasic;

  // Frames per buffer: read without a lock; a write clamps to at least 1.
  // Not part of the record.
  std::uint32_t BufferSize() const { return FBufferSize.load(std::memory_order_relaxed); }
  void SetBufferSize(std::uint32_t AValue);

  void Assign(const TLockPersistent& source) override;

 private:
  std::atomic<std::uint32_t> FBufferSize{1024};
};

}  // namespace velmora
