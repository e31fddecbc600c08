// Bulk sample operations of the audio buffer: arithmetic with another
// buffer and with a constant, fill, silence, scaling and channel extraction,
// at every sample width, with their 8-bit offset, saturation or wrapping,
// division by zero and copy-on-write.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "buffers/SvSimpleAudioBuffer.h"
#include "platform/runtime/SysUtils.h"

namespace velmora {
namespace {

using Samples = std::vector<std::int32_t>;

// A buffer of `bits` bits and `channels` channels holding the interleaved
// samples (8-bit samples as stored bytes).
IntfPtr<TSvAudioBuffer> Make(std::int32_t bits, std::int32_t channels, const Samples& samples,
                             TSvSpeakers mask = {}) {
  const auto frames = static_cast<std::int32_t>(samples.size()) / channels;
  auto b = TSvAudioBuffer::CreateSizeEx(44100, bits, channels, frames, mask);
  for (std::int32_t i = 0; i < frames; ++i)
    for (std::int32_t c = 0; c < channels; ++c) b->SetSample(i, c, samples[i * channels + c]);
  return b;
}

Samples Read(TSvAudioBuffer& b) {
  Samples out;
  for (std::uint32_t i = 0; i < b.GetSize(); ++i)
    for (std::uint32_t c = 0; c < b.GetChannels(); ++c) out.push_back(b.GetSample(i, c));
  return out;
}

bool Shares(TSvAudioBuffer& a, TSvAudioBuffer& b) { return a.Read() == b.Read(); }

IntfPtr<ISvAudioBuffer> Intf(const IntfPtr<TSvAudioBuffer>& b) { return IntfPtr<ISvAudioBuffer>(b); }

// ---- arithmetic with another buffer ----------------------------------------------

using BufferOp = void (ISvAudioBuffer::*)(const IntfPtr<ISvAudioBuffer>&);

struct BufferCase {
  const char* what;
  std::int32_t bits;
  BufferOp op;
  std::int32_t self;
  std::int32_t right;
  std::int32_t expected;
};

constexpr BufferOp kAdd = &ISvAudioBuffer::Add;
constexpr BufferOp kSub = &ISvAudioBuffer::Subtract;
constexpr BufferOp kMul = &ISvAudioBuffer::Multiply;
constexpr BufferOp kDiv = &ISvAudioBuffer::Divide;

// Each case runs on a Self whose storage another buffer shares: Self gets
// the result, the other buffer keeps the old sample.
TEST(AudioBufferArithmetic, WithAnotherBufferAtEveryWidth) {
  const BufferCase cases[] = {
      // 8 bits: around the silence 127, modulo 256.
      {"8 add wraps", 8, kAdd, 200, 200, 17},
      {"8 add keeps silence", 8, kAdd, 127, 127, 127},
      {"8 sub", 8, kSub, 100, 150, 77},
      {"8 mul", 8, kMul, 129, 129, 131},
      {"8 mul by silence gives silence", 8, kMul, 250, 127, 127},
      {"8 div by silence gives silence", 8, kDiv, 200, 127, 127},
      {"8 div", 8, kDiv, 227, 137, 137},
      {"8 div truncates toward zero", 8, kDiv, 27, 130, 94},
      {"8 div of silence", 8, kDiv, 127, 200, 127},
      // 16 bits: saturating, quotients rounded half to even; a zero divisor
      // saturates by the dividend's sign.
      {"16 add saturates", 16, kAdd, 30000, 10000, 32767},
      {"16 sub saturates", 16, kSub, -30000, 10000, -32768},
      {"16 mul saturates", 16, kMul, 200, -200, -32768},
      {"16 div rounds half to even (3.5)", 16, kDiv, 7, 2, 4},
      {"16 div rounds half to even (2.5)", 16, kDiv, 5, 2, 2},
      {"16 div by zero, positive", 16, kDiv, 1, 0, 32767},
      {"16 div by zero, negative", 16, kDiv, -1, 0, -32768},
      {"16 div zero by zero", 16, kDiv, 0, 0, 0},
      // 24 bits: wrapping 32-bit arithmetic stored in 3 bytes.
      {"24 add wraps to the minimum", 24, kAdd, 8388607, 1, -8388608},
      {"24 sub", 24, kSub, 100, 300, -200},
      {"24 mul wraps", 24, kMul, 4096, 4096, 0},
      {"24 div truncates", 24, kDiv, 7, 2, 3},
      {"24 div truncates negative", 24, kDiv, -7, 2, -3},
      {"24 div by zero, positive", 24, kDiv, 5, 0, 8388607},
      {"24 div by zero, negative", 24, kDiv, -5, 0, -8388608},
      {"24 div zero by zero", 24, kDiv, 0, 0, 0},
      // 32 bits: wrapping, truncated quotients.
      {"32 add wraps", 32, kAdd, INT_MAX, 1, INT_MIN},
      {"32 sub wraps", 32, kSub, INT_MIN, 1, INT_MAX},
      {"32 mul wraps", 32, kMul, 65536, 65536, 0},
      {"32 div truncates", 32, kDiv, -7, 2, -3},
      {"32 min by -1", 32, kDiv, INT_MIN, -1, INT_MAX},
      {"32 div by zero, positive", 32, kDiv, 7, 0, INT_MAX},
      {"32 div by zero, negative", 32, kDiv, -7, 0, INT_MIN},
      {"32 div zero by zero", 32, kDiv, 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto self = Make(c.bits, 1, {c.self, c.self});
    auto other = TSvAudioBuffer::CreateCopy(Intf(self));
    auto right = Make(c.bits, 1, {c.right, c.right});
    ((*self).*c.op)(Intf(right));
    EXPECT_EQ(Read(*self), (Samples{c.expected, c.expected})) << c.what;
    EXPECT_EQ(Read(*other), (Samples{c.self, c.self})) << c.what << ": the sharing buffer changed";
    EXPECT_EQ(Read(*right), (Samples{c.right, c.right})) << c.what << ": Right changed";
  }
}

TEST(AudioBufferArithmetic, ANegative24BitResultNeverTurnsPositive) {
  // -8388609 does not fit in 24 bits; its low bytes FF FF 7F keep the sign
  // bit forced on and read back as -1.
  auto self = Make(24, 1, {-8388608});
  self->Subtract(Intf(Make(24, 1, {1})));
  EXPECT_EQ(Read(*self), (Samples{-1}));
}

TEST(AudioBufferArithmetic, AMonoRightFeedsEveryChannel) {
  auto self = Make(16, 2, {1, 2, 3, 4});
  self->Add(Intf(Make(16, 1, {10, 20})));
  EXPECT_EQ(Read(*self), (Samples{11, 12, 23, 24}));
}

TEST(AudioBufferArithmetic, ChannelsAreMatchedBySpeakerPosition) {
  // Self: front left, front right. Right: front right, front center.
  auto self = Make(16, 2, {1, 2, 3, 4}, {spFrontLeft, spFrontRight});
  auto right = Make(16, 2, {10, 100, 20, 200}, {spFrontRight, spFrontCenter});
  self->Add(Intf(right));
  EXPECT_EQ(Read(*self), (Samples{1, 12, 3, 24}));
}

TEST(AudioBufferArithmetic, MaskPositionsBeyondTheChannelCountNameNoChannel) {
  // Both masks hold three positions but the buffers have two channels: the
  // third pair must not be combined into the next frame's first channel.
  const TSvSpeakers three{spFrontLeft, spFrontRight, spFrontCenter};
  const Samples selfSamples{1, 2, 3, 4};
  auto self = TSvAudioBuffer::CreateDataEx(Make(16, 2, selfSamples)->Read(), 44100,
                                           16, 2, 2, three);
  auto right = TSvAudioBuffer::CreateDataEx(Make(16, 2, {10, 20, 30, 40})->Read(), 44100, 16, 2, 2, three);
  ASSERT_EQ(self->GetChannelMask(), three);
  self->Add(Intf(right));
  EXPECT_EQ(Read(*self), (Samples{11, 22, 33, 44}));
}

TEST(AudioBufferArithmetic, OnlyTheFramesBothBuffersHaveChange) {
  auto self = Make(16, 1, Samples(1024, 1));
  self->Add(Intf(Make(16, 1, Samples(512, 5))));
  const Samples got = Read(*self);
  EXPECT_EQ(Samples(got.begin(), got.begin() + 512), Samples(512, 6));
  EXPECT_EQ(Samples(got.begin() + 512, got.end()), Samples(512, 1));

  auto shortSelf = Make(16, 1, Samples(512, 1));
  shortSelf->Add(Intf(Make(16, 1, Samples(1024, 5))));
  EXPECT_EQ(Read(*shortSelf), Samples(512, 6));
}

TEST(AudioBufferArithmetic, AMissingOrOtherWidthRightIsRefusedAndNothingWritten) {
  auto self = Make(16, 1, {7, 8});
  auto other = TSvAudioBuffer::CreateCopy(Intf(self));
  for (BufferOp op : {kAdd, kSub, kMul, kDiv}) {
    try {
      ((*self).*op)(nullptr);
      ADD_FAILURE() << "a missing Right was accepted";
    } catch (const EArgumentException& e) {
      EXPECT_NE(e.Message().find("missing"), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find("16-bit"), std::string::npos) << e.Message();
    }
    try {
      ((*self).*op)(Intf(Make(24, 1, {1, 1})));
      ADD_FAILURE() << "a 24-bit Right was accepted";
    } catch (const EArgumentException& e) {
      EXPECT_NE(e.Message().find("24-bit"), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find("16-bit"), std::string::npos) << e.Message();
    }
  }
  EXPECT_EQ(Read(*self), (Samples{7, 8}));
  EXPECT_TRUE(Shares(*self, *other)) << "a refused call detached the storage";
}

// ---- fill and silence ------------------------------------------------------------

TEST(AudioBufferFill, SetValueAndZeroAtEveryWidth) {
  struct Case {
    std::int32_t bits;
    std::function<void(TSvAudioBuffer&)> run;
    std::int32_t expected;
    const char* what;
  };
  const Case cases[] = {
      {8, [](TSvAudioBuffer& b) { b.SetValue(0); }, 127, "8-bit SetValue adds the offset"},
      {8, [](TSvAudioBuffer& b) { b.SetValue(200); }, 71, "8-bit SetValue wraps modulo 256"},
      {8, [](TSvAudioBuffer& b) { b.Zero(); }, 127, "8-bit silence is 127"},
      {16, [](TSvAudioBuffer& b) { b.SetValue(-5); }, -5, "16-bit SetValue"},
      {16, [](TSvAudioBuffer& b) { b.SetValue(65536 + 3); }, 3, "16-bit SetValue keeps the low word"},
      {16, [](TSvAudioBuffer& b) { b.Zero(); }, 0, "16-bit Zero"},
      {24, [](TSvAudioBuffer& b) { b.SetValue(-1); }, -1, "24-bit SetValue -1"},
      {24, [](TSvAudioBuffer& b) { b.SetValue(0x123456); }, 0x123456, "24-bit SetValue"},
      {24, [](TSvAudioBuffer& b) { b.Zero(); }, 0, "24-bit Zero"},
      {32, [](TSvAudioBuffer& b) { b.SetValue(INT_MIN); }, INT_MIN, "32-bit SetValue"},
      {32, [](TSvAudioBuffer& b) { b.Zero(); }, 0, "32-bit Zero"},
  };
  for (const auto& c : cases) {
    // Three channels of seven frames: 21 samples, not a multiple of four.
    auto b = Make(c.bits, 3, Samples(21, 9));
    auto other = TSvAudioBuffer::CreateCopy(Intf(b));
    c.run(*b);
    EXPECT_EQ(Read(*b), Samples(21, c.expected)) << c.what;
    EXPECT_EQ(Read(*other), Samples(21, 9)) << c.what << ": the sharing buffer changed";
  }
  // Every byte of a 24-bit -1 fill, the last samples included.
  auto b = Make(24, 1, Samples(5, 0));
  b->SetValue(-1);
  const auto* p = static_cast<const std::uint8_t*>(b->Read());
  EXPECT_EQ(std::vector<std::uint8_t>(p, p + 15), std::vector<std::uint8_t>(15, 0xFF));
}

// The whole-buffer 24-bit fill stores the value's three low bytes as they
// are, whatever the upper byte holds, while the per-channel fill keeps the
// signed 24-bit store that sets the third byte's top bit for any negative
// value. Every byte of the buffer is checked: 21 samples (not a multiple of
// four) over three channels, started from a non-zero pattern so that a
// skipped or stray byte shows.
TEST(AudioBufferFill, TwentyFourBitSetValueStoresTheLowBytesAsTheyAre) {
  using Bytes = std::vector<std::uint8_t>;
  struct Case {
    std::int32_t value;
    Bytes fill;     // every sample after SetValue
    Bytes channel;  // channel 1 after SetChannelValue
  };
  const Case cases[] = {
      {-16777215, {0x01, 0x00, 0x00}, {0x01, 0x00, 0x80}},  // 0xFF000001
      {-8388609, {0xFF, 0xFF, 0x7F}, {0xFF, 0xFF, 0xFF}},   // 0xFF7FFFFF
      {INT_MIN, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x80}},
      {-1, {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}},
      {0x7FFFFF, {0xFF, 0xFF, 0x7F}, {0xFF, 0xFF, 0x7F}},
      {0x800000, {0x00, 0x00, 0x80}, {0x00, 0x00, 0x80}},
      {0x12345678, {0x78, 0x56, 0x34}, {0x78, 0x56, 0x34}},
  };
  constexpr std::int32_t kChannels = 3;
  constexpr std::int32_t kFrames = 7;
  constexpr std::int32_t kStart = 0x5A5B5C;
  const Bytes start{0x5C, 0x5B, 0x5A};
  const auto bytesOf = [](TSvAudioBuffer& b) {
    const auto* p = static_cast<const std::uint8_t*>(b.Read());
    return Bytes(p, p + b.GetByteSize());
  };
  for (const auto& c : cases) {
    auto whole = Make(24, kChannels, Samples(kChannels * kFrames, kStart));
    whole->SetValue(c.value);
    auto one = Make(24, kChannels, Samples(kChannels * kFrames, kStart));
    one->SetChannelValue(1, c.value);

    Bytes fill, channel;
    for (std::int32_t f = 0; f < kFrames; ++f)
      for (std::int32_t ch = 0; ch < kChannels; ++ch) {
        fill.insert(fill.end(), c.fill.begin(), c.fill.end());
        const Bytes& kept = ch == 1 ? c.channel : start;
        channel.insert(channel.end(), kept.begin(), kept.end());
      }
    EXPECT_EQ(bytesOf(*whole), fill) << "SetValue(" << c.value << ")";
    EXPECT_EQ(bytesOf(*one), channel) << "SetChannelValue(1, " << c.value << ")";
  }
}

TEST(AudioBufferFill, SetChannelValueWritesTheValueAsIsIntoOneChannel) {
  struct Case {
    std::int32_t bits;
    std::int32_t value;
    std::int32_t expected;
  };
  // 8 bits: no offset is added, so 0 is written as 0, not as silence.
  for (const Case& c : {Case{8, 0, 0}, Case{8, 300, 44}, Case{16, -2, -2}, Case{24, -8388608, -8388608},
                        Case{32, INT_MAX, INT_MAX}}) {
    auto b = Make(c.bits, 3, {1, 2, 3, 4, 5, 6});
    auto other = TSvAudioBuffer::CreateCopy(Intf(b));
    b->SetChannelValue(1, c.value);
    EXPECT_EQ(Read(*b), (Samples{1, c.expected, 3, 4, c.expected, 6})) << c.bits << " bits";
    EXPECT_EQ(Read(*other), (Samples{1, 2, 3, 4, 5, 6}));
  }
}

// ---- arithmetic with a constant ----------------------------------------------------

struct ValueCase {
  const char* what;
  std::int32_t bits;
  int op;  // 0 add, 1 subtract, 2 multiply, 3 divide
  std::int32_t sample;
  std::int32_t value;
  std::int32_t whole;       // after the whole-buffer form
  std::int32_t perChannel;  // after the per-channel form
};

void ApplyWhole(TSvAudioBuffer& b, int op, std::int32_t v) {
  switch (op) {
    case 0: b.AddValue(v); break;
    case 1: b.SubtractValue(v); break;
    case 2: b.MultiplyValue(v); break;
    default: b.DivideValue(v); break;
  }
}

void ApplyChannel(TSvAudioBuffer& b, std::uint32_t ch, int op, std::int32_t v) {
  switch (op) {
    case 0: b.AddChannelValue(ch, v); break;
    case 1: b.SubtractChannelValue(ch, v); break;
    case 2: b.MultiplyChannelValue(ch, v); break;
    default: b.DivideChannelValue(ch, v); break;
  }
}

const ValueCase kValueCases[] = {
    // 8 bits work on the stored byte: the silence 127 is an ordinary value.
    {"8 add saturates", 8, 0, 200, 100, 255, 255},
    {"8 add zero keeps silence", 8, 0, 127, 0, 127, 127},
    {"8 subtract removes silence", 8, 1, 127, 127, 0, 0},
    {"8 subtract saturates at 0", 8, 1, 10, 20, 0, 0},
    {"8 multiply moves silence", 8, 2, 127, 2, 254, 254},
    {"8 divide rounds half to even", 8, 3, 127, 2, 64, 64},
    {"8 uses the low byte", 8, 0, 10, 257, 11, 11},
    {"8 divide by zero leaves the sample", 8, 3, 5, 0, 5, 5},
    {"8 divide by a zero low byte leaves the sample", 8, 3, 5, 256, 5, 5},
    // 16 bits saturate; quotients round half to even.
    {"16 add saturates", 16, 0, 30000, 10000, 32767, 32767},
    {"16 subtract saturates", 16, 1, -30000, 10000, -32768, -32768},
    {"16 multiply saturates", 16, 2, 200, 200, 32767, 32767},
    {"16 divide 3 / 2", 16, 3, 3, 2, 2, 2},
    {"16 divide 5 / 2", 16, 3, 5, 2, 2, 2},
    {"16 divide -5 / 2", 16, 3, -5, 2, -2, -2},
    {"16 uses the low word", 16, 0, 1, 65537, 2, 2},
    {"16 divide by zero leaves the sample", 16, 3, 1234, 0, 1234, 1234},
    {"16 divide by a zero low word leaves the sample", 16, 3, 1234, 65536, 1234, 1234},
    // 24 bits wrap; quotients truncate.
    {"24 add wraps", 24, 0, 8388607, 1, -8388608, -8388608},
    {"24 multiply wraps", 24, 2, -8388608, -1, -8388608, -8388608},
    {"24 divide 3 / 2 truncates", 24, 3, 3, 2, 1, 1},
    {"24 divide 5 / 2 truncates", 24, 3, 5, 2, 2, 2},
    {"24 divide by zero leaves the sample", 24, 3, 5, 0, 5, 5},
    // 32 bits: the whole buffer saturates, one channel wraps.
    {"32 add", 32, 0, INT_MAX, 1, INT_MAX, INT_MIN},
    {"32 subtract", 32, 1, INT_MIN, 1, INT_MIN, INT_MAX},
    {"32 multiply", 32, 2, 65536, 65536, INT_MAX, 0},
    {"32 divide truncates", 32, 3, -7, 2, -3, -3},
    {"32 min by -1", 32, 3, INT_MIN, -1, INT_MAX, INT_MAX},
    {"32 divide by zero leaves the sample", 32, 3, 7, 0, 7, 7},
};

TEST(AudioBufferArithmetic, WithAConstantOnEverySample) {
  for (const auto& c : kValueCases) {
    for (bool shared : {false, true}) {
      auto b = Make(c.bits, 2, {c.sample, c.sample, c.sample, c.sample});
      IntfPtr<TSvAudioBuffer> other;
      if (shared) other = TSvAudioBuffer::CreateCopy(Intf(b));
      ApplyWhole(*b, c.op, c.value);
      EXPECT_EQ(Read(*b), Samples(4, c.whole)) << c.what << (shared ? ", shared" : "");
      if (shared) {
        EXPECT_EQ(Read(*other), Samples(4, c.sample)) << c.what << ": the sharing buffer changed";
      }
    }
  }
}

TEST(AudioBufferArithmetic, WithAConstantOnOneChannel) {
  for (const auto& c : kValueCases) {
    for (bool shared : {false, true}) {
      auto b = Make(c.bits, 3, {9, c.sample, 10, 11, c.sample, 12});
      IntfPtr<TSvAudioBuffer> other;
      if (shared) other = TSvAudioBuffer::CreateCopy(Intf(b));
      ApplyChannel(*b, 1, c.op, c.value);
      EXPECT_EQ(Read(*b), (Samples{9, c.perChannel, 10, 11, c.perChannel, 12}))
          << c.what << (shared ? ", shared" : "");
      if (shared) {
        EXPECT_EQ(Read(*other), (Samples{9, c.sample, 10, 11, c.sample, 12}))
            << c.what << ": the sharing buffer changed";
      }
    }
  }
}

TEST(AudioBufferArithmetic, AChannelBeyondTheCountIsRefusedAndNothingWritten) {
  const std::vector<std::pair<const char*, std::function<void(TSvAudioBuffer&)>>> calls = {
      {"SetChannelValue", [](TSvAudioBuffer& b) { b.SetChannelValue(2, 1); }},
      {"AddChannelValue", [](TSvAudioBuffer& b) { b.AddChannelValue(2, 1); }},
      {"SubtractChannelValue", [](TSvAudioBuffer& b) { b.SubtractChannelValue(2, 1); }},
      {"MultiplyChannelValue", [](TSvAudioBuffer& b) { b.MultiplyChannelValue(2, 1); }},
      {"DivideChannelValue", [](TSvAudioBuffer& b) { b.DivideChannelValue(7, 1); }},
      {"GetChannelIntegerBuffer", [](TSvAudioBuffer& b) { b.GetChannelIntegerBuffer(2); }},
      {"GetChannelRealBuffer", [](TSvAudioBuffer& b) { b.GetChannelRealBuffer(UINT32_MAX); }},
  };
  for (std::int32_t bits : {8, 16, 24, 32}) {
    for (const auto& [name, call] : calls) {
      auto b = Make(bits, 2, {1, 2, 3, 4});
      auto other = TSvAudioBuffer::CreateCopy(Intf(b));
      try {
        call(*b);
        ADD_FAILURE() << name << " accepted a channel beyond the count";
      } catch (const ERangeError& e) {
        EXPECT_EQ(e.Message().rfind("Channel out of range = ", 0), 0u) << e.Message();
      }
      EXPECT_EQ(Read(*b), (Samples{1, 2, 3, 4})) << name;
      EXPECT_TRUE(Shares(*b, *other)) << name << " detached the storage";
    }
  }
}

TEST(AudioBufferArithmetic, EmptyBuffersStayEmpty) {
  for (std::int32_t bits : {8, 16, 24, 32}) {
    auto b = TSvAudioBuffer::CreateSize(44100, bits, 2, 0);
    auto r = TSvAudioBuffer::CreateSize(44100, bits, 2, 0);
    b->Add(Intf(r));
    b->Divide(Intf(r));
    b->SetValue(3);
    b->Zero();
    b->MultiplyValue(3);
    b->DivideChannelValue(1, 3);
    b->SetChannelValue(0, 3);
    b->ScaleBy(2.0);
    EXPECT_EQ(b->GetSize(), 0u);
    EXPECT_EQ(b->GetChannelIntegerBuffer(0)->GetSize(), 0u);
  }
}

// ---- scaling ---------------------------------------------------------------------

TEST(AudioBufferScale, RoundsHalfToEvenAndKeepsTheLowBits) {
  struct Case {
    std::int32_t bits;
    double factor;
    Samples in;
    Samples out;
  };
  const Case cases[] = {
      {16, 0.5, {3, 5, -3, -5}, {2, 2, -2, -2}},
      {16, 3.0, {30000, -1, 2, 0}, {24464, -3, 6, 0}},  // 90000 wraps to 24464
      {8, 0.5, {127, 255, 1, 3}, {64, 128, 0, 2}},       // the stored byte, offset included
      {24, 0.5, {-3, 8388607, 1, 0}, {-2, 4194304, 0, 0}},
      {32, 2.0, {INT_MAX, INT_MIN, -1, 1}, {-2, 0, -2, 2}},
      {32, -1.0, {INT_MIN, 5, 0, 1}, {INT_MIN, -5, 0, -1}},
  };
  for (const auto& c : cases) {
    for (bool shared : {false, true}) {
      auto b = Make(c.bits, 2, c.in);
      IntfPtr<TSvAudioBuffer> other;
      if (shared) other = TSvAudioBuffer::CreateCopy(Intf(b));
      b->ScaleBy(c.factor);
      EXPECT_EQ(Read(*b), c.out) << c.bits << " bits x " << c.factor << (shared ? ", shared" : "");
      if (shared) {
        EXPECT_EQ(Read(*other), c.in);
      }
    }
  }
}

TEST(AudioBufferScale, FactorOneLeavesSharedStorageShared) {
  auto b = Make(16, 1, {1, 2});
  auto other = TSvAudioBuffer::CreateCopy(Intf(b));
  b->ScaleBy(1.0);
  EXPECT_TRUE(Shares(*b, *other));
  b->ScaleBy(2.0);
  EXPECT_FALSE(Shares(*b, *other));
  EXPECT_EQ(Read(*b), (Samples{2, 4}));
}

// ---- channel extraction ------------------------------------------------------------

TEST(AudioBufferExtraction, OneChannelAsIntegersAndReals) {
  struct Case {
    std::int32_t bits;
    Samples stereo;      // channel 0, channel 1, ...
    Samples channel0;    // as extracted
  };
  const Case cases[] = {
      {8, {0, 1, 127, 2, 255, 3}, {-127, 0, 128}},  // the stored byte minus 127
      {16, {-32768, 1, 0, 2, 32767, 3}, {-32768, 0, 32767}},
      {24, {-8388608, 1, 5, 2, 8388607, 3}, {-8388608, 5, 8388607}},
      {32, {INT_MIN, 1, -5, 2, INT_MAX, 3}, {INT_MIN, -5, INT_MAX}},
  };
  for (const auto& c : cases) {
    auto b = Make(c.bits, 2, c.stereo);
    auto other = TSvAudioBuffer::CreateCopy(Intf(b));
    IntfPtr<IWvIntegerBuffer> ints = b->GetChannelIntegerBuffer(0);
    IntfPtr<IWvRealBuffer> reals = b->GetChannelRealBuffer(0);
    ASSERT_TRUE(ints && reals);
    ASSERT_EQ(ints->GetSize(), 3u);
    ASSERT_EQ(reals->GetSize(), 3u);
    EXPECT_EQ(Samples(ints->Read(), ints->Read() + 3), c.channel0) << c.bits << " bits";
    for (int k = 0; k < 3; ++k) EXPECT_EQ(reals->Read()[k], static_cast<double>(c.channel0[k])) << c.bits;
    // The second channel too, and the source is only read.
    IntfPtr<IWvIntegerBuffer> right = b->GetChannelIntegerBuffer(1);
    EXPECT_EQ(Samples(right->Read(), right->Read() + 3),
              c.bits == 8 ? (Samples{-126, -125, -124}) : (Samples{1, 2, 3}));
    EXPECT_TRUE(Shares(*b, *other));
  }
}

}  // namespace
}  // namespace velmora
