#include "buffers/SvAudioFormat.h"

#include <algorithm>

namespace velmora {

namespace {
std::uint32_t ClampLow16(std::uint32_t AValue) { return std::clamp<std::uint32_t>(AValue & 0xFFFFu, 1u, 32u); }
}  // namespace

TSvAudioFormatBasic::TSvAudioFormatBasic(TLockComponent* AOwnerProperty, IntfPtr<IChangeNotifyLock> ALock,
                                         std::function<void()> AOnChange)
    : TLockPersistent(AOwnerProperty, std::move(ALock), std::move(AOnChange)) {
  FWaveFormat.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  FWaveFormat.Format.cbSize = kWaveFormatExtensionSize;
  FWaveFormat.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
  SetCountChannels(2);
  SetBits(16);
  SetSampleRate(11025);
  SetChannelMask({spFrontLeft, spFrontRight});
}

template <typename Get, typename Set>
void TSvAudioFormatBasic::SetRecordField(std::uint32_t AValue, Get get, Set set) {
  auto section = WriteLock();
  if (get() == AValue) return;
  set(AValue);
  RecomputeHeader();
  Changed();
}

void TSvAudioFormatBasic::RecomputeHeader() {
  auto& f = FWaveFormat.Format;
  f.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  const std::uint32_t valid = FWaveFormat.wValidBitsPerSample;
  f.wBitsPerSample = static_cast<std::uint16_t>(valid % 8 == 0 ? valid : (valid / 8 + 1) * 8);
  f.nBlockAlign = static_cast<std::uint16_t>(std::uint32_t{f.wBitsPerSample} / 8 * f.nChannels);
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  f.cbSize = kWaveFormatExtensionSize;
  FWaveFormat.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
}

std::uint32_t TSvAudioFormatBasic::Channels() const {
  auto section = ReadLock();
  return FWaveFormat.Format.nChannels;
}

std::uint32_t TSvAudioFormatBasic::Bits() const {
  auto section = ReadLock();
  return FWaveFormat.wValidBitsPerSample;
}

std::uint32_t TSvAudioFormatBasic::SampleRate() const {
  auto section = ReadLock();
  return FWaveFormat.Format.nSamplesPerSec;
}

TSvSpeakers TSvAudioFormatBasic::ChannelMask() const {
  auto section = ReadLock();
  return TSvSpeakers::FromMask(FWaveFormat.dwChannelMask);
}

void TSvAudioFormatBasic::SetCountChannels(std::uint32_t AValue) {
  SetRecordField(
      ClampLow16(AValue), [this] { return std::uint32_t{FWaveFormat.Format.nChannels}; },
      [this](std::uint32_t v) { FWaveFormat.Format.nChannels = static_cast<std::uint16_t>(v); });
}

void TSvAudioFormatBasic::SetBits(std::uint32_t AValue) {
  SetRecordField(
      ClampLow16(AValue), [this] { return std::uint32_t{FWaveFormat.wValidBitsPerSample}; },
      [this](std::uint32_t v) { FWaveFormat.wValidBitsPerSample = static_cast<std::uint16_t>(v); });
}

void TSvAudioFormatBasic::SetSampleRate(std::uint32_t AValue) {
  SetRecordField(
      AValue, [this] { return std::uint32_t{FWaveFormat.Format.nSamplesPerSec}; },
      [this](std::uint32_t v) { FWaveFormat.Format.nSamplesPerSec = v; });
}

void TSvAudioFormatBasic::SetChannelMask(TSvSpeakers AValue) {
  SetRecordField(
      AValue.Mask(), [this] { return std::uint32_t{FWaveFormat.dwChannelMask}; },
      [this](std::uint32_t v) { FWaveFormat.dwChannelMask = v; });
}

PSvWaveFormatExtensible TSvAudioFormatBasic::GetWaveFormat() {
  auto section = ReadLock();
  return &FWaveFormat;
}

TSvAudioFormatBasic::TSettings TSvAudioFormatBasic::ReadSettings() const {
  auto section = ReadLock();
  return {FWaveFormat.Format.nChannels, FWaveFormat.wValidBitsPerSample, FWaveFormat.Format.nSamplesPerSec,
          TSvSpeakers::FromMask(FWaveFormat.dwChannelMask)};
}

void TSvAudioFormatBasic::WriteSettings(const TSettings& ASettings) {
  SetCountChannels(ASettings.Channels);
  SetBits(ASettings.Bits);
  SetSampleRate(ASettings.SampleRate);
  SetChannelMask(ASettings.ChannelMask);
}

void TSvAudioFormatBasic::Assign(const TLockPersistent& source) {
  const auto* other = dynamic_cast<const TSvAudioFormatBasic*>(&source);
  if (!other) {
    TLockPersistent::Assign(source);
    return;
  }
  const TSettings settings = other->ReadSettings();
  auto section = WriteLock();
  WriteSettings(settings);
}

void TSvAudioFormat::SetBufferSize(std::uint32_t AValue) { SetLocked(FBufferSize, std::max<std::uint32_t>(AValue, 1u)); }

void TSvAudioFormat::Assign(const TLockPersistent& source) {
  const auto* other = dynamic_cast<const TSvAudioFormat*>(&source);
  if (!other) {
    TSvAudioFormatBasic::Assign(source);
    return;
  }
  const TSettings settings = other->ReadSettings();
  const std::uint32_t size = other->BufferSize();
  auto section = WriteLock();
  WriteSettings(settings);
  SetBufferSize(size);
}

}  // namespace velmora
