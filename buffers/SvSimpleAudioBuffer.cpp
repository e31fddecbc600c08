#include "buffers/SvSimpleAudioBuffer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/runtime/ClassManagement.h"
#include "platform/runtime/SysUtils.h"
#include "vecmath/IPPExtraFunctions.h"
#include "vecmath/SvBasicDispatcher.h"
#include "vecmath/Unaligned.h"
#include "vecmath/WvBasicDispatcher.h"

namespace velmora {

namespace {

constexpr std::uint16_t kRecordHead = sizeof(tWAVEFORMATEX);  // cbSize counts from here

// Storage bytes of a block for the shape: the frames plus the record. The
// product is formed wide, so a shape too large for a block (2^31 bytes or
// more) is refused instead of wrapping round to a small block that the
// record and frames would overrun.
std::uint32_t StorageBytes(std::int32_t ABitsPerSample, std::int32_t AChannels, std::int32_t ASize) {
  // The record holds the frame size in 16 bits. A larger frame would be
  // recorded cut short, and sample access, which steps by the recorded
  // size, would reach past the frames the block holds.
  const std::int64_t frame = std::int64_t{ContainerBits(ABitsPerSample) / 8} * AChannels;
  if (AChannels > 0 && frame > 0xFFFF)
    throw ERangeError(Format("A frame of %d channels of %d bits does not fit the wave-format record", AChannels,
                             ABitsPerSample));
  const std::int64_t bytes =
      std::int64_t{ContainerBits(ABitsPerSample) / 8} * ASize * AChannels + std::int64_t{kWaveFormatSize};
  VELMORA_ASSERT(bytes >= std::int64_t{kWaveFormatSize});
  if (bytes > std::numeric_limits<std::int32_t>::max())
    throw EOutOfMemory(Format("Out of memory: an audio block of %d frames x %d channels x %d bits is too large",
                              ASize, AChannels, ABitsPerSample));
  return static_cast<std::uint32_t>(bytes);
}

std::uint32_t LowestBits(std::int32_t AChannels) {
  return (std::uint32_t(1) << (static_cast<std::uint32_t>(AChannels) & 31u)) - 1u;
}

TSvAudioBuffer* AudioOf(const IntfPtr<IWvData>& AData) {
  VELMORA_ASSERT(AData);
  auto* a = dynamic_cast<TSvAudioBuffer*>(AData->GetInstance());
  if (!a) throw EIntfCastError("Interface not supported");
  return a;
}

// Whether a width is one of the four container widths.
bool KnownWidth(std::uint32_t AWidth) { return AWidth == 8 || AWidth == 16 || AWidth == 24 || AWidth == 32; }

}  // namespace

std::int32_t ContainerBits(std::int32_t ABitsPerSample) {
  return ABitsPerSample % 8 > 0 ? (ABitsPerSample / 8 + 1) * 8 : ABitsPerSample;
}

TSvWaveFormatExtensible MakeWaveFormat(std::int32_t ARate, std::int32_t ABitsPerSample, std::int32_t AChannels,
                                       std::uint32_t AMask) {
  const std::int32_t cbits = ContainerBits(ABitsPerSample);
  TSvWaveFormatExtensible wf{};
  wf.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  wf.Format.nChannels = static_cast<std::uint16_t>(AChannels);
  wf.Format.wBitsPerSample = static_cast<std::uint16_t>(cbits);
  wf.Format.nSamplesPerSec = static_cast<std::uint32_t>(ARate);
  wf.Format.nBlockAlign = static_cast<std::uint16_t>(static_cast<std::uint32_t>(cbits / 8) *
                                                     static_cast<std::uint32_t>(AChannels));
  wf.Format.nAvgBytesPerSec = std::uint32_t{wf.Format.nBlockAlign} * static_cast<std::uint32_t>(ARate);
  wf.Format.cbSize = kWaveFormatExtensionSize;
  wf.wValidBitsPerSample = static_cast<std::uint16_t>(ABitsPerSample);
  wf.dwChannelMask = AMask;
  wf.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
  return wf;
}

std::uint32_t ChannelMaskRule(std::uint32_t ASpeakerMask, std::int32_t AChannels) {
  if (ASpeakerMask == 0) return LowestBits(AChannels);
  std::uint32_t mask = ASpeakerMask;
  std::int32_t remaining = AChannels;
  std::uint32_t scanned = 0;
  for (unsigned pos = 0; pos <= 16; ++pos) {
    const std::uint32_t bit = std::uint32_t(1) << pos;
    if (remaining <= 0) return mask & scanned;
    if (mask & bit) --remaining;
    scanned |= bit;
  }
  return mask;
}

// ---- construction ----------------------------------------------------------

TSvAudioBuffer::TSvAudioBuffer(std::int32_t ARate, std::int32_t ABitsPerSample, std::int32_t AChannels,
                               std::int32_t ASize, std::uint32_t AMask, const void* AData)
    : TCmMediaBuffer(nullptr, new TSvSmartAudioBuffer(StorageBytes(ABitsPerSample, AChannels, ASize)),
                     StorageBytes(ABitsPerSample, AChannels, ASize)) {
  FWaveFormat = static_cast<PSvWaveFormatExtensible>(FDataContainer->GetData());
  const TSvWaveFormatExtensible record = MakeWaveFormat(ARate, ABitsPerSample, AChannels, AMask);
  std::memcpy(FWaveFormat, &record, sizeof record);
  NotifyDataChanged();
  if (AData)
    WvBasicDispatcher::ippsCopy_8u(static_cast<const Ipp8u*>(AData), static_cast<Ipp8u*>(Write()),
                                   static_cast<int>(GetByteSize()));
}

TSvAudioBuffer::TSvAudioBuffer(const IntfPtr<IWvData>& AOther, TSvSmartAudioBuffer* AContainer,
                               std::uint32_t AByteSize)
    : TCmMediaBuffer(AOther, AContainer, AByteSize) {
  NotifyDataChanged();
}

IntfPtr<TSvAudioBuffer> TSvAudioBuffer::Create() {
  return IntfPtr<TSvAudioBuffer>(new TSvAudioBuffer(11025, 8, 1, 0, LowestBits(1), nullptr));
}

IInterface* TSvAudioBuffer::NewInstance() {
  return static_cast<ISvAudioBuffer*>(new TSvAudioBuffer(11025, 8, 1, 0, LowestBits(1), nullptr));
}

IntfPtr<TSvAudioBuffer> TSvAudioBuffer::CreateSize(std::int32_t ARate, std::int32_t ABitsPerSample,
                                                   std::int32_t AChannels, std::int32_t ASize) {
  return IntfPtr<TSvAudioBuffer>(
      new TSvAudioBuffer(ARate, ABitsPerSample, AChannels, ASize, LowestBits(AChannels), nullptr));
}

IntfPtr<TSvAudioBuffer> TSvAudioBuffer::CreateSizeEx(std::int32_t ARate, std::int32_t ABitsPerSample,
                                                     std::int32_t AChannels, std::int32_t ASize,
                                                     TSvSpeakers ASpeakerMask) {
  return IntfPtr<TSvAudioBuffer>(new TSvAudioBuffer(ARate, ABitsPerSample, AChannels, ASize,
                                                    ChannelMaskRule(ASpeakerMask.Mask(), AChannels), nullptr));
}

IntfPtr<TSvAudioBuffer> TSvAudioBuffer::CreateData(const void* AData, std::int32_t ARate,
                                                   std::int32_t ABitsPerSample, std::int32_t AChannels,
                                                   std::int32_t ASize) {
  VELMORA_ASSERT(AData != nullptr);
  return IntfPtr<TSvAudioBuffer>(
      new TSvAudioBuffer(ARate, ABitsPerSample, AChannels, ASize, LowestBits(AChannels), AData));
}

IntfPtr<TSvAudioBuffer> TSvAudioBuffer::CreateDataEx(const void* AData, std::int32_t ARate,
                                                     std::int32_t ABitsPerSample, std::int32_t AChannels,
                                                     std::int32_t ASize, TSvSpeakers ASpeakerMask) {
  VELMORA_ASSERT(AData != nullptr);
  return IntfPtr<TSvAudioBuffer>(
      new TSvAudioBuffer(ARate, ABitsPerSample, AChannels, ASize, ASpeakerMask.Mask(), AData));
}

IntfPtr<TSvAudioBuffer> TSvAudioBuffer::CreateWaveFormat(const TSvWaveFormatExtensible* AWaveFormat,
                                                         std::int32_t ASize) {
  VELMORA_ASSERT(AWaveFormat != nullptr);
  return CreateSizeEx(static_cast<std::int32_t>(AWaveFormat->Format.nSamplesPerSec),
                      AWaveFormat->wValidBitsPerSample, AWaveFormat->Format.nChannels, ASize,
                      TSvSpeakers::FromMask(AWaveFormat->dwChannelMask));
}

IntfPtr<TSvAudioBuffer> TSvAudioBuffer::CreateEx(TSvAudioBuffer* Other) {
  VELMORA_ASSERT(Other != nullptr);
  return IntfPtr<TSvAudioBuffer>(new TSvAudioBuffer(IntfPtr<IWvData>(Other), Other->pBuffer(), Other->FByteSize));
}

IntfPtr<TSvAudioBuffer> TSvAudioBuffer::CreateUniversal(const IntfPtr<IWvData>& Other) {
  TSvAudioBuffer* a = AudioOf(Other);
  return IntfPtr<TSvAudioBuffer>(new TSvAudioBuffer(Other, a->pBuffer(), a->FByteSize));
}

IntfPtr<TSvAudioBuffer> TSvAudioBuffer::CreateCopy(const IntfPtr<ISvAudioBuffer>& Other) {
  return CreateUniversal(IntfPtr<IWvData>(Other));
}

IntfPtr<IWvData> TSvAudioBuffer::MakeCopy() { return IntfPtr<IWvData>(CreateEx(this)); }

TSvSmartAudioBuffer* TSvAudioBuffer::CreateDataContainer(std::uint32_t ASize) {
  return new TSvSmartAudioBuffer(ASize);
}

// ---- shape -----------------------------------------------------------------

void TSvAudioBuffer::DataChanged() {
  TCmMediaBuffer::DataChanged();
  auto* block = static_cast<std::uint8_t*>(FDataContainer->GetData());
  FWaveFormat = reinterpret_cast<PSvWaveFormatExtensible>(block);
  FChannels = FWaveFormat->Format.nChannels;
  FSampleBitWidth = FWaveFormat->Format.wBitsPerSample;
  FDataStep = FWaveFormat->Format.nBlockAlign;
  FChannelMask = TSvSpeakers::FromMask(FWaveFormat->dwChannelMask);
  FBitsPerSample = FWaveFormat->wValidBitsPerSample;
  FDataOffset = std::uint32_t{FWaveFormat->Format.cbSize} + kRecordHead;
  FDataPtr = block + FDataOffset;
}

bool TSvAudioBuffer::AcceptsContainer(TWvSmartBuffer* AContainer) const {
  return dynamic_cast<TSvSmartAudioBuffer*>(AContainer) != nullptr;
}

std::uint32_t TSvAudioBuffer::GetByteSize() { return FByteSize - FDataOffset; }

std::uint32_t TSvAudioBuffer::GetDataByteSize() {
  return FByteSize - (std::uint32_t{FWaveFormat->Format.cbSize} + kRecordHead);
}

std::uint32_t TSvAudioBuffer::GetSize() {
  const std::uint32_t bytes = GetByteSize();
  if (bytes == 0 || FDataStep == 0) return 0;
  return bytes / FDataStep;
}

std::uint32_t TSvAudioBuffer::GetSampleRate() { return FWaveFormat->Format.nSamplesPerSec; }

TSvWaveFormatExtensible TSvAudioBuffer::CopyWaveFormat() {
  TSvWaveFormatExtensible wf;
  std::memcpy(&wf, FWaveFormat, sizeof wf);
  return wf;
}

std::uint32_t TSvAudioBuffer::GetDataOffset() { return std::uint32_t{FWaveFormat->Format.cbSize} + kRecordHead; }

void* TSvAudioBuffer::Read() { return FDataPtr; }

void* TSvAudioBuffer::Write() {
  Unique(false);
  return FDataPtr;
}

void* TSvAudioBuffer::Modify() {
  Unique(true);
  return FDataPtr;
}

// ---- samples ---------------------------------------------------------------

void TSvAudioBuffer::CheckSample(std::uint32_t AIndex, std::uint32_t AChannel) {
  if (AChannel >= FChannels) throw ERangeError(Format("Channel out of range = %u", AChannel));
  if (AIndex >= GetSize()) throw ERangeError(Format("Index out of range = %u", AIndex));
}

std::int32_t TSvAudioBuffer::GetSample(std::uint32_t AIndex, std::uint32_t AChannel) {
  CheckSample(AIndex, AChannel);
  const std::uint8_t* frame = FDataPtr + std::size_t{AIndex} * FDataStep;
  if (FBitsPerSample <= 8) return frame[AChannel];
  if (FBitsPerSample <= 16) {
    std::int16_t v;
    std::memcpy(&v, frame + std::size_t{AChannel} * 2, sizeof v);
    return v;
  }
  const std::uint8_t* p = frame + std::size_t{AChannel} * (FSampleBitWidth / 8);
  if (FSampleBitWidth == 24) return GetSample24(p);
  std::int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void TSvAudioBuffer::SetSample(std::uint32_t AIndex, std::uint32_t AChannel, std::int32_t AValue) {
  Unique(true);
  CheckSample(AIndex, AChannel);
  std::uint8_t* frame = FDataPtr + std::size_t{AIndex} * FDataStep;
  if (FBitsPerSample <= 8) {
    frame[AChannel] = static_cast<std::uint8_t>(AValue);
    return;
  }
  if (FBitsPerSample <= 16) {
    const auto v = static_cast<std::int16_t>(AValue);
    std::memcpy(frame + std::size_t{AChannel} * 2, &v, sizeof v);
    return;
  }
  const std::uint32_t width = FSampleBitWidth / 8;
  std::uint8_t* p = frame + std::size_t{AChannel} * width;
  // Low bytes first; a container wider than 32 bits takes the 4 bytes there
  // are.
  const auto u = static_cast<std::uint32_t>(AValue);
  for (std::uint32_t i = 0; i < width && i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

bool TSvAudioBuffer::IsEqualToValue(std::int32_t AValue) {
  const std::uint32_t frames = GetSize();
  for (std::uint32_t i = 0; i < frames; ++i)
    for (std::uint32_t c = 0; c < FChannels; ++c)
      if (GetSample(i, c) != AValue) return false;
  return true;
}

bool TSvAudioBuffer::IsChannelEqualToValue(std::uint32_t AChannel, std::int32_t AValue) {
  const std::uint32_t frames = GetSize();
  for (std::uint32_t i = 0; i < frames; ++i)
    if (GetSample(i, AChannel) != AValue) return false;
  return true;
}

// ---- resize ----------------------------------------------------------------

void TSvAudioBuffer::Resize(std::uint32_t Size, bool PreserveData) {
  if (Size == 0) return;
  const TSvWaveFormatExtensible saved = CopyWaveFormat();
  const std::uint64_t wanted = std::uint64_t{FDataStep} * Size + kWaveFormatSize;
  // Shrinking, or growing within a solely owned block, keeps the block.
  if (Size <= GetSize() || (FDataContainer->SingleOwner() && FDataContainer->GetSize() >= wanted)) {
    FByteSize = static_cast<std::uint32_t>(wanted);
    NotifyDataChanged();
    return;
  }
  if (wanted > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
    throw EOutOfMemory(Format("Out of memory: an audio block of %u frames is too large", Size));
  TSvSmartAudioBuffer* old = pBuffer();
  TSvSmartAudioBuffer* fresh = CreateDataContainer(static_cast<std::uint32_t>(wanted));
  SetDataContainer(fresh);
  std::memcpy(fresh->GetData(), &saved, sizeof saved);
  if (PreserveData) fresh->CopyFrom(old);
  old->RemoveReff(FOwnsData);
  fresh->AddReff(FOwnsData);
  FByteSize = static_cast<std::uint32_t>(wanted);
  NotifyDataChanged();
}

// ---- copies ----------------------------------------------------------------

void TSvAudioBuffer::CopyData(std::uint32_t ASrcIndex, const IntfPtr<IWvDataBuffer>& ADest,
                              std::uint32_t ADestIndex, std::uint32_t ACount) {
  VELMORA_ASSERT(ADest);
  if (auto* dest = dynamic_cast<TSvAudioBuffer*>(ADest->GetInstance())) {
    CopyChannelMapped(this, ASrcIndex, dest, ADestIndex, ACount);
    return;
  }
  TCmMediaBuffer::CopyData(ASrcIndex, ADest, ADestIndex, ACount);
}

void ConvertSampleWidth(const void* ASrc, std::uint32_t ASrcBits, std::int32_t ASrcStep, void* ADst,
                        std::uint32_t ADstBits, std::int32_t ADstStep, std::uint32_t ACount) {
  const IppiSize roi{1, static_cast<int>(ACount)};
  const auto* s8 = static_cast<const Ipp8u*>(ASrc);
  const auto* s16 = static_cast<const Ipp16s*>(ASrc);
  const auto* s32 = static_cast<const Ipp32s*>(ASrc);
  auto* d8 = static_cast<Ipp8u*>(ADst);
  auto* d16 = static_cast<Ipp16s*>(ADst);
  auto* d32 = static_cast<Ipp32s*>(ADst);
  const IppHintAlgorithm hint = ippAlgHintFast;
  // Only the four container widths pick a routine: checked one by one, so
  // no other pair can pass for one of them in the combined case number.
  if (!KnownWidth(ASrcBits) || !KnownWidth(ADstBits)) return;
  switch (ASrcBits * 100 + ADstBits) {
    case 816: SvBasicDispatcher::ippiScale_8u16s_C1R(s8, ASrcStep, d16, ADstStep, roi); break;
    case 824: Scale8uTo24s(s8, ASrcStep, d8, ADstStep, roi); break;
    case 832: SvBasicDispatcher::ippiScale_8u32s_C1R(s8, ASrcStep, d32, ADstStep, roi); break;
    case 1608: SvBasicDispatcher::ippiScale_16s8u_C1R(s16, ASrcStep, d8, ADstStep, roi, hint); break;
    case 1624: Scale16sTo24s(s16, ASrcStep, d8, ADstStep, roi); break;
    case 1632: Scale16sTo32s(s16, ASrcStep, d32, ADstStep, roi); break;
    case 2408: Scale24sTo8u(s8, ASrcStep, d8, ADstStep, roi, hint); break;
    case 2416: Scale24sTo16s(s8, ASrcStep, d16, ADstStep, roi, hint); break;
    case 2432: Scale24sTo32s(s8, ASrcStep, d32, ADstStep, roi); break;
    case 3208: SvBasicDispatcher::ippiScale_32s8u_C1R(s32, ASrcStep, d8, ADstStep, roi, hint); break;
    case 3216: Scale32sTo16s(s32, ASrcStep, d16, ADstStep, roi, hint); break;
    case 3224: Scale32sTo24s(s32, ASrcStep, d8, ADstStep, roi, hint); break;
    default: break;  // equal widths, or a width that is not 8, 16, 24 or 32
  }
}

namespace {

// Where a buffer's channels lie for the channel-mapped copy.
struct TChannelLayout {
  std::uint8_t* Start;  // first copied frame
  std::uint32_t Step;
  std::uint32_t Channels;
  std::uint32_t Mask;

  // Speaker position present as a channel: its bit is set and it is among
  // the first Channels set bits.
  bool Has(unsigned pos, std::uint32_t rank) const { return (Mask >> pos & 1u) && rank < Channels; }
  std::uint8_t* Channel(std::uint32_t rank) const {
    return Start + (std::uint64_t{Step} * rank) / Channels;
  }
};

// Sets every sample of one channel to AValue, stored at the channel's width
// (its low 8, 16, 24 or 32 bits).
void SetChannelTo(std::int32_t AValue, std::uint8_t* p, std::uint32_t bits, int step, IppiSize roi) {
  switch (bits) {
    case 8: SvBasicDispatcher::ippiSet_8u_C1R(static_cast<Ipp8u>(AValue), p, step, roi); break;
    case 16:
      SvBasicDispatcher::ippiSet_16s_C1R(static_cast<Ipp16s>(AValue), reinterpret_cast<Ipp16s*>(p), step, roi);
      break;
    case 24: Set24sStrided(AValue, p, step, roi); break;
    case 32: SvBasicDispatcher::ippiSet_32s_C1R(AValue, reinterpret_cast<Ipp32s*>(p), step, roi); break;
    default: break;
  }
}

void CopyChannel(const std::uint8_t* s, std::uint32_t sbits, int sstep, std::uint8_t* d, std::uint32_t dbits,
                 int dstep, std::uint32_t count) {
  const IppiSize roi{1, static_cast<int>(count)};
  if (sbits != dbits) {
    ConvertSampleWidth(s, sbits, sstep, d, dbits, dstep, count);
    return;
  }
  switch (sbits) {
    case 8: SvBasicDispatcher::ippiCopy_8u_C1R(s, sstep, d, dstep, roi); break;
    case 16:
      SvBasicDispatcher::ippiCopy_16s_C1R(reinterpret_cast<const Ipp16s*>(s), sstep, reinterpret_cast<Ipp16s*>(d),
                                          dstep, roi);
      break;
    case 24: Copy24sStrided(s, sstep, d, dstep, roi); break;
    case 32:
      WvBasicDispatcher::ippiCopy_32s_C1R(reinterpret_cast<const Ipp32s*>(s), sstep, reinterpret_cast<Ipp32s*>(d),
                                          dstep, roi);
      break;
    default: break;
  }
}

}  // namespace

void CopyChannelMapped(TSvAudioBuffer* ASource, std::uint32_t ASrcIndex, TSvAudioBuffer* ADest,
                       std::uint32_t ADestIndex, std::uint32_t ACount) {
  VELMORA_ASSERT(ASource != nullptr && ADest != nullptr);
  // The source is read from the block it holds at the call, the destination
  // written after it has been made unique. When both are the same shared
  // buffer, Modify moves it to a private copy and the frames come from the
  // untouched old block, so an overlapping copy shifts instead of smearing.
  // That old block is no longer held by the buffer, so a transport count
  // (not an owner: the single-owner test is unaffected) keeps it alive
  // until the copy is done.
  TWvSmartBuffer* sourceBlock = ASource->pBuffer();
  sourceBlock->AddReff(false);
  struct TRelease {
    TWvSmartBuffer* Block;
    ~TRelease() { Block->RemoveReff(false); }
  } release{sourceBlock};
  auto* srcStart = static_cast<std::uint8_t*>(ASource->Read());
  auto* dstStart = static_cast<std::uint8_t*>(ADest->Modify());
  std::uint8_t* srcFrames = srcStart + std::uint64_t{ASource->GetDataStep()} * ASrcIndex;
  // An unshared buffer copied into itself writes the block it reads: frames
  // whose ranges overlap are taken aside first, so the copy shifts them as
  // it does for a shared buffer, instead of reading what it has just
  // written.
  std::vector<std::uint8_t> staged;
  const std::size_t srcBytes = std::size_t{ASource->GetDataStep()} * ACount;
  if (RangesOverlap(srcFrames, srcBytes, dstStart + std::uint64_t{ADest->GetDataStep()} * ADestIndex,
                    std::size_t{ADest->GetDataStep()} * ACount)) {
    staged.assign(srcFrames, srcFrames + srcBytes);
    srcFrames = staged.data();
  }
  const TChannelLayout src{srcFrames, ASource->GetDataStep(), ASource->GetChannels(),
                           ASource->GetChannelMask().Mask()};
  const TChannelLayout dst{dstStart + std::uint64_t{ADest->GetDataStep()} * ADestIndex, ADest->GetDataStep(),
                           ADest->GetChannels(), ADest->GetChannelMask().Mask()};

  std::vector<std::pair<const std::uint8_t*, std::uint8_t*>> pairs;
  std::vector<std::uint8_t*> lone;
  std::uint32_t srank = 0;
  std::uint32_t drank = 0;
  for (unsigned pos = 0; pos < static_cast<unsigned>(kSpeakerCount); ++pos) {
    const bool inSrc = src.Has(pos, srank);
    const bool inDst = dst.Has(pos, drank);
    if (inSrc && inDst) {
      pairs.emplace_back(src.Channel(srank), dst.Channel(drank));
      if (pairs.size() >= src.Channels && pairs.size() >= dst.Channels) break;
    } else if (inDst) {
      lone.push_back(dst.Channel(drank));
    }
    if (inSrc) ++srank;
    if (inDst) ++drank;
  }

  const IppiSize roi{1, static_cast<int>(ACount)};
  const std::uint32_t dbits = ADest->GetSampleBitWidth();
  for (std::uint8_t* d : lone) SetChannelTo(0, d, dbits, static_cast<int>(dst.Step), roi);
  const std::uint32_t sbits = ASource->GetSampleBitWidth();
  for (const auto& [s, d] : pairs)
    CopyChannel(s, sbits, static_cast<int>(src.Step), d, dbits, static_cast<int>(dst.Step), ACount);
}

// ---- serialization ---------------------------------------------------------

void TSvAudioBuffer::WriteLayout(TSerialWriter& AWriter) {
  TCmMediaBuffer::WriteLayout(AWriter);
  AWriter.WriteInteger("Size", GetSize());
  AWriter.WriteInteger("Channels", FChannels);
  AWriter.WriteInteger("BitsPerSample", FBitsPerSample);
  AWriter.WriteInteger("SampleRate", GetSampleRate());
  AWriter.WriteSet("ChannelMask", FChannelMask.Mask());
}

void TSvAudioBuffer::ReadLayout(TSerialReader& AReader) {
  TCmMediaBuffer::ReadLayout(AReader);
  std::int64_t size = 0, channels = 0, bits = 0, rate = 0;
  std::uint32_t mask = 0;
  if (!AReader.ReadInteger("Size", size)) return;
  if (!AReader.ReadInteger("Channels", channels)) return;
  if (!AReader.ReadInteger("BitsPerSample", bits)) return;
  if (!AReader.ReadInteger("SampleRate", rate)) return;
  if (!AReader.ReadSet("ChannelMask", mask)) return;
  const auto size32 = static_cast<std::int32_t>(size);
  const auto channels32 = static_cast<std::int32_t>(channels);
  const auto bits32 = static_cast<std::int32_t>(bits);
  const auto rate32 = static_cast<std::int32_t>(rate);
  if (static_cast<std::uint32_t>(channels32) == FChannels && static_cast<std::uint32_t>(bits32) == FBitsPerSample &&
      static_cast<std::uint32_t>(rate32) == GetSampleRate() && mask == FChannelMask.Mask() &&
      static_cast<std::uint32_t>(size32) == GetSize())
    return;
  // The new block is made before the old one is let go, so a refused block
  // leaves the buffer as it was.
  const std::uint32_t storage = StorageBytes(bits32, channels32, size32);
  TSvSmartAudioBuffer* fresh = CreateDataContainer(storage);
  TWvSmartBuffer* old = FDataContainer;
  FDataContainer = fresh;
  old->RemoveReff(FOwnsData);
  fresh->AddReff(FOwnsData);
  SetDataContainer(fresh);
  FByteSize = storage;
  FWaveFormat = static_cast<PSvWaveFormatExtensible>(fresh->GetData());
  const TSvWaveFormatExtensible record = MakeWaveFormat(rate32, bits32, channels32, ChannelMaskRule(mask, channels32));
  std::memcpy(FWaveFormat, &record, sizeof record);
  NotifyDataChanged();
}

// ---- bulk sample operations --------------------------------------------------

namespace {

constexpr std::int32_t kMin24 = -8388608;
constexpr std::int32_t kMax24 = 8388607;
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

// Truncating division that never traps: a zero divisor gives lo or hi by
// the dividend's sign (0 / 0 gives 0), and kMin32 / -1 gives kMax32.
std::int32_t DivideTruncated(std::int32_t a, std::int32_t b, std::int32_t lo, std::int32_t hi) {
  if (b == 0) return a > 0 ? hi : a < 0 ? lo : 0;
  if (a == kMin32 && b == -1) return kMax32;
  return a / b;
}

// Wrapping 32-bit arithmetic (the 24- and 32-bit samples' own), with the
// quotient truncated; lo and hi bound a quotient by zero.
std::int32_t Wrapping(int AOp, std::int32_t a, std::int32_t b, std::int32_t lo, std::int32_t hi) {
  const auto ua = static_cast<std::uint32_t>(a);
  const auto ub = static_cast<std::uint32_t>(b);
  switch (AOp) {
    case 0: return static_cast<std::int32_t>(ua + ub);
    case 1: return static_cast<std::int32_t>(ua - ub);
    case 2: return static_cast<std::int32_t>(ua * ub);
    default: return DivideTruncated(a, b, lo, hi);
  }
}

// The 8-bit combination around the silence 127, modulo 256.
std::uint8_t Combine8(int AOp, std::uint8_t d, std::uint8_t r) {
  const int a = int{d} - 127;
  const int b = int{r} - 127;
  int v;
  switch (AOp) {
    case 0: v = a + b; break;
    case 1: v = a - b; break;
    case 2: v = a * b; break;
    default:
      if (b == 0) return 127;
      v = a / b;
      break;
  }
  return static_cast<std::uint8_t>(v + 127);
}

// A strided column of samples of one width, read and written as 32-bit
// values (8-bit samples as the stored byte).
struct TColumn {
  std::uint8_t* Base;
  std::int64_t Step;
  std::uint32_t Width;  // 8, 16, 24 or 32

  std::uint8_t* At(std::uint32_t i) const { return Base + Step * i; }
  std::int32_t Get(std::uint32_t i) const {
    const std::uint8_t* p = At(i);
    switch (Width) {
      case 8: return *p;
      case 16: return LoadUnaligned<std::int16_t>(p);
      case 24: return GetSample24(p);
      default: return LoadUnaligned<std::int32_t>(p);
    }
  }
  // The low bits of v; 24-bit samples through SetSample24.
  void Set(std::uint32_t i, std::int32_t v) const {
    std::uint8_t* p = At(i);
    switch (Width) {
      case 8: *p = static_cast<std::uint8_t>(v); break;
      case 16: StoreUnaligned<std::int16_t>(p, static_cast<std::int16_t>(v)); break;
      case 24: SetSample24(v, p); break;
      default: StoreUnaligned<std::int32_t>(p, v); break;
    }
  }
};

// Width class of the arithmetic with another buffer: by valid bits up to
// 16, by container beyond; 0 when there is none.
std::uint32_t ArithWidth(ISvAudioBuffer& ABuffer) {
  if (ABuffer.GetBitsPerSample() <= 8) return 8;
  if (ABuffer.GetBitsPerSample() <= 16) return 16;
  const std::uint32_t container = ABuffer.GetSampleBitWidth();
  return container == 24 || container == 32 ? container : 0;
}

// A constant divisor that the width's routines see as zero.
bool ZeroDivisor(std::uint32_t AWidth, std::int32_t AValue) {
  switch (AWidth) {
    case 8: return static_cast<std::uint8_t>(AValue) == 0;
    case 16: return static_cast<std::int16_t>(AValue) == 0;
    default: return AValue == 0;
  }
}

// Rounds half to even without relying on the thread's rounding mode, and
// keeps the low 32 bits of the integer (0 for an infinity or NaN).
std::int32_t RoundToLow32(long double v) {
  if (!std::isfinite(v)) return 0;
  long double r = std::floor(v);
  const long double frac = v - r;
  if (frac > 0.5L || (frac == 0.5L && std::fmod(r, 2.0L) != 0)) r += 1;
  constexpr long double kWrap = 4294967296.0L;
  long double m = std::fmod(r, kWrap);
  if (m < 0) m += kWrap;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(m));
}

}  // namespace

void TSvAudioBuffer::CheckChannel(std::uint32_t AChannel) {
  if (AChannel >= FChannels) throw ERangeError(Format("Channel out of range = %u", AChannel));
}

template <typename Pass>
void TSvAudioBuffer::SamplePass(Pass APass) {
  if (FDataContainer->SingleOwner()) {
    auto* p = static_cast<std::uint8_t*>(Modify());
    APass(p, p);
    return;
  }
  // The old storage stays intact for its other owners; Self's samples are
  // computed from it in one pass into storage that holds only the record.
  IntfPtr<TSvAudioBuffer> old = CreateCopy(IntfPtr<ISvAudioBuffer>(this));
  const auto* src = static_cast<const std::uint8_t*>(old->Read());
  auto* dst = static_cast<std::uint8_t*>(Write());
  APass(src, dst);
}

void TSvAudioBuffer::CombineWith(int AOp, const IntfPtr<ISvAudioBuffer>& Right) {
  if (!Right)
    throw EArgumentException(
        Format("Audio buffer arithmetic: Right is missing (no sample width); this buffer holds %u-bit samples",
               FSampleBitWidth));
  if (Right->GetSampleBitWidth() != FSampleBitWidth)
    throw EArgumentException(
        Format("Audio buffer arithmetic: Right holds %u-bit samples; this buffer holds %u-bit samples",
               Right->GetSampleBitWidth(), FSampleBitWidth));
  const std::uint32_t width = ArithWidth(*this);
  if (width == 0) return;
  const std::uint32_t frames = std::min(GetSize(), Right->GetSize());
  const std::uint32_t bytes = width / 8;

  // Channel pairs (Self, Right) by index: a mono Right feeds every channel;
  // otherwise both masks are walked in speaker order, and a position names
  // a channel only among the buffer's first GetChannels positions.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  const std::uint32_t rightChannels = Right->GetChannels();
  if (rightChannels == 1) {
    for (std::uint32_t c = 0; c < FChannels; ++c) pairs.emplace_back(c, 0);
  } else {
    const std::uint32_t selfMask = FChannelMask.Mask();
    const std::uint32_t rightMask = Right->GetChannelMask().Mask();
    std::uint32_t selfRank = 0;
    std::uint32_t rightRank = 0;
    for (unsigned pos = 0; pos < static_cast<unsigned>(kSpeakerCount); ++pos) {
      const bool inSelf = (selfMask >> pos & 1u) != 0;
      const bool inRight = (rightMask >> pos & 1u) != 0;
      if (inSelf && inRight && selfRank < FChannels && rightRank < rightChannels)
        pairs.emplace_back(selfRank, rightRank);
      if (inSelf) ++selfRank;
      if (inRight) ++rightRank;
    }
  }
  if (pairs.empty() || frames == 0) return;

  // Self first: when Right shares Self's storage, it keeps reading the old
  // block while Self moves to its own.
  auto* self = static_cast<std::uint8_t*>(Modify());
  auto* right = static_cast<std::uint8_t*>(Right->Read());
  const auto selfStep = static_cast<int>(FDataStep);
  const auto rightStep = static_cast<int>(Right->GetDataStep());
  const IppiSize roi{1, static_cast<int>(frames)};
  for (const auto& [s, r] : pairs) {
    const TColumn d{self + std::size_t{s} * bytes, selfStep, width};
    const TColumn src{right + std::size_t{r} * bytes, rightStep, width};
    if (width == 16) {
      const std::array slots{SvBasicDispatcher::ippiAdd_16s_C1IRSfs, SvBasicDispatcher::ippiSub_16s_C1IRSfs,
                             SvBasicDispatcher::ippiMul_16s_C1IRSfs, SvBasicDispatcher::ippiDiv_16s_C1IRSfs};
      slots[AOp](reinterpret_cast<const Ipp16s*>(src.Base), rightStep, reinterpret_cast<Ipp16s*>(d.Base),
                         selfStep, roi, 0);
      continue;
    }
    for (std::uint32_t i = 0; i < frames; ++i) {
      if (width == 8)
        d.Set(i, Combine8(AOp, static_cast<std::uint8_t>(d.Get(i)), static_cast<std::uint8_t>(src.Get(i))));
      else if (width == 24)
        d.Set(i, Wrapping(AOp, d.Get(i), src.Get(i), kMin24, kMax24));
      else
        d.Set(i, Wrapping(AOp, d.Get(i), src.Get(i), kMin32, kMax32));
    }
  }
}

void TSvAudioBuffer::Add(const IntfPtr<ISvAudioBuffer>& Right) { CombineWith(0, Right); }
void TSvAudioBuffer::Subtract(const IntfPtr<ISvAudioBuffer>& Right) { CombineWith(1, Right); }
void TSvAudioBuffer::Multiply(const IntfPtr<ISvAudioBuffer>& Right) { CombineWith(2, Right); }
void TSvAudioBuffer::Divide(const IntfPtr<ISvAudioBuffer>& Right) { CombineWith(3, Right); }

void TSvAudioBuffer::SetValue(std::int32_t AValue) {
  const std::uint32_t bytes = GetByteSize();
  const auto count = [&](std::uint32_t width) { return static_cast<int>(bytes / width); };
  switch (FSampleBitWidth) {
    case 8:
      WvBasicDispatcher::ippsSet_8u(static_cast<Ipp8u>(static_cast<std::uint32_t>(AValue) + 127u), static_cast<Ipp8u*>(Write()), count(1));
      break;
    case 16:
      SvBasicDispatcher::ippsSet_16s(static_cast<Ipp16s>(AValue), static_cast<Ipp16s*>(Write()), count(2));
      break;
    case 24: {
      // The fill stores the value's three low bytes as they are. The strided
      // routine sets the sign bit of the third byte for any negative value,
      // so it is given those bytes sign-extended: a value within 24 bits,
      // whose store is the plain two's-complement one.
      const auto low24 = static_cast<std::int32_t>(static_cast<std::uint32_t>(AValue) << 8) >> 8;
      Set24sStrided(low24, static_cast<Ipp8u*>(Write()), 3, IppiSize{1, count(3)});
      break;
    }
    case 32: WvBasicDispatcher::ippsSet_32s(AValue, static_cast<Ipp32s*>(Write()), count(4)); break;
    default: break;
  }
}

void TSvAudioBuffer::Zero() {
  const std::uint32_t bytes = GetByteSize();
  switch (FSampleBitWidth) {
    case 8: SetValue(0); break;
    case 16: WvBasicDispatcher::ippsZero_16s(static_cast<Ipp16s*>(Write()), static_cast<int>(bytes / 2)); break;
    case 24: WvBasicDispatcher::ippsZero_8u(static_cast<Ipp8u*>(Write()), static_cast<int>(bytes / 3 * 3)); break;
    case 32: WvBasicDispatcher::ippsZero_32s(static_cast<Ipp32s*>(Write()), static_cast<int>(bytes / 4)); break;
    default: break;
  }
}

void TSvAudioBuffer::ApplyValue(int AOp, std::int32_t AValue) {
  const std::uint32_t width = FSampleBitWidth;
  if (!KnownWidth(width)) return;
  // A zero divisor changes nothing at any width (the 8- and 16-bit routines
  // refuse it), so the storage is not even detached.
  if (AOp == 3 && ZeroDivisor(width, AValue)) return;
  const int count = static_cast<int>(GetByteSize() / (width / 8));
  SamplePass([&](const std::uint8_t* src, std::uint8_t* dst) {
    // The in-place routine on a sole owner, else the out-of-place one from
    // the shared samples.
    const auto run = [&](auto value, const auto& inPlace, const auto& outOfPlace) {
      using T = decltype(value);
      auto* d = reinterpret_cast<T*>(dst);
      if (src == dst)
        inPlace[AOp](value, d, count, 0);
      else
        outOfPlace[AOp](reinterpret_cast<const T*>(src), value, d, count, 0);
    };
    switch (width) {
      case 8:
        run(static_cast<Ipp8u>(AValue),
            std::array{SvBasicDispatcher::ippsAddC_8u_ISfs, SvBasicDispatcher::ippsSubC_8u_ISfs,
                       SvBasicDispatcher::ippsMulC_8u_ISfs, SvBasicDispatcher::ippsDivC_8u_ISfs},
            std::array{SvBasicDispatcher::ippsAddC_8u_Sfs, SvBasicDispatcher::ippsSubC_8u_Sfs,
                       SvBasicDispatcher::ippsMulC_8u_Sfs, SvBasicDispatcher::ippsDivC_8u_Sfs});
        break;
      case 16:
        run(static_cast<Ipp16s>(AValue),
            std::array{SvBasicDispatcher::ippsAddC_16s_ISfs, SvBasicDispatcher::ippsSubC_16s_ISfs,
                       SvBasicDispatcher::ippsMulC_16s_ISfs, SvBasicDispatcher::ippsDivC_16s_ISfs},
            std::array{SvBasicDispatcher::ippsAddC_16s_Sfs, SvBasicDispatcher::ippsSubC_16s_Sfs,
                       SvBasicDispatcher::ippsMulC_16s_Sfs, SvBasicDispatcher::ippsDivC_16s_Sfs});
        break;
      case 32:
        if (AOp != 3) {
          run(AValue,
              std::array{WvBasicDispatcher::ippsAddC_32s_ISfs, WvBasicDispatcher::ippsSubC_32s_ISfs,
                         WvBasicDispatcher::ippsMulC_32s_ISfs},
              std::array{WvBasicDispatcher::ippsAddC_32s_Sfs, WvBasicDispatcher::ippsSubC_32s_Sfs,
                         WvBasicDispatcher::ippsMulC_32s_Sfs});
          break;
        }
        [[fallthrough]];
      default: {
        // 24 bits, and the 32-bit division: wrapping, truncated.
        const TColumn s{const_cast<std::uint8_t*>(src), width / 8, width};
        const TColumn d{dst, width / 8, width};
        const std::int32_t lo = width == 24 ? kMin24 : kMin32;
        const std::int32_t hi = width == 24 ? kMax24 : kMax32;
        for (int i = 0; i < count; ++i) d.Set(i, Wrapping(AOp, s.Get(i), AValue, lo, hi));
        break;
      }
    }
  });
}

void TSvAudioBuffer::AddValue(std::int32_t AValue) { ApplyValue(0, AValue); }
void TSvAudioBuffer::SubtractValue(std::int32_t AValue) { ApplyValue(1, AValue); }
void TSvAudioBuffer::MultiplyValue(std::int32_t AValue) { ApplyValue(2, AValue); }
void TSvAudioBuffer::DivideValue(std::int32_t AValue) { ApplyValue(3, AValue); }

void TSvAudioBuffer::SetChannelValue(std::uint32_t AChannel, std::int32_t AValue) {
  CheckChannel(AChannel);
  const std::uint32_t width = FSampleBitWidth;
  if (!KnownWidth(width)) return;
  auto* column = static_cast<std::uint8_t*>(Modify()) + std::size_t{AChannel} * (width / 8);
  const auto step = static_cast<int>(FDataStep);
  SetChannelTo(AValue, column, width, step, IppiSize{1, static_cast<int>(GetSize())});
}

void TSvAudioBuffer::ApplyChannelValue(int AOp, std::uint32_t AChannel, std::int32_t AValue) {
  CheckChannel(AChannel);
  const std::uint32_t width = FSampleBitWidth;
  if (!KnownWidth(width)) return;
  if (AOp == 3 && ZeroDivisor(width, AValue)) return;
  // The other channels must survive, so shared storage is detached with its
  // samples and the channel is changed in place.
  auto* column = static_cast<std::uint8_t*>(Modify()) + std::size_t{AChannel} * (width / 8);
  const auto step = static_cast<int>(FDataStep);
  const std::uint32_t frames = GetSize();
  const IppiSize roi{1, static_cast<int>(frames)};
  switch (width) {
    case 8: {
      const std::array slots{SvBasicDispatcher::ippiAddC_8u_C1IRSfs, SvBasicDispatcher::ippiSubC_8u_C1IRSfs,
                             SvBasicDispatcher::ippiMulC_8u_C1IRSfs, SvBasicDispatcher::ippiDivC_8u_C1IRSfs};
      slots[AOp](static_cast<Ipp8u>(AValue), column, step, roi, 0);
      break;
    }
    case 16: {
      const std::array slots{SvBasicDispatcher::ippiAddC_16s_C1IRSfs, SvBasicDispatcher::ippiSubC_16s_C1IRSfs,
                             SvBasicDispatcher::ippiMulC_16s_C1IRSfs, SvBasicDispatcher::ippiDivC_16s_C1IRSfs};
      slots[AOp](static_cast<Ipp16s>(AValue), reinterpret_cast<Ipp16s*>(column), step, roi, 0);
      break;
    }
    default: {
      const TColumn c{column, step, width};
      const std::int32_t lo = width == 24 ? kMin24 : kMin32;
      const std::int32_t hi = width == 24 ? kMax24 : kMax32;
      for (std::uint32_t i = 0; i < frames; ++i) c.Set(i, Wrapping(AOp, c.Get(i), AValue, lo, hi));
      break;
    }
  }
}

void TSvAudioBuffer::AddChannelValue(std::uint32_t AChannel, std::int32_t AValue) {
  ApplyChannelValue(0, AChannel, AValue);
}
void TSvAudioBuffer::SubtractChannelValue(std::uint32_t AChannel, std::int32_t AValue) {
  ApplyChannelValue(1, AChannel, AValue);
}
void TSvAudioBuffer::MultiplyChannelValue(std::uint32_t AChannel, std::int32_t AValue) {
  ApplyChannelValue(2, AChannel, AValue);
}
void TSvAudioBuffer::DivideChannelValue(std::uint32_t AChannel, std::int32_t AValue) {
  ApplyChannelValue(3, AChannel, AValue);
}

void TSvAudioBuffer::ScaleBy(double AFactor) {
  if (AFactor == 1.0) return;
  const std::uint32_t width = FSampleBitWidth;
  if (!KnownWidth(width)) return;
  const std::uint32_t count = GetSize() * FChannels;
  SamplePass([&](const std::uint8_t* src, std::uint8_t* dst) {
    const TColumn s{const_cast<std::uint8_t*>(src), width / 8, width};
    const TColumn d{dst, width / 8, width};
    for (std::uint32_t i = 0; i < count; ++i)
      d.Set(i, RoundToLow32(static_cast<long double>(AFactor) * s.Get(i)));
  });
}

namespace {

// A new buffer of class TBuffer holding channel AChannel (a channel of
// ABuffer) one element per frame: 8-bit samples minus 127, wider ones as
// stored. Nil for a container width the extraction does not know.
template <typename TBuffer>
IntfPtr<TBuffer> ExtractChannel(TSvAudioBuffer& ABuffer, std::uint32_t AChannel) {
  const std::uint32_t width = ABuffer.GetSampleBitWidth();
  if (!KnownWidth(width)) return nullptr;
  const std::uint32_t step = ABuffer.GetDataStep();
  const std::uint32_t frames = step ? ABuffer.GetByteSize() / step : 0;
  IntfPtr<TBuffer> result = TBuffer::CreateSize(frames);
  auto* out = result->Write();
  const TColumn c{static_cast<std::uint8_t*>(ABuffer.Read()) + std::size_t{AChannel} * (width / 8), step, width};
  for (std::uint32_t k = 0; k < frames; ++k) out[k] = width == 8 ? c.Get(k) - 127 : c.Get(k);
  return result;
}

}  // namespace

IntfPtr<IWvIntegerBuffer> TSvAudioBuffer::GetChannelIntegerBuffer(std::uint32_t AChannel) {
  CheckChannel(AChannel);
  return ExtractChannel<TWvIntegerBuffer>(*this, AChannel);
}

IntfPtr<IWvRealBuffer> TSvAudioBuffer::GetChannelRealBuffer(std::uint32_t AChannel) {
  CheckChannel(AChannel);
  return ExtractChannel<TWvRealBuffer>(*this, AChannel);
}

// ---- unit ------------------------------------------------------------------

namespace SvSimpleAudioBuffer {

void Initialization() {
  TClassManagement::RegisterClasses({{"TSvAudioBuffer", &TSvAudioBuffer::NewInstance, {}}});
}

void Finalization() {}

}  // namespace SvSimpleAudioBuffer

}  // namespace velmora
