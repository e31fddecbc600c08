// The audio buffer: interleaved PCM frames that carry their own format.
//
// One 32-byte aligned storage block holds the 40-byte wave-format record
// followed by the frames; everything the buffer knows about its shape is
// read back from that record, so a buffer built on another buffer's
// storage needs no format argument. Copies share the storage, reads go in
// place, and the first write through a buffer whose storage has another
// owner gives it a private clone.
//
// Sample encodings by container width: 8 bits unsigned, 16 bits signed,
// 24 bits as 3 bytes little-endian signed, 32 bits signed. Valid bits below
// the container width use the same container (12 bits live in 16).
#pragma once

#include <cstdint>

#include "buffers/CmSimpleMediaBuffer.h"
#include "buffers/SvInternalStore.h"

namespace velmora {

class ISvAudioBuffer : public virtual ICmMediaBuffer {
 public:
  static constexpr TGUID IID = TGUID::Parse("{49372BB8-FFDD-437C-A9D3-BA5DFB8A3B97}");
  virtual std::uint32_t GetChannels() = 0;
  // Valid bits per sample.
  virtual std::uint32_t GetBitsPerSample() = 0;
  virtual std::uint32_t GetSampleRate() = 0;
  // Bytes per frame.
  virtual std::uint32_t GetDataStep() = 0;
  virtual TSvSpeakers GetChannelMask() = 0;
  // Container bits per sample: 8, 16, 24 or 32.
  virtual std::uint32_t GetSampleBitWidth() = 0;
  // A copy of the record, valid whatever happens to the buffer later.
  virtual TSvWaveFormatExtensible CopyWaveFormat() = 0;
  // Offset of the first frame in the storage block (40).
  virtual std::uint32_t GetDataOffset() = 0;
  // Every sample of every channel (or of one channel) equals AValue, as
  // GetSample reads it (8-bit samples as 0..255). True without frames.
  virtual bool IsEqualToValue(std::int32_t AValue) = 0;
  virtual bool IsChannelEqualToValue(std::uint32_t AChannel, std::int32_t AValue) = 0;
  // The first frame: in place; after Unique(False); after Unique(True).
  virtual void* Read() = 0;
  virtual void* Write() = 0;
  virtual void* Modify() = 0;
  // One sample. ERangeError "Channel out of range = %u" is checked before
  // "Index out of range = %u". SetSample makes the storage unique first,
  // even when a check then fails.
  virtual std::int32_t GetSample(std::uint32_t AIndex, std::uint32_t AChannel) = 0;
  virtual void SetSample(std::uint32_t AIndex, std::uint32_t AChannel, std::int32_t AValue) = 0;

  // ---- bulk sample operations ----
  // One code path per sample width. 8-bit samples are unsigned with their
  // silence at 127: the arithmetic with another buffer and the channel
  // extractions remove and restore that offset, SetValue adds it to its
  // value and Zero writes it, while the constant operations, SetChannelValue
  // and ScaleBy work on the stored byte. A buffer whose storage another
  // buffer shares is detached before it is written; the other keeps its
  // samples. A channel at or above the channel count raises ERangeError
  // "Channel out of range = %u" and writes nothing.

  // Self := Self op Right over the shorter of the two frame counts. A
  // one-channel Right combines into every channel; otherwise channels are
  // matched by speaker position and unmatched ones are left alone. Right
  // must hold samples of Self's container width: a missing Right or another
  // width raises EArgumentException naming both and writes nothing.
  //   8 bits: modulo 256 around 127 (a divisor of 127 gives 127);
  //   16 bits: saturating, the quotient rounded half to even;
  //   24 and 32 bits: wrapping, the quotient truncated; a zero divisor gives
  //   the type's extreme by the dividend's sign (0 / 0 gives 0), and
  //   -2147483648 / -1 gives 2147483647.
  virtual void Add(const IntfPtr<ISvAudioBuffer>& Right) = 0;
  virtual void Subtract(const IntfPtr<ISvAudioBuffer>& Right) = 0;
  virtual void Multiply(const IntfPtr<ISvAudioBuffer>& Right) = 0;
  virtual void Divide(const IntfPtr<ISvAudioBuffer>& Right) = 0;
  // Every sample := AValue (8 bits: its low byte plus 127, modulo 256;
  // 24 bits: its three low bytes as they are).
  virtual void SetValue(std::int32_t AValue) = 0;
  // Every sample op AValue (8 and 16 bits: AValue's low byte or word),
  // saturating, quotients rounded half to even; 24 bits wrapping with
  // truncated quotients; 32 bits saturating, quotients truncated. A zero
  // divisor leaves the samples unchanged.
  virtual void AddValue(std::int32_t AValue) = 0;
  virtual void SubtractValue(std::int32_t AValue) = 0;
  virtual void MultiplyValue(std::int32_t AValue) = 0;
  virtual void DivideValue(std::int32_t AValue) = 0;
  // Every sample of one channel := AValue (8 bits: the low byte as is;
  // 24 bits: the low three bytes, the third byte's top bit set for any
  // negative value).
  virtual void SetChannelValue(std::uint32_t AChannel, std::int32_t AValue) = 0;
  // As the whole-buffer forms on one channel, except that 32-bit samples
  // wrap instead of saturating; the other channels keep their samples.
  virtual void AddChannelValue(std::uint32_t AChannel, std::int32_t AValue) = 0;
  virtual void SubtractChannelValue(std::uint32_t AChannel, std::int32_t AValue) = 0;
  virtual void MultiplyChannelValue(std::uint32_t AChannel, std::int32_t AValue) = 0;
  virtual void DivideChannelValue(std::uint32_t AChannel, std::int32_t AValue) = 0;
  // Every sample := silence (127 for 8 bits, else 0).
  virtual void Zero() = 0;
  // Every sample := AFactor x sample rounded half to even, kept to its low
  // bits (wrapping). 1 changes nothing and leaves shared storage shared.
  virtual void ScaleBy(double AFactor) = 0;

  // Frames. 0 does nothing; shrinking keeps the block; growing keeps it
  // when solely owned and large enough, otherwise moves to a new block
  // (old frames copied when PreserveData).
  virtual void Resize(std::uint32_t Size, bool PreserveData) = 0;
  // A new buffer with one element per frame of channel AChannel: 8-bit
  // samples minus 127, wider samples as stored, unscaled. Nil for a
  // container width other than 8, 16, 24 or 32.
  virtual IntfPtr<IWvIntegerBuffer> GetChannelIntegerBuffer(std::uint32_t AChannel) = 0;
  virtual IntfPtr<IWvRealBuffer> GetChannelRealBuffer(std::uint32_t AChannel) = 0;
};

class TSvAudioBuffer : public TCmMediaBuffer, public virtual ISvAudioBuffer {
 public:
  // Creating constructors: a new storage block and record. Sizes count
  // frames. A storage size of 2^31 bytes or more, or one the heap refuses,
  // raises EOutOfMemory; a frame (container bytes x channels) larger than
  // the record's 16-bit block align raises ERangeError; a negative frame or
  // channel count that would leave less than the record fails an assertion.

  // No frames: 1 channel, 8 bits, 11025 Hz, mask [spFrontLeft].
  static IntfPtr<TSvAudioBuffer> Create();
  // Mask: the lowest AChannels bits (shift count modulo 32).
  static IntfPtr<TSvAudioBuffer> CreateSize(std::int32_t ARate, std::int32_t ABitsPerSample, std::int32_t AChannels,
                                            std::int32_t ASize);
  // Mask from ASpeakerMask by the channel-mask rule (ChannelMaskRule).
  static IntfPtr<TSvAudioBuffer> CreateSizeEx(std::int32_t ARate, std::int32_t ABitsPerSample,
                                              std::int32_t AChannels, std::int32_t ASize, TSvSpeakers ASpeakerMask);
  // As CreateSize, then GetByteSize bytes copied from AData (not nil).
  static IntfPtr<TSvAudioBuffer> CreateData(const void* AData, std::int32_t ARate, std::int32_t ABitsPerSample,
                                            std::int32_t AChannels, std::int32_t ASize);
  // As CreateData with ASpeakerMask taken unchanged (an empty set stays 0).
  static IntfPtr<TSvAudioBuffer> CreateDataEx(const void* AData, std::int32_t ARate, std::int32_t ABitsPerSample,
                                              std::int32_t AChannels, std::int32_t ASize, TSvSpeakers ASpeakerMask);
  // CreateSizeEx with the rate, valid bits, channels and mask of the record
  // (not nil); its other fields are not read.
  static IntfPtr<TSvAudioBuffer> CreateWaveFormat(const TSvWaveFormatExtensible* AWaveFormat, std::int32_t ASize);

  // Sharing constructors: a second view on an existing buffer's storage.
  static IntfPtr<TSvAudioBuffer> CreateEx(TSvAudioBuffer* Other);
  // Other must be an audio buffer (EIntfCastError otherwise). Sinks wrap
  // every received buffer with it.
  static IntfPtr<TSvAudioBuffer> CreateUniversal(const IntfPtr<IWvData>& Other);
  // Despite the name no sample is copied until one of the two writes.
  static IntfPtr<TSvAudioBuffer> CreateCopy(const IntfPtr<ISvAudioBuffer>& Other);

  // A new buffer of Create's shape with count 0, for the class registry.
  static IInterface* NewInstance();

  IntfPtr<IWvData> MakeCopy() override;
  // Bytes of sample data, the record not counted.
  std::uint32_t GetByteSize() override;
  // Frames.
  std::uint32_t GetSize() override;
  std::uint32_t GetDataByteSize();
  virtual TSvSmartAudioBuffer* CreateDataContainer(std::uint32_t ASize);
  // Frames: copies channel by channel into another audio buffer
  // (CopyChannelMapped); into any other data buffer, bytes counted from the
  // first sample.
  void CopyData(std::uint32_t ASrcIndex, const IntfPtr<IWvDataBuffer>& ADest, std::uint32_t ADestIndex,
                std::uint32_t ACount) override;

  std::uint32_t GetChannels() override { return FChannels; }
  std::uint32_t GetBitsPerSample() override { return FBitsPerSample; }
  std::uint32_t GetSampleRate() override;
  std::uint32_t GetDataStep() override { return FDataStep; }
  TSvSpeakers GetChannelMask() override { return FChannelMask; }
  std::uint32_t GetSampleBitWidth() override { return FSampleBitWidth; }
  TSvWaveFormatExtensible CopyWaveFormat() override;
  std::uint32_t GetDataOffset() override;
  bool IsEqualToValue(std::int32_t AValue) override;
  bool IsChannelEqualToValue(std::uint32_t AChannel, std::int32_t AValue) override;
  void* Read() override;
  void* Write() override;
  void* Modify() override;
  std::int32_t GetSample(std::uint32_t AIndex, std::uint32_t AChannel) override;
  void SetSample(std::uint32_t AIndex, std::uint32_t AChannel, std::int32_t AValue) override;
  void Add(const IntfPtr<ISvAudioBuffer>& Right) override;
  void Subtract(const IntfPtr<ISvAudioBuffer>& Right) override;
  void Multiply(const IntfPtr<ISvAudioBuffer>& Right) override;
  void Divide(const IntfPtr<ISvAudioBuffer>& Right) override;
  void SetValue(std::int32_t AValue) override;
  void AddValue(std::int32_t AValue) override;
  void SubtractValue(std::int32_t AValue) override;
  void MultiplyValue(std::int32_t AValue) override;
  void DivideValue(std::int32_t AValue) override;
  void SetChannelValue(std::uint32_t AChannel, std::int32_t AValue) override;
  void AddChannelValue(std::uint32_t AChannel, std::int32_t AValue) override;
  void SubtractChannelValue(std::uint32_t AChannel, std::int32_t AValue) override;
  void MultiplyChannelValue(std::uint32_t AChannel, std::int32_t AValue) override;
  void DivideChannelValue(std::uint32_t AChannel, std::int32_t AValue) override;
  void Zero() override;
  void ScaleBy(double AFactor) override;
  void Resize(std::uint32_t Size, bool PreserveData) override;
  IntfPtr<IWvIntegerBuffer> GetChannelIntegerBuffer(std::uint32_t AChannel) override;
  IntfPtr<IWvRealBuffer> GetChannelRealBuffer(std::uint32_t AChannel) override;

  // The storage container; setting it only stores it (no counting).
  TSvSmartAudioBuffer* pBuffer() const { return static_cast<TSvSmartAudioBuffer*>(FDataContainer); }
  void SetpBuffer(TSvSmartAudioBuffer* AContainer) { SetDataContainer(AContainer); }

 protected:
  // Creating: new storage for the shape, the record written with AMask as
  // it stands, then the fields loaded; AData (may be nil) fills the frames.
  TSvAudioBuffer(std::int32_t ARate, std::int32_t ABitsPerSample, std::int32_t AChannels, std::int32_t ASize,
                 std::uint32_t AMask, const void* AData);
  // Sharing: AContainer counted once more, fields loaded from its record.
  TSvAudioBuffer(const IntfPtr<IWvData>& AOther, TSvSmartAudioBuffer* AContainer, std::uint32_t AByteSize);

  // Loads the fields and the first-frame pointer from the record at the
  // head of the current block.
  void DataChanged() override;
  // Audio containers only: the buffer reads its shape from the record at
  // the head of the block.
  bool AcceptsContainer(TWvSmartBuffer* AContainer) const override;
  // FByteSize counts the record ahead of the first sample.
  std::uint32_t HeadByteSize() const override { return FDataOffset; }
  // "Size" (frames), "Channels", "BitsPerSample", "SampleRate",
  // "ChannelMask", in this order. Reading stops, changing nothing, at the
  // first missing value; a shape other than the buffer's own moves it to a
  // new block of that shape (a shape the constructors refuse is refused
  // here too, changing nothing).
  void ReadLayout(TSerialReader& AReader) override;
  void WriteLayout(TSerialWriter& AWriter) override;

 private:
  // Fails the channel check, then the index check.
  void CheckSample(std::uint32_t AIndex, std::uint32_t AChannel);

  // The bulk operations' shared steps (defined with them). AOp selects the
  // operation: 0 add, 1 subtract, 2 multiply, 3 divide.
  void CheckChannel(std::uint32_t AChannel);
  void CombineWith(int AOp, const IntfPtr<ISvAudioBuffer>& Right);
  void ApplyValue(int AOp, std::int32_t AValue);
  void ApplyChannelValue(int AOp, std::uint32_t AChannel, std::int32_t AValue);
  // Runs APass(source, destination) over the samples: in place when the
  // storage has one owner, otherwise from the shared samples into fresh
  // storage of Self's own.
  template <typename Pass>
  void SamplePass(Pass APass);

  std::uint32_t FChannels = 0;
  std::uint32_t FBitsPerSample = 0;
  TSvSpeakers FChannelMask;
  std::uint32_t FSampleBitWidth = 0;
  std::uint32_t FDataStep = 0;
  std::uint32_t FDataOffset = 0;
  PSvWaveFormatExtensible FWaveFormat = nullptr;
};

// Container bits for valid bits: rounded up to a multiple of 8 (0 stays 0).
std::int32_t ContainerBits(std::int32_t ABitsPerSample);

// The complete PCM record of a shape: container bits from the valid bits,
// block align and byte rate derived, AMask as the channel mask.
TSvWaveFormatExtensible MakeWaveFormat(std::int32_t ARate, std::int32_t ABitsPerSample, std::int32_t AChannels,
                                       std::uint32_t AMask);

// The channel mask a buffer of AChannels channels records for a requested
// speaker set: an empty set gives the lowest AChannels bits; otherwise only
// the lowest AChannels set bits among positions 0..15 are kept when there
// are that many, and the mask stays whole when the AChannels-th set bit is
// position 16 or later, or there are fewer set bits than channels (position
// 17 is never examined). 0 channels clear the mask.
std::uint32_t ChannelMaskRule(std::uint32_t ASpeakerMask, std::int32_t AChannels);

// Converts ACount samples of one strided channel between container widths
// of 8, 16, 24 and 32 bits (steps in bytes). Equal widths, or any other
// width on either side, leave the destination as it was. Each pair keeps
// the 8-bit zero of its routine: the library scalers map 0..255 linearly
// onto the full signed range (zero 127.5 going up, 128 coming down), the
// 24-bit scalers use 127.
void ConvertSampleWidth(const void* ASrc, std::uint32_t ASrcBits, std::int32_t ASrcStep, void* ADst,
                        std::uint32_t ADstBits, std::int32_t ADstStep, std::uint32_t ACount);

// Copies ACount frames from ASource (from frame ASrcIndex) into ADest (from
// frame ADestIndex), channel by channel, matched by speaker position:
// destination channels without a source channel are set to 0 over those
// frames, source channels the destination lacks are not copied, and
// differing widths are converted. The destination is made unique, its
// contents kept, before it is written; the source is read from the block
// it held at the call, even when it is the destination itself, so a copy
// within one buffer, shared or not, gives the result of a copy from the
// unchanged frames. A buffer's
// channels are the first GetChannels set bits of its mask; mask bits beyond
// them name no channel.
void CopyChannelMapped(TSvAudioBuffer* ASource, std::uint32_t ASrcIndex, TSvAudioBuffer* ADest,
                       std::uint32_t ADestIndex, std::uint32_t ACount);

// Unit start-up: registers TSvAudioBuffer with the class registry.
namespace SvSimpleAudioBuffer {
void Initialization();
void Finalization();
}  // namespace SvSimpleAudioBuffer

}  // namespace velmora
