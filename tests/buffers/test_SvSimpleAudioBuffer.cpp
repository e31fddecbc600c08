/*
 * Checks the audio buffer that keeps a 40-byte wave-format record at the start of its block, with
 * interleaved frames after it. The cases cover the shapes the creating factories derive, the
 * channel-mask rule, shapes that are refused, sample access at each width, sharing through
 * CreateUniversal and CreateCopy, resizing, CopyData mapped by speaker, the free
 * ConvertSampleWidth routine, and serialization. BlockBytes reads from the block start, so it sees
 * the record. Read, Write and Modify return the frame area 40 bytes further in, and the owner and
 * transport counts on pBuffer show whether a block is shared.
 */
#include "buffers/SvSimpleAudioBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/runtime/ClassManagement.h"
#include "platform/runtime/Serializer.h"

namespace velmora {
namespace {

std::vector<std::uint8_t> BlockBytes(TSvAudioBuffer* b, std::uint32_t from, std::uint32_t count) {
  // The offset counts from the start of the record, not the frames, and the caller must keep from
  // + count inside the block.
  auto* p = static_cast<const std::uint8_t*>(b->pBuffer()->GetData()) + from;
  return std::vector<std::uint8_t>(p, p + count);
}

// ---- record and shape ------------------------------------------------------

TEST(AudioBuffer, RecordOfAStereo16BitBufferByteForByte) {
  auto b = TSvAudioBuffer::CreateSizeEx(44100, 16, 2, 1024, {spFrontLeft, spFrontRight});
  // 40 record bytes plus 1024 frames of 2 channels * 2 bytes, which is 40 + 4096.
  EXPECT_EQ(b->pBuffer()->GetSize(), 4136u);
  const std::vector<std::uint8_t> expected = {
      0xFE, 0xFF,              // wFormatTag
      0x02, 0x00,              // nChannels
      0x44, 0xAC, 0x00, 0x00,  // nSamplesPerSec 44100
      0x10, 0xB1, 0x02, 0x00,  // nAvgBytesPerSec 176400
      0x04, 0x00,              // nBlockAlign
      0x10, 0x00,              // wBitsPerSample
      0x16, 0x00,              // cbSize 22
      0x10, 0x00,              // wValidBitsPerSample
      0x03, 0x00, 0x00, 0x00,  // dwChannelMask
      0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
      0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71,  // PCM sub-format
  };
  EXPECT_EQ(BlockBytes(b.get(), 0, 40), expected);
  TSvWaveFormatExtensible copy = b->CopyWaveFormat();
  EXPECT_EQ(std::memcmp(&copy, expected.data(), 40), 0);

  EXPECT_EQ(b->GetSize(), 1024u);
  EXPECT_EQ(b->GetByteSize(), 4096u);
  EXPECT_EQ(b->GetDataByteSize(), 4096u);
  EXPECT_EQ(b->GetDataOffset(), 40u);
  // The frame pointer sits exactly one record length past the block start, matching GetDataOffset.
  EXPECT_EQ(static_cast<std::uint8_t*>(b->Read()), static_cast<std::uint8_t*>(b->pBuffer()->GetData()) + 40);
  // The block start is expected on a 32-byte boundary.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b->pBuffer()->GetData()) % 32, 0u);
  EXPECT_EQ(b->GetChannels(), 2u);
  EXPECT_EQ(b->GetBitsPerSample(), 16u);
  EXPECT_EQ(b->GetSampleBitWidth(), 16u);
  EXPECT_EQ(b->GetDataStep(), 4u);
  EXPECT_EQ(b->GetSampleRate(), 44100u);
  EXPECT_EQ(b->GetChannelMask(), (TSvSpeakers{spFrontLeft, spFrontRight}));
}

TEST(AudioBuffer, ShapesOfTheCreatingConstructors) {
  struct Case {
    std::int32_t rate, bits, channels, frames;
    std::uint32_t container, blockAlign, bytesPerSec, storage;
  };
  // The storage is 40 plus frames times block align, for example 40 + 1024 * 6 = 6184 and 40 + 5 *
  // 12 = 100. Widths of 20 and 12 bits round up to 24- and 16-bit containers. A width of 0 gives
  // container, align and byte rate of 0 and only the 40-byte record.
  const Case cases[] = {
      {48000, 24, 2, 1024, 24, 6, 288000, 6184},
      {48000, 20, 2, 1024, 24, 6, 288000, 6184},
      {44100, 12, 1, 10, 16, 2, 88200, 60},
      {96000, 32, 3, 5, 32, 12, 1152000, 100},
      {8000, 8, 1, 0, 8, 1, 8000, 40},
      {8000, 0, 2, 7, 0, 0, 0, 40},
  };
  for (const auto& c : cases) {
    auto b = TSvAudioBuffer::CreateSize(c.rate, c.bits, c.channels, c.frames);
    const TSvWaveFormatExtensible wf = b->CopyWaveFormat();
    EXPECT_EQ(wf.Format.wBitsPerSample, c.container) << c.bits;
    EXPECT_EQ(wf.wValidBitsPerSample, static_cast<std::uint32_t>(c.bits));
    EXPECT_EQ(wf.Format.nBlockAlign, c.blockAlign) << c.bits;
    EXPECT_EQ(wf.Format.nAvgBytesPerSec, c.bytesPerSec) << c.bits;
    EXPECT_EQ(b->pBuffer()->GetSize(), c.storage) << c.bits;
    // With no container there is no frame size, so the frame count reads as 0 whatever was
    // requested.
    EXPECT_EQ(b->GetSize(), c.container ? static_cast<std::uint32_t>(c.frames) : 0u) << c.bits;
    EXPECT_EQ(b->GetBitsPerSample(), static_cast<std::uint32_t>(c.bits));
  }

  // The plain factory gives one 8-bit channel at 11025 Hz with no frames, so the block holds only
  // the record.
  auto plain = TSvAudioBuffer::Create();
  EXPECT_EQ(plain->GetSize(), 0u);
  EXPECT_EQ(plain->GetByteSize(), 0u);
  EXPECT_EQ(plain->GetChannels(), 1u);
  EXPECT_EQ(plain->GetSampleBitWidth(), 8u);
  EXPECT_EQ(plain->GetSampleRate(), 11025u);
  EXPECT_EQ(plain->CopyWaveFormat().Format.nAvgBytesPerSec, 11025u);
  EXPECT_EQ(plain->GetChannelMask(), TSvSpeakers{spFrontLeft});
  EXPECT_EQ(plain->pBuffer()->GetSize(), 40u);
  EXPECT_TRUE(plain->IsEqualToValue(0));
}

TEST(AudioBuffer, ChannelMaskRule) {
  struct Case {
    std::uint32_t requested;
    std::int32_t channels;
    std::uint32_t recorded;
  };
  const std::uint32_t topBackRight = 1u << spTopBackRight;
  const std::uint32_t topBackCenter = 1u << spTopBackCenter;
  // Each row is checked against the free rule and against the mask that a new buffer records. For
  // example, 0x7 with 2 channels keeps the two lowest set bits, 0x3, and 0x31 with 2 channels
  // keeps bits 0 and 4, 0x11. When too few speakers are found for the channel count, the request
  // stays whole, as in 0x3 with 4 channels. Zero channels record 0.
  const Case cases[] = {
      {0, 2, 0x3},                      // empty: lowest channel bits
      {0, 6, 0x3F},
      {0x3, 2, 0x3},                    // as many speakers as channels
      {0x3, 1, 0x1},                    // keeps the lowest set bits
      {0x7, 2, 0x3},
      {0x30 | 0x1, 2, 0x11},            // gaps are kept
      {topBackRight, 1, topBackRight},  // position 17 is never scanned
      {0x1 | topBackRight, 1, 0x1},
      {0x1 | topBackCenter, 2, 0x1 | topBackCenter},  // 2nd speaker at 16: stays whole
      {0x1 | topBackCenter | topBackRight, 2, 0x1 | topBackCenter | topBackRight},
      {0x3, 4, 0x3},                    // fewer speakers than channels: whole
      {0x1 | 0x80000000u, 1, 0x1},
      {0xF, 0, 0x0},                    // no channels clear the mask
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChannelMaskRule(c.requested, c.channels), c.recorded) << std::hex << c.requested << " " << c.channels;
    auto b = TSvAudioBuffer::CreateSizeEx(44100, 16, c.channels, 4, TSvSpeakers::FromMask(c.requested));
    EXPECT_EQ(b->GetChannelMask().Mask(), c.recorded);
  }

  // CreateDataEx takes the mask as it is; CreateSize uses the lowest bits.
  const std::uint8_t data[8] = {};
  // CreateDataEx keeps the requested mask: an empty set stays 0, and two speakers on one channel
  // stay 3.
  EXPECT_EQ(TSvAudioBuffer::CreateDataEx(data, 44100, 16, 2, 2, {})->GetChannelMask().Mask(), 0u);
  EXPECT_EQ(TSvAudioBuffer::CreateDataEx(data, 44100, 16, 1, 4, {spFrontLeft, spFrontRight})->GetChannelMask().Mask(),
            3u);
  // CreateSize with 31 channels records the lowest 31 bits, and with 32 channels it records 0.
  EXPECT_EQ(TSvAudioBuffer::CreateSize(44100, 8, 32, 1)->GetChannelMask().Mask(), 0u);
  EXPECT_EQ(TSvAudioBuffer::CreateSize(44100, 8, 31, 1)->GetChannelMask().Mask(), 0x7FFFFFFFu);
}

TEST(AudioBuffer, CreateWaveFormatAndCreateDataUseTheirSources) {
  TSvWaveFormatExtensible wf = TSvAudioBuffer::CreateSizeEx(96000, 24, 2, 1, {spFrontLeft, spFrontCenter})
                                   ->CopyWaveFormat();
  // The copy is reused as the source record. The 99 is ignored: the step of 6 comes from 2
  // channels of 3 bytes.
  wf.Format.nBlockAlign = 99;  // not read
  auto b = TSvAudioBuffer::CreateWaveFormat(&wf, 256);
  EXPECT_EQ(b->GetSampleRate(), 96000u);
  EXPECT_EQ(b->GetBitsPerSample(), 24u);
  EXPECT_EQ(b->GetChannels(), 2u);
  EXPECT_EQ(b->GetDataStep(), 6u);
  EXPECT_EQ(b->GetSize(), 256u);
  EXPECT_EQ(b->GetChannelMask(), (TSvSpeakers{spFrontLeft, spFrontCenter}));

  const std::int16_t samples[4] = {1, -2, 300, -32768};
  // The samples are interleaved frame by frame, so GetSample(index, channel) reads element index *
  // 2 + channel of the array.
  auto d = TSvAudioBuffer::CreateData(samples, 44100, 16, 2, 2);
  EXPECT_EQ(d->GetSample(0, 0), 1);
  EXPECT_EQ(d->GetSample(0, 1), -2);
  EXPECT_EQ(d->GetSample(1, 0), 300);
  EXPECT_EQ(d->GetSample(1, 1), -32768);

  // Every factory that takes a source rejects a null one with EAssertionFailed.
  EXPECT_THROW(TSvAudioBuffer::CreateData(nullptr, 44100, 16, 2, 2), EAssertionFailed);
  EXPECT_THROW(TSvAudioBuffer::CreateDataEx(nullptr, 44100, 16, 2, 2, {}), EAssertionFailed);
  EXPECT_THROW(TSvAudioBuffer::CreateWaveFormat(nullptr, 2), EAssertionFailed);
  EXPECT_THROW(TSvAudioBuffer::CreateCopy(nullptr), EAssertionFailed);
}

TEST(AudioBuffer, ShapesThatCannotHaveABlockAreRefused) {
  // 2^31 bytes and more: no block (the 32-bit product would wrap to a small
  // one that the frames overrun).
  EXPECT_THROW(TSvAudioBuffer::CreateSize(44100, 32, 32, 1 << 24), EOutOfMemory);
  // 8-byte frames times 0x7FFFFFFF frames is far past 2^31 bytes. A channel count of -1 fails its
  // assertion instead.
  EXPECT_THROW(TSvAudioBuffer::CreateSize(44100, 32, 2, 0x7FFFFFFF), EOutOfMemory);
  // Less than the record.
  EXPECT_THROW(TSvAudioBuffer::CreateSize(44100, 16, -1, 4), EAssertionFailed);
  auto b = TSvAudioBuffer::CreateSize(44100, 32, 2, 4);
  // 0x10000000 frames of 8 bytes is 2^31 bytes. The failed Resize leaves the frame count at 4.
  EXPECT_THROW(b->Resize(0x10000000u, true), EOutOfMemory);
  EXPECT_EQ(b->GetSize(), 4u);
}

// The record keeps the frame size in 16 bits: a shape whose frame does not
// fit there is refused with a clear error, by the creating constructors and
// by the layout reading alike (which then leaves the buffer as it was);
// the largest frames that fit are made and reachable to their last sample.
TEST(AudioBuffer, AFrameMustFitItsRecord) {
  // The frame size is bits / 8 * channels and must stay within 65535. 16 * 32769 / 8 is 65538 and
  // is refused, while 24 * 21845 / 8 is exactly 65535 and fits.
  const struct {
    std::int32_t Bits, Channels;
    bool Fits;
  } cases[] = {{16, 32769, false}, {8, 65536, false}, {32, 16384, false}, {24, 21846, false},
               {16, 32767, true},  {8, 65535, true},  {24, 21845, true},  {32, 16383, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Channels << " channels of " << c.Bits << " bits");
    if (!c.Fits) {
      EXPECT_THROW(TSvAudioBuffer::CreateSize(48000, c.Bits, c.Channels, 1), ERangeError);
      EXPECT_THROW(TSvAudioBuffer::CreateSizeEx(48000, c.Bits, c.Channels, 2, {}), ERangeError);
      continue;
    }
    auto b = TSvAudioBuffer::CreateSize(48000, c.Bits, c.Channels, 2);
    const auto last = static_cast<std::uint32_t>(c.Channels - 1);
    EXPECT_EQ(b->GetDataStep(), static_cast<std::uint32_t>(c.Bits / 8 * c.Channels));
    // Writing and reading the last channel of the last frame proves the whole largest frame is
    // addressable. One channel past it throws.
    b->SetSample(1, last, 5);
    EXPECT_EQ(b->GetSample(1, last), 5);
    EXPECT_THROW(b->GetSample(1, last + 1), ERangeError);
  }

  // This layout asks for 32769 16-bit channels. Reading it throws ERangeError and leaves the
  // target's block, channel count and size unchanged.
  TSerialNode node;
  TSerialWriter w(node);
  w.WriteInteger("Size", 1);
  w.WriteInteger("Channels", 32769);
  w.WriteInteger("BitsPerSample", 16);
  w.WriteInteger("SampleRate", 48000);
  w.WriteSet("ChannelMask", 0);
  auto b = TSvAudioBuffer::CreateSize(44100, 16, 1, 4);
  void* block = b->Read();
  EXPECT_THROW(DeserializeObject(node, *b), ERangeError);
  EXPECT_EQ(b->Read(), block);
  EXPECT_EQ(b->GetChannels(), 1u);
  EXPECT_EQ(b->GetSize(), 4u);
}

// ---- samples ---------------------------------------------------------------

TEST(AudioBuffer, SampleAccessAtEveryWidth) {
  struct Case {
    std::int32_t bits;
    std::int32_t written;
    std::vector<std::uint8_t> stored;
    std::int32_t read;
  };
  // 8-bit samples are stored unsigned and only the low byte is kept: -1 is stored as 0xFF and
  // reads 255, and 0x1FE reads 254. Wider samples keep their low bytes and sign-extend when read:
  // 70000 is 0x11170 and reads 4464, 40000 reads -25536, and 0x01800000 reads -8388608. 12 bits
  // take two bytes.
  const Case cases[] = {
      {8, -1, {0xFF}, 255},
      {8, 127, {0x7F}, 127},
      {8, 0x1FE, {0xFE}, 254},
      {12, -3, {0xFD, 0xFF}, -3},
      {16, 70000, {0x70, 0x11}, 4464},
      {16, -32768, {0x00, 0x80}, -32768},
      {16, 40000, {0x40, 0x9C}, -25536},
      {20, 5, {0x05, 0x00, 0x00}, 5},
      {24, -2, {0xFE, 0xFF, 0xFF}, -2},
      {24, 8388607, {0xFF, 0xFF, 0x7F}, 8388607},
      {24, -8388608, {0x00, 0x00, 0x80}, -8388608},
      {24, 0x01800000, {0x00, 0x00, 0x80}, -8388608},
      {32, -2147483647 - 1, {0x00, 0x00, 0x00, 0x80}, -2147483647 - 1},
      {32, 0x12345678, {0x78, 0x56, 0x34, 0x12}, 0x12345678},
  };
  for (const auto& c : cases) {
    // Three channels, with the write going to the middle one of frame 2, so the bytes on both
    // sides of the sample can be checked.
    auto b = TSvAudioBuffer::CreateSize(44100, c.bits, 3, 4);
    const std::uint32_t width = b->GetSampleBitWidth() / 8;
    // The 0xEE fill shows any byte the write touches outside its sample.
    std::memset(b->Write(), 0xEE, b->GetByteSize());
    b->SetSample(2, 1, c.written);
    const auto* frame = static_cast<const std::uint8_t*>(b->Read()) + 2 * b->GetDataStep();
    EXPECT_EQ(std::vector<std::uint8_t>(frame + width, frame + 2 * width), c.stored) << c.bits << " " << c.written;
    EXPECT_EQ(b->GetSample(2, 1), c.read) << c.bits << " " << c.written;
    // The neighbours are untouched.
    EXPECT_EQ(frame[0], 0xEE);
    EXPECT_EQ(frame[2 * width], 0xEE);
  }
}

TEST(AudioBuffer, ChannelIsCheckedBeforeIndex) {
  // When both values are out of range, the channel is reported, as the 1024/5 row expects. The
  // index is printed as unsigned.
  auto b = TSvAudioBuffer::CreateSizeEx(44100, 16, 2, 1024, {spFrontLeft, spFrontRight});
  const struct {
    std::uint32_t index, channel;
    const char* message;
  } cases[] = {
      {0, 2, "Channel out of range = 2"},
      {1024, 0, "Index out of range = 1024"},
      {1024, 5, "Channel out of range = 5"},
      {0xFFFFFFFFu, 0, "Index out of range = 4294967295"},
  };
  for (const auto& c : cases) {
    try {
      b->GetSample(c.index, c.channel);
      ADD_FAILURE() << c.message;
    } catch (const ERangeError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }

  // SetSample detaches a shared buffer before it checks.
  auto shared = TSvAudioBuffer::CreateUniversal(IntfPtr<IWvData>(b));
  EXPECT_THROW(shared->SetSample(0, 2, 1), ERangeError);
  // The shared buffer had already moved to a block of its own when the check threw.
  EXPECT_NE(shared->Read(), b->Read());
}

TEST(AudioBuffer, EqualityToAValue) {
  auto b = TSvAudioBuffer::CreateSize(44100, 8, 2, 3);
  // 127 in every byte of 3 frames of 2 8-bit channels.
  std::memset(b->Write(), 127, b->GetByteSize());
  EXPECT_TRUE(b->IsEqualToValue(127));
  b->SetSample(2, 1, 0);
  EXPECT_FALSE(b->IsEqualToValue(127));
  EXPECT_TRUE(b->IsChannelEqualToValue(0, 127));
  EXPECT_FALSE(b->IsChannelEqualToValue(1, 127));
  EXPECT_THROW(b->IsChannelEqualToValue(2, 127), ERangeError);

  auto none = TSvAudioBuffer::CreateSize(44100, 16, 2, 0);
  EXPECT_TRUE(none->IsEqualToValue(5));
  EXPECT_TRUE(none->IsChannelEqualToValue(7, 5));  // no frames: no check
}

// ---- sharing and resize ----------------------------------------------------

TEST(AudioBuffer, UniversalCopySharesUntilItWrites) {
  // 24-bit stereo, with frame i of channel 0 holding i * 1000.
  auto a = TSvAudioBuffer::CreateSizeEx(48000, 24, 2, 64, {spFrontLeft, spFrontRight});
  for (std::uint32_t i = 0; i < 64; ++i) a->SetSample(i, 0, static_cast<std::int32_t>(i) * 1000);
  auto b = TSvAudioBuffer::CreateUniversal(IntfPtr<IWvData>(a));
  EXPECT_EQ(b->Read(), a->Read());
  EXPECT_EQ(b->GetSize(), 64u);
  EXPECT_EQ(b->GetSampleRate(), 48000u);
  EXPECT_EQ(b->GetChannelMask(), a->GetChannelMask());
  // CreateUniversal shares the block, so the block has two owners.
  EXPECT_EQ(a->pBuffer()->CountOwners(), 2);

  void* old = a->Read();
  // Modify on a shared buffer gives it a private block that carries the frames, which is why 63000
  // is still readable from b.
  auto* mine = static_cast<std::uint8_t*>(b->Modify());
  EXPECT_NE(static_cast<void*>(mine), old);
  EXPECT_EQ(b->GetSample(63, 0), 63000);
  b->SetSample(63, 0, -1);
  EXPECT_EQ(a->GetSample(63, 0), 63000);
  EXPECT_EQ(a->Read(), old);
  EXPECT_EQ(b->GetSampleRate(), 48000u);  // the clone carries the record
  EXPECT_EQ(a->pBuffer()->CountOwners(), 1);
  EXPECT_EQ(b->pBuffer()->CountOwners(), 1);

  // Write on a shared buffer gets the record without the frames copied.
  auto c = TSvAudioBuffer::CreateCopy(IntfPtr<ISvAudioBuffer>(a));
  c->Write();
  EXPECT_NE(c->Read(), a->Read());
  EXPECT_EQ(c->GetSize(), 64u);
  // The record is copied into the new block: the first 40 bytes match the source.
  EXPECT_EQ(std::memcmp(c->pBuffer()->GetData(), a->pBuffer()->GetData(), 40), 0);
}

TEST(AudioBuffer, ResizeInPlaceAndIntoANewBlock) {
  auto a = TSvAudioBuffer::CreateSize(44100, 16, 2, 8);
  for (std::uint32_t i = 0; i < 8; ++i) a->SetSample(i, 1, static_cast<std::int32_t>(i + 1));
  void* block = a->Read();

  a->Resize(0, true);  // nothing happens
  EXPECT_EQ(a->GetSize(), 8u);

  a->Resize(4, false);  // shrinking keeps the block
  EXPECT_EQ(a->GetSize(), 4u);
  EXPECT_EQ(a->Read(), block);
  // 4 frames of 2 channels * 2 bytes.
  EXPECT_EQ(a->GetByteSize(), 16u);

  a->Resize(8, true);  // sole owner, room in the block: the old frames are back
  EXPECT_EQ(a->Read(), block);
  EXPECT_EQ(a->GetSample(7, 1), 8);

  // Growing a shared buffer moves it, with the frames, to a new block; the
  // other holder keeps its own.
  auto other = TSvAudioBuffer::CreateUniversal(IntfPtr<IWvData>(a));
  a->Resize(16, true);
  EXPECT_NE(a->Read(), block);
  EXPECT_EQ(a->GetSize(), 16u);
  // 16 frames of 4 bytes plus the 40-byte record.
  EXPECT_EQ(a->pBuffer()->GetSize(), 16u * 4 + 40);
  EXPECT_EQ(a->GetSample(7, 1), 8);
  EXPECT_EQ(a->GetSampleRate(), 44100u);
  EXPECT_EQ(other->Read(), block);
  EXPECT_EQ(other->GetSize(), 8u);
  EXPECT_EQ(other->pBuffer()->CountTransports(), 1);

  // Growing without PreserveData still writes the record.
  auto lone = TSvAudioBuffer::CreateSize(22050, 24, 1, 2);
  lone->Resize(100, false);
  EXPECT_EQ(lone->GetSize(), 100u);
  EXPECT_EQ(lone->GetSampleRate(), 22050u);
  EXPECT_EQ(lone->GetSampleBitWidth(), 24u);
}

TEST(AudioBuffer, ASharedBlockIsNeverGrownInPlace) {
  auto a = TSvAudioBuffer::CreateSize(44100, 16, 1, 8);
  for (std::uint32_t i = 0; i < 8; ++i) a->SetSample(i, 0, 10 + static_cast<std::int32_t>(i));
  auto b = TSvAudioBuffer::CreateUniversal(IntfPtr<IWvData>(a));
  // Shrinking keeps the shared block, and the size is tracked per holder, so b still reports 8
  // frames.
  a->Resize(2, true);  // shrinking: same block, the other holder unchanged
  EXPECT_EQ(a->Read(), b->Read());
  EXPECT_EQ(a->GetSize(), 2u);
  EXPECT_EQ(b->GetSize(), 8u);

  // The block would hold 8 frames again, but it is shared: a new block.
  a->Resize(8, true);
  EXPECT_NE(a->Read(), b->Read());
  EXPECT_EQ(a->GetSample(7, 0), 17);
  a->SetSample(7, 0, -1);
  EXPECT_EQ(b->GetSample(7, 0), 17);
}

TEST(AudioBuffer, CreateUniversalOfANonAudioBufferIsAnInterfaceCastError) {
  // A plain block buffer has no audio interface, so CreateUniversal throws EIntfCastError.
  auto block = TWvBlockBuffer::CreateSize(4);
  EXPECT_THROW(TSvAudioBuffer::CreateUniversal(IntfPtr<IWvData>(block)), EIntfCastError);
}

// ---- channel-mapped copy ---------------------------------------------------

TEST(AudioBuffer, CopyDataMapsChannelsBySpeaker) {
  // 16-bit stereo, with channel 0 at full scale and channel 1 holding i - 2.
  auto src = TSvAudioBuffer::CreateSizeEx(48000, 16, 2, 4, {spFrontLeft, spFrontRight});
  for (std::uint32_t i = 0; i < 4; ++i) {
    src->SetSample(i, 0, 32767);
    src->SetSample(i, 1, static_cast<std::int32_t>(i) - 2);
  }
  auto dst = TSvAudioBuffer::CreateSizeEx(
      48000, 24, 6, 6, {spFrontLeft, spFrontRight, spFrontCenter, spSubwoofer, spBackLeft, spBackRight});
  std::memset(dst->Write(), 0x55, dst->GetByteSize());
  const std::int32_t untouched = 0x555555;
  // Source frames 1 to 3 go to destination frames 2 to 4. Speakers match by position in each mask,
  // and the widths convert from 16 to 24 bits.
  src->CopyData(1, IntfPtr<IWvDataBuffer>(dst), 2, 3);

  for (std::uint32_t frame = 0; frame < 6; ++frame) {
    const bool copied = frame >= 2 && frame < 5;
    // Destination frame f came from source frame f - 1, whose right sample is f - 3. Small values
    // gain a factor of 256, and full scale maps to 8388607.
    const std::int32_t srcFrame = static_cast<std::int32_t>(frame) - 1;
    EXPECT_EQ(dst->GetSample(frame, 0), copied ? 8388607 : untouched) << frame;
    EXPECT_EQ(dst->GetSample(frame, 1), copied ? (srcFrame - 2) * 256 : untouched) << frame;
    for (std::uint32_t ch = 2; ch < 6; ++ch) EXPECT_EQ(dst->GetSample(frame, ch), copied ? 0 : untouched) << frame;
  }
}

TEST(AudioBuffer, CopyDataFromMonoFillsOnlyTheMatchingSpeaker) {
  auto mono = TSvAudioBuffer::CreateSizeEx(44100, 16, 1, 3, {spFrontLeft});
  for (std::uint32_t i = 0; i < 3; ++i) mono->SetSample(i, 0, 100 + static_cast<std::int32_t>(i));
  auto stereo = TSvAudioBuffer::CreateSizeEx(44100, 16, 2, 3, {spFrontLeft, spFrontRight});
  std::memset(stereo->Write(), 0x11, stereo->GetByteSize());
  // keep shares the stereo block before the copy, so it can show whether the copy wrote into the
  // shared block.
  auto keep = TSvAudioBuffer::CreateUniversal(IntfPtr<IWvData>(stereo));
  mono->CopyData(0, IntfPtr<IWvDataBuffer>(stereo), 0, 3);
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(stereo->GetSample(i, 0), 100 + static_cast<std::int32_t>(i));
    EXPECT_EQ(stereo->GetSample(i, 1), 0);  // not duplicated
  }
  // 0x11 in both bytes reads as 0x1111.
  EXPECT_EQ(keep->GetSample(0, 0), 0x1111);  // the destination was made unique first

  // The way back: the right channel has no place in a mono buffer.
  auto back = TSvAudioBuffer::CreateSizeEx(44100, 8, 1, 3, {spFrontLeft});
  std::memset(back->Write(), 7, 3);
  stereo->SetSample(0, 0, 32767);
  stereo->CopyData(0, IntfPtr<IWvDataBuffer>(back), 0, 1);
  // Only one frame is copied, so frame 1 keeps its fill of 7.
  EXPECT_EQ(back->GetSample(0, 0), 255);  // 16 to 8 bits
  EXPECT_EQ(back->GetSample(1, 0), 7);
}

TEST(AudioBuffer, LoneEightBitChannelsAreSetToTheByteZero) {
  auto src = TSvAudioBuffer::CreateSizeEx(44100, 8, 1, 2, {spFrontRight});
  std::memset(src->Write(), 200, 2);
  auto dst = TSvAudioBuffer::CreateSizeEx(44100, 8, 2, 2, {spFrontLeft, spFrontRight});
  std::memset(dst->Write(), 127, 4);
  src->CopyData(0, IntfPtr<IWvDataBuffer>(dst), 0, 2);
  // Front left has no source speaker. It reads 0 even though the fill was 127, while front right
  // takes the source's 200.
  EXPECT_EQ(dst->GetSample(0, 0), 0);
  EXPECT_EQ(dst->GetSample(1, 0), 0);
  EXPECT_EQ(dst->GetSample(0, 1), 200);
  EXPECT_EQ(dst->GetSample(1, 1), 200);
}

TEST(AudioBuffer, CopyDataAtEqualWidths) {
  for (std::int32_t bits : {8, 16, 24, 32}) {
    auto src = TSvAudioBuffer::CreateSize(44100, bits, 2, 4);
    auto dst = TSvAudioBuffer::CreateSize(44100, bits, 2, 4);
    // The destination starts at zero, so any frame the copy skips would show up as a mismatch.
    std::memset(dst->Write(), 0, dst->GetByteSize());
    for (std::uint32_t i = 0; i < 4; ++i) {
      src->SetSample(i, 0, static_cast<std::int32_t>(i) + 1);
      src->SetSample(i, 1, -static_cast<std::int32_t>(i) - 1);
    }
    src->CopyData(0, IntfPtr<IWvDataBuffer>(dst), 0, 4);
    for (std::uint32_t i = 0; i < 4; ++i)
      for (std::uint32_t ch = 0; ch < 2; ++ch) EXPECT_EQ(dst->GetSample(i, ch), src->GetSample(i, ch)) << bits;
  }
}

TEST(AudioBuffer, CopyDataWithinASharedBufferReadsTheFramesItHadAtTheCall) {
  // The buffer moves to a private block for the write; the frames are read
  // from the block it held when the copy began, so an overlapping range
  // shifts the samples instead of repeating the first one.
  auto a = TSvAudioBuffer::CreateSizeEx(44100, 16, 2, 5, {spFrontLeft, spFrontRight});
  for (std::uint32_t i = 0; i < 5; ++i) {
    a->SetSample(i, 0, static_cast<std::int32_t>(i) + 1);
    a->SetSample(i, 1, -static_cast<std::int32_t>(i) - 1);
  }
  auto keep = TSvAudioBuffer::CreateUniversal(IntfPtr<IWvData>(a));
  // The shared block is noted before the copy, so the checks after it can show that a moved off
  // it.
  TWvSmartBuffer* shared = keep->pBuffer();
  a->CopyData(0, IntfPtr<IWvDataBuffer>(a), 1, 4);
  // Source frames 0 to 3 land on frames 1 to 4, and frame 0 keeps its 1. Reading from the
  // unchanged frames gives a shift, not 1 repeated.
  const std::int32_t left[] = {1, 1, 2, 3, 4};
  for (std::uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(a->GetSample(i, 0), left[i]) << i;
    EXPECT_EQ(a->GetSample(i, 1), -left[i]) << i;
    EXPECT_EQ(keep->GetSample(i, 0), static_cast<std::int32_t>(i) + 1) << i;
  }
  EXPECT_NE(a->pBuffer(), shared);
  // After a moves away, keep is the only owner of the old block.
  EXPECT_EQ(shared->CountOwners(), 1);
  EXPECT_EQ(shared->CountTransports(), 1);
  EXPECT_EQ(a->pBuffer()->CountTransports(), 1);
}

// A copy within one buffer gives the result of a copy from the unchanged
// frames, whether the buffer is shared (the write moves it to a block of
// its own) or not (it writes the very block it reads), at every width and
// in both directions. Byte buffers copy within themselves the same way.
TEST(AudioBuffer, CopyDataWithinOneBufferShiftsSharedOrNot) {
  const struct {
    std::uint32_t From, To, Count;
  } moves[] = {{0, 1, 7}, {1, 0, 7}, {0, 3, 5}, {2, 2, 4}};
  for (std::int32_t bits : {8, 16, 24, 32})
    for (bool shared : {false, true})
      for (const auto& m : moves) {
        SCOPED_TRACE(testing::Message() << bits << " bits, " << (shared ? "shared" : "unshared") << ", frames "
                                        << m.From << " to " << m.To);
        auto a = TSvAudioBuffer::CreateSizeEx(44100, bits, 2, 8, {spFrontLeft, spFrontRight});
        std::vector<std::int32_t> before;
        for (std::uint32_t i = 0; i < 8; ++i) {
          a->SetSample(i, 0, static_cast<std::int32_t>(i) + 1);
          a->SetSample(i, 1, static_cast<std::int32_t>(i) + 11);
          before.push_back(static_cast<std::int32_t>(i) + 1);
        }
        // In the shared case, keep holds a second reference, so a's write has to move to a block
        // of its own.
        IntfPtr<TSvAudioBuffer> keep = shared ? TSvAudioBuffer::CreateUniversal(IntfPtr<IWvData>(a)) : nullptr;
        a->CopyData(m.From, IntfPtr<IWvDataBuffer>(a), m.To, m.Count);
        std::vector<std::int32_t> expected = before;
        // The expected result is built from the untouched values, as if the copy read a separate
        // buffer.
        for (std::uint32_t i = 0; i < m.Count; ++i) expected[m.To + i] = before[m.From + i];
        for (std::uint32_t i = 0; i < 8; ++i) {
          EXPECT_EQ(a->GetSample(i, 0), expected[i]) << i;
          EXPECT_EQ(a->GetSample(i, 1), expected[i] + 10) << i;
        }
      }

  for (bool shared : {false, true}) {
    auto b = TWvBlockBuffer::CreateData("12345678", 8);
    IntfPtr<TWvBlockBuffer> keep = shared ? TWvBlockBuffer::CreateEx(b.get()) : nullptr;
    b->CopyData(0, IntfPtr<IWvDataBuffer>(b), 1, 7);
    // Each byte moves one place to the right, and the first stays.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->Read()), 8), "11234567") << shared;
  }
}

TEST(AudioBuffer, MaskBitsBeyondTheChannelCountNameNoChannel) {
  // Two channels but three speakers: the third names no channel and must
  // not be written past the frame.
  auto src = TSvAudioBuffer::CreateDataEx(std::vector<std::int16_t>(4, 9).data(), 44100, 16, 2, 2,
                                          {spFrontLeft, spFrontRight, spFrontCenter});
  // The destination's second channel is front centre, which the source only names as a third
  // speaker beyond its two channels.
  auto dst = TSvAudioBuffer::CreateDataEx(std::vector<std::int16_t>(4, 1).data(), 44100, 16, 2, 2,
                                          {spFrontLeft, spFrontCenter, spBackLeft});
  src->CopyData(0, IntfPtr<IWvDataBuffer>(dst), 0, 2);
  EXPECT_EQ(dst->GetSample(0, 0), 9);  // front left
  EXPECT_EQ(dst->GetSample(1, 0), 9);
  // Front centre is the destination's second channel, but the source has no
  // channel for it (its third speaker names none): set to 0, not read from
  // beyond the source frame.
  EXPECT_EQ(dst->GetSample(0, 1), 0);
  EXPECT_EQ(dst->GetSample(1, 1), 0);
}

TEST(AudioBuffer, CopyDataIntoAByteBufferCopiesBytesFromTheFirstSample) {
  const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  auto src = TSvAudioBuffer::CreateData(bytes, 44100, 16, 2, 2);
  auto dst = TWvBlockBuffer::CreateValue(6, 0);
  // With a byte buffer as the destination, the positions and count are in bytes of the frame area.
  // Source bytes 2 to 5 (values 3 to 6) land at destination bytes 1 to 4, and the bytes at both
  // ends stay 0.
  src->CopyData(2, IntfPtr<IWvDataBuffer>(dst), 1, 4);
  const auto* p = static_cast<const std::uint8_t*>(dst->Read());
  EXPECT_EQ(std::vector<std::uint8_t>(p, p + 6), (std::vector<std::uint8_t>{0, 3, 4, 5, 6, 0}));
  // A null destination fails its assertion.
  EXPECT_THROW(src->CopyData(0, nullptr, 0, 1), EAssertionFailed);
}

// ---- sample-width conversion -----------------------------------------------

void Put(std::uint8_t* p, std::uint32_t bits, std::int64_t v) {
  // Writes the low bits / 8 bytes of v, least significant first.
  const auto u = static_cast<std::uint32_t>(v);
  for (std::uint32_t i = 0; i < bits / 8; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

std::int64_t Get(const std::uint8_t* p, std::uint32_t bits) {
  // Reads little-endian. 8-bit values stay unsigned, 16 and 32 bits are signed, and 24 bits are
  // sign-extended by subtracting 2^24 when bit 23 is set.
  std::uint32_t u = 0;
  for (std::uint32_t i = 0; i < bits / 8; ++i) u |= std::uint32_t{p[i]} << (8 * i);
  switch (bits) {
    case 8: return u;
    case 16: return static_cast<std::int16_t>(u);
    case 24: return (u & 0x800000u) ? static_cast<std::int64_t>(u) - 0x1000000 : u;
    default: return static_cast<std::int32_t>(u);
  }
}

// One conversion, from one width in bits to another, with the samples fed in and the samples
// expected out.
struct Pair {
  std::uint32_t from, to;
  std::vector<std::int64_t> in, out;
};

// The samples travel as the second of three interleaved channels on both
// sides, so the steps are frame sizes and the other channels must stay as
// they were.
TEST(ConvertSampleWidth, EveryPairOfWidthsOnKnownSamples) {
  // Each row is run through the converter and checked sample by sample. For example, 16 to 32 bits
  // maps 1 to 65538, and 24 to 16 bits maps 256 to 0.
  const Pair pairs[] = {
      // Library scalers: 0..255 spread over the full signed range.
      {8, 16, {0, 127, 128, 255}, {-32768, -129, 128, 32767}},
      {8, 32, {0, 128, 255}, {-2147483648LL, 8421504, 2147483647}},
      {16, 8, {32767, 0, -1, -129, -32768}, {255, 128, 128, 127, 0}},
      {32, 8, {-2147483648LL, 0, 2147483647}, {0, 128, 255}},
      // 24-bit scalers: 127 is the 8-bit zero.
      {8, 24, {127, 254, 0}, {0, 8388607, -8388607}},
      {24, 8, {8388607, 0, -8388608}, {254, 127, 0}},
      // Full scale onto full scale.
      {16, 24, {32767, 1, -1, -32767}, {8388607, 256, -256, -8388607}},
      {16, 32, {32767, 1, -1}, {2147483647, 65538, -65538}},
      {24, 16, {8388607, -8388608, 256, -256}, {32767, -32767, 0, 0}},
      {24, 32, {8388607, 1, -1, 0}, {2147483647, 256, -256, 0}},
      {32, 16, {2147483647, -2147483648LL, 0}, {32767, -32767, 0}},
      {32, 24, {2147483647, -2147483648LL}, {8388607, -8388607}},
  };
  for (const auto& p : pairs) {
    const std::uint32_t sw = p.from / 8, dw = p.to / 8;
    const std::size_t n = p.in.size();
    // The 0x5A fill marks the unused source channels, and the 0xC3 fill shows any stray write in
    // the destination.
    std::vector<std::uint8_t> src(3 * sw * n, 0x5A), dst(3 * dw * n, 0xC3);
    for (std::size_t i = 0; i < n; ++i) Put(&src[(3 * i + 1) * sw], p.from, p.in[i]);
    // Both pointers start at channel 1 of frame 0, and each step is a whole frame of three
    // samples.
    ConvertSampleWidth(&src[sw], p.from, static_cast<std::int32_t>(3 * sw), &dst[dw], p.to,
                       static_cast<std::int32_t>(3 * dw), static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(Get(&dst[(3 * i + 1) * dw], p.to), p.out[i]) << p.from << " to " << p.to << ": " << p.in[i];
      for (std::uint32_t b = 0; b < dw; ++b) {
        // The first and third channel of each destination frame must keep 0xC3.
        EXPECT_EQ(dst[3 * i * dw + b], 0xC3) << p.from << " to " << p.to;
        EXPECT_EQ(dst[(3 * i + 2) * dw + b], 0xC3) << p.from << " to " << p.to;
      }
    }
  }
}

TEST(ConvertSampleWidth, EqualOrUnsupportedWidthsLeaveTheDestination) {
  // The last row: pairs whose numbers could pass for a supported pair when
  // the two widths are run together (7 and 116 as 816, 16 and 816 as 2416).
  const std::uint32_t cases[][2] = {{8, 8},    {16, 16},  {24, 24},   {32, 32},  {12, 16},  {16, 12},
                                    {0, 8},    {40, 32},  {7, 116},   {0, 816},  {15, 108}, {23, 116},
                                    {31, 124}, {0, 1632}, {16, 816}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> src(16, 0x11), dst(16, 0x22);
    // A step of 4 and a count of 4 stay inside the 16 bytes for every pair in the list.
    ConvertSampleWidth(src.data(), c[0], 4, dst.data(), c[1], 4, 4);
    EXPECT_EQ(dst, std::vector<std::uint8_t>(16, 0x22)) << c[0] << " to " << c[1];
  }
}

TEST(ConvertSampleWidth, ZeroCountWritesNothing) {
  std::vector<std::uint8_t> src(8, 0x7F), dst(8, 0x22);
  // A widening pair and a narrowing pair, both with a count of 0.
  ConvertSampleWidth(src.data(), 16, 2, dst.data(), 24, 3, 0);
  ConvertSampleWidth(src.data(), 16, 2, dst.data(), 8, 1, 0);
  EXPECT_EQ(dst, std::vector<std::uint8_t>(8, 0x22));
}

// ---- serialization and registration ----------------------------------------

TEST(AudioBuffer, LayoutIsWrittenAndReadInOrder) {
  auto a = TSvAudioBuffer::CreateSizeEx(48000, 24, 2, 3, {spFrontLeft, spFrontRight});
  for (std::uint32_t i = 0; i < 3; ++i) a->SetSample(i, 1, -static_cast<std::int32_t>(i) * 7);
  TSerialNodePtr node = SerializeObject(*a);
  // The names are written in this order, with the layout values before the data.
  EXPECT_EQ(node->Names(), (std::vector<std::string>{"Custom", "Size", "Channels", "BitsPerSample", "SampleRate",
                                                     "ChannelMask", "SequenceStamp", "Data"}));

  // Into a buffer of another shape: it takes the stored shape and frames.
  auto b = TSvAudioBuffer::Create();
  // A default buffer takes on the stored shape, mask, frames and record.
  DeserializeObject(*node, *b);
  EXPECT_EQ(b->GetSize(), 3u);
  EXPECT_EQ(b->GetChannels(), 2u);
  EXPECT_EQ(b->GetBitsPerSample(), 24u);
  EXPECT_EQ(b->GetSampleRate(), 48000u);
  EXPECT_EQ(b->GetChannelMask(), (TSvSpeakers{spFrontLeft, spFrontRight}));
  EXPECT_EQ(b->GetSample(2, 1), -14);
  EXPECT_EQ(std::memcmp(b->pBuffer()->GetData(), a->pBuffer()->GetData(), 40), 0);

  // Into a buffer of the same shape: the block stays.
  auto same = TSvAudioBuffer::CreateSizeEx(48000, 24, 2, 3, {spFrontLeft, spFrontRight});
  void* block = same->Read();
  DeserializeObject(*node, *same);
  EXPECT_EQ(same->Read(), block);
  EXPECT_EQ(same->GetSample(1, 1), -7);

  // Through the class registry.
  IntfPtr<IInterface> created = CreateSerializedObject(*node);
  auto* c = dynamic_cast<TSvAudioBuffer*>(created.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetSample(2, 1), -14);
}

TEST(AudioBuffer, ReadingStopsAtTheFirstMissingLayoutValue) {
  // Each round leaves out one of these layout values.
  const char* names[] = {"Size", "Channels", "BitsPerSample", "SampleRate", "ChannelMask"};
  for (const char* missing : names) {
    TSerialNode node;
    TSerialWriter w(node);
    for (const char* n : names) {
      if (std::string(n) == missing) continue;
      // The mask is written as a set, and every other value as an integer.
      if (std::string(n) == "ChannelMask")
        w.WriteSet(n, 3);
      else
        w.WriteInteger(n, std::string(n) == "SampleRate" ? 8000 : std::string(n) == "Size" ? 9 : 2);
    }
    auto b = TSvAudioBuffer::CreateSize(44100, 16, 1, 4);
    void* block = b->Read();
    DeserializeObject(node, *b);
    // Reading gives up without touching the buffer: the block, the frame count and the rate stay
    // as they were.
    EXPECT_EQ(b->Read(), block) << missing;
    EXPECT_EQ(b->GetSize(), 4u) << missing;
    EXPECT_EQ(b->GetSampleRate(), 44100u) << missing;
  }
}

TEST(AudioBuffer, RegisteredByName) {
  // The class is found by its name string and built through its registry entry. The object it
  // creates has the same defaults as the plain factory.
  const TClassEntry* e = TClassManagement::FindClass("TSvAudioBuffer");
  ASSERT_NE(e, nullptr);
  IntfPtr<IInterface> obj(e->CreateObject());
  IntfPtr<ISvAudioBuffer> b = QueryInterface<ISvAudioBuffer>(obj.get());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetSampleRate(), 11025u);
  EXPECT_EQ(b->GetSize(), 0u);
}

}  // namespace
}  // namespace velmora
