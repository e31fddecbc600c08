/*
 * Checks the settings object that keeps an audio format as a wave-format record. The fixture
 * builds it on a change-notify lock, with a callback that counts each change and notes whether the
 * calling thread held the lock for writing. The cases cover the default record, the clamping of
 * channels and bits with the header fields derived from them, one callback per effective change,
 * Assign, and two objects assigned to each other on two threads. Record takes a byte copy of the
 * held record so that later setters cannot alter what a case compares.
 */
#include "buffers/SvAudioFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "tests/support/TestWait.h"

namespace velmora {
namespace {

class AudioFormat : public ::testing::Test {
 protected:
  // Members are built in declaration order, so FLock, FChanges and FHeldDuringChange already exist
  // when FFormat's constructor fires the callback four times. Declaring FFormat above them would
  // let the callback write to fields that have not been set up yet.
  AudioFormat()
      : FLock(CreateChangeNotifyLock()),
        FFormat(nullptr, FLock, [this] {
          ++FChanges;
          // Taken inside the callback, this flag is what lets the cases prove that each change is
          // reported while the write lock is held.
          FHeldDuringChange = dynamic_cast<TBasicLock*>(FLock.get())->HeldForWriteByCaller();
        }) {}

  TSvWaveFormatExtensible Record() {
    TSvWaveFormatExtensible wf;
    std::memcpy(&wf, FFormat.GetWaveFormat(), sizeof wf);
    return wf;
  }

  IntfPtr<IChangeNotifyLock> FLock;
  int FChanges = 0;
  bool FHeldDuringChange = false;
  TSvAudioFormat FFormat;
};

TEST_F(AudioFormat, ANewObjectHoldsTheDefaultRecord) {
  EXPECT_EQ(FChanges, 4);  // channels, bits, rate and mask each changed once
  const std::vector<std::uint8_t> expected = {
      0xFE, 0xFF, 0x02, 0x00, 0x11, 0x2B, 0x00, 0x00,  // tag, 2 channels, 11025 Hz
      0x44, 0xAC, 0x00, 0x00, 0x04, 0x00, 0x10, 0x00,  // 44100 bytes/s, align 4, 16 bits
      0x16, 0x00, 0x10, 0x00, 0x03, 0x00, 0x00, 0x00,  // cbSize 22, 16 valid bits, mask 3
      0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71,
  };
  const TSvWaveFormatExtensible wf = Record();
  // Only 40 bytes are compared, which is the length of the expected table.
  EXPECT_EQ(std::memcmp(&wf, expected.data(), 40), 0);
  EXPECT_EQ(FFormat.Channels(), 2u);
  EXPECT_EQ(FFormat.Bits(), 16u);
  EXPECT_EQ(FFormat.SampleRate(), 11025u);
  EXPECT_EQ(FFormat.ChannelMask(), (TSvSpeakers{spFrontLeft, spFrontRight}));
  EXPECT_EQ(FFormat.BufferSize(), 1024u);
  EXPECT_EQ(FFormat.GetWaveFormat(), FFormat.GetWaveFormat());  // the held record, not a copy
}

TEST_F(AudioFormat, ClampsAndHeaderRecompute) {
  struct Case {
    std::uint32_t channels, bits, rate;
    std::uint32_t readChannels, readBits, container, blockAlign, bytesPerSec;
  };
  // The rows run in order on one object, and each row sets all three values. For example, {40, 16,
  // 11025} clamps to 32 channels with a 16-bit container, so the block align is 32 * 2 = 64 and
  // the byte rate is 11025 * 64 = 705600. {2, 12, 11025} keeps 12 valid bits in a 16-bit
  // container. The rows for 65537, 65538 and 65544 expect 1 channel, 2 channels and 8 bits, which
  // are the low 16 bits of each number.
  const Case cases[] = {
      {2, 12, 11025, 2, 12, 16, 4, 44100},
      {2, 24, 192000, 2, 24, 24, 6, 1152000},
      {2, 0, 11025, 2, 1, 8, 2, 22050},
      {2, 33, 11025, 2, 32, 32, 8, 88200},
      {0, 16, 11025, 1, 16, 16, 2, 22050},
      {40, 16, 11025, 32, 16, 16, 64, 705600},
      {65537, 16, 11025, 1, 16, 16, 2, 22050},
      {65538, 65544, 8000, 2, 8, 8, 2, 16000},
      {3, 20, 0, 3, 20, 24, 9, 0},
  };
  for (const auto& c : cases) {
    FFormat.SetCountChannels(c.channels);
    FFormat.SetBits(c.bits);
    FFormat.SetSampleRate(c.rate);
    EXPECT_EQ(FFormat.Channels(), c.readChannels) << c.channels;
    EXPECT_EQ(FFormat.Bits(), c.readBits) << c.bits;
    EXPECT_EQ(FFormat.SampleRate(), c.rate);
    const TSvWaveFormatExtensible wf = Record();
    EXPECT_EQ(wf.Format.wFormatTag, 0xFFFE);
    EXPECT_EQ(wf.Format.nChannels, c.readChannels);
    EXPECT_EQ(wf.wValidBitsPerSample, c.readBits);
    EXPECT_EQ(wf.Format.wBitsPerSample, c.container) << c.bits;
    EXPECT_EQ(wf.Format.nBlockAlign, c.blockAlign) << c.channels << " " << c.bits;
    EXPECT_EQ(wf.Format.nAvgBytesPerSec, c.bytesPerSec) << c.channels << " " << c.bits << " " << c.rate;
    EXPECT_EQ(wf.Format.cbSize, 22);
    EXPECT_EQ(wf.SubFormat, KSDATAFORMAT_SUBTYPE_PCM);
  }
}

TEST_F(AudioFormat, OneChangeCallPerEffectiveChangeUnderTheWriteLock) {
  // Construction has already fired four callbacks. The first batch below writes only values the
  // object already holds, so the count must stay at zero.
  FChanges = 0;
  FFormat.SetSampleRate(11025);
  FFormat.SetCountChannels(2);
  FFormat.SetCountChannels(65538);  // clamps to the current 2
  FFormat.SetBits(16);
  FFormat.SetChannelMask({spFrontLeft, spFrontRight});
  FFormat.SetBufferSize(1024);
  EXPECT_EQ(FChanges, 0);

  FFormat.SetSampleRate(48000);
  EXPECT_EQ(FChanges, 1);
  EXPECT_TRUE(FHeldDuringChange);
  // Cleared so that the next check proves a new callback under the lock, not the earlier one.
  FHeldDuringChange = false;

  // The mask is not reconciled with the channel count.
  FFormat.SetCountChannels(1);
  EXPECT_EQ(FChanges, 2);
  EXPECT_TRUE(FHeldDuringChange);
  EXPECT_EQ(FFormat.ChannelMask(), (TSvSpeakers{spFrontLeft, spFrontRight}));

  FFormat.SetChannelMask({spFrontCenter});
  EXPECT_EQ(FChanges, 3);
  EXPECT_EQ(Record().dwChannelMask, 4u);

  // BufferSize is no part of the record.
  const TSvWaveFormatExtensible before = Record();
  FFormat.SetBufferSize(0);
  // A buffer size of zero reads back as 1, and because 1024 becomes 1 it still counts as one
  // change.
  EXPECT_EQ(FFormat.BufferSize(), 1u);
  EXPECT_EQ(FChanges, 4);
  const TSvWaveFormatExtensible after = Record();
  EXPECT_EQ(std::memcmp(&before, &after, 40), 0);
  FFormat.SetBufferSize(4096);
  EXPECT_EQ(FFormat.BufferSize(), 4096u);
  EXPECT_EQ(FChanges, 5);
}

TEST_F(AudioFormat, AssignCopiesTheSettings) {
  auto otherLock = CreateChangeNotifyLock();
  TSvAudioFormat other(nullptr, otherLock, {});
  other.SetCountChannels(6);
  other.SetBits(24);
  other.SetSampleRate(96000);
  other.SetChannelMask(TSvSpeakers::FromMask(0x3F));
  other.SetBufferSize(512);
  FChanges = 0;
  FFormat.Assign(other);
  EXPECT_EQ(FFormat.Channels(), 6u);
  EXPECT_EQ(FFormat.Bits(), 24u);
  EXPECT_EQ(FFormat.SampleRate(), 96000u);
  EXPECT_EQ(FFormat.ChannelMask().Mask(), 0x3Fu);
  EXPECT_EQ(FFormat.BufferSize(), 512u);
  // One callback for each of the five settings that differ: channels, bits, rate, mask and buffer
  // size.
  EXPECT_EQ(FChanges, 5);
  EXPECT_EQ(std::memcmp(FFormat.GetWaveFormat(), other.GetWaveFormat(), 40), 0);

  // Assigning the same settings again changes nothing.
  FFormat.Assign(other);
  EXPECT_EQ(FChanges, 5);
}

// Two objects with locks of their own, assigned to each other on two
// threads at once: neither may hold its own lock while it waits for the
// other's, and every assignment takes all the settings of one moment.
TEST(AudioFormatAssign, TwoObjectsAssignedToEachOtherOnTwoThreadsDoNotWaitForEachOther) {
  // The two objects have separate locks. b differs from a's defaults in channels, bits, rate and
  // buffer size, so every Assign in either direction has something to change.
  TSvAudioFormat a(nullptr, CreateChangeNotifyLock(), {});
  TSvAudioFormat b(nullptr, CreateChangeNotifyLock(), {});
  b.SetCountChannels(6);
  b.SetBits(24);
  b.SetSampleRate(96000);
  b.SetBufferSize(512);
  testsupport::THangGuard guard("two formats assigned to each other hang");
  constexpr int kRounds = 3000;
  std::thread there([&] {
    for (int i = 0; i < kRounds; ++i) b.Assign(a);
  });
  for (int i = 0; i < kRounds; ++i) a.Assign(b);
  there.join();
  guard.Done();
  // Once both loops have ended, the test expects the two records to match and a's channels and
  // rate to come together from one starting state.
  EXPECT_EQ(std::memcmp(a.GetWaveFormat(), b.GetWaveFormat(), sizeof(TSvWaveFormatExtensible)), 0);
  EXPECT_EQ(a.BufferSize(), b.BufferSize());
  EXPECT_TRUE(a.Channels() == 2u || a.Channels() == 6u);
  EXPECT_EQ(a.Channels() == 6u, a.SampleRate() == 96000u);  // never half of one and half of the other
}

}  // namespace
}  // namespace velmora
