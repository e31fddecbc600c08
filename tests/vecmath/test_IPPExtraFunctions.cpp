/*
 * Tests the sample conversion helpers against reference encodings written here. It covers 24-bit
 * little-endian load and store, strided fill and copy of 24-bit samples, widening and narrowing
 * scalings among 8-, 16-, 24- and 32-bit samples, and conversions to float. Most checks go through
 * checkChannel, which lays out one channel of samples in frames wider than a sample and requires
 * the gap bytes to keep their fill value. Regions are given as a width and height of samples with
 * a step between consecutive samples. Empty regions, every 16-bit input and dense multi-channel
 * frames each have their own tests.
 */
#include "vecmath/IPPExtraFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace velmora {
namespace {

// Every destination byte that lies outside a sample is compared against kDstFill, so any stray
// write shows up.
constexpr Ipp8u kSrcFill = 0xA5;
constexpr Ipp8u kDstFill = 0x5A;
constexpr std::int64_t kMax24 = 8388607;
constexpr std::int64_t kMin24 = -8388608;
constexpr std::int64_t kMax32 = std::numeric_limits<Ipp32s>::max();
constexpr std::int64_t kMin32 = std::numeric_limits<Ipp32s>::min();

// Sample encodings, written and read independently of the unit under test.
struct U8 {
  static constexpr int size = 1;
  static void put(Ipp8u* p, std::int64_t v) { *p = static_cast<Ipp8u>(v); }
  static std::int64_t get(const Ipp8u* p) { return *p; }
};
struct S16 {
  static constexpr int size = 2;
  static void put(Ipp8u* p, std::int64_t v) {
    const auto s = static_cast<Ipp16s>(v);
    std::memcpy(p, &s, 2);
  }
  static std::int64_t get(const Ipp8u* p) {
    Ipp16s s;
    std::memcpy(&s, p, 2);
    return s;
  }
};
struct S24 {
  static constexpr int size = 3;
  static void put(Ipp8u* p, std::int64_t v) {
    p[0] = static_cast<Ipp8u>(v & 0xFF);
    p[1] = static_cast<Ipp8u>((v >> 8) & 0xFF);
    p[2] = static_cast<Ipp8u>((v >> 16) & 0xFF);
  }
  static std::int64_t get(const Ipp8u* p) {
    std::int64_t v = p[0] | (p[1] << 8) | (p[2] << 16);
    // Bit 23 carries the sign: bytes 00 00 80 give 0x800000 - 0x1000000 = -8388608.
    return (v & 0x800000) != 0 ? v - 0x1000000 : v;
  }
};
struct S32 {
  static constexpr int size = 4;
  static void put(Ipp8u* p, std::int64_t v) {
    const auto s = static_cast<Ipp32s>(v);
    std::memcpy(p, &s, 4);
  }
  static std::int64_t get(const Ipp8u* p) {
    Ipp32s s;
    std::memcpy(&s, p, 4);
    return s;
  }
};
struct F32 {
  static constexpr int size = 4;
  static float get(const Ipp8u* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
  }
};

using Raw = std::function<void(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize)>;

// One channel of n samples inside wider frames (steps not multiples of the
// sample size, so nothing is aligned): each input must give its expected
// output and the bytes between the output samples must stay untouched.
template <class In, class Out, class Expected>
void checkChannel(const Raw& fn, const std::vector<std::pair<std::int64_t, Expected>>& cases) {
  const int n = static_cast<int>(cases.size());
  // Steps of sample size plus 2 and plus 5 leave gaps and misalign each sample; for 24-bit in and
  // 32-bit out they are 5 and 9 bytes.
  const int srcStep = In::size + 2;
  const int dstStep = Out::size + 5;
  std::vector<Ipp8u> src(static_cast<std::size_t>(n) * srcStep, kSrcFill);
  std::vector<Ipp8u> dst(static_cast<std::size_t>(n) * dstStep, kDstFill);
  for (int i = 0; i < n; ++i) In::put(src.data() + i * srcStep, cases[i].first);

  // Width 1 and height n place one sample per row, with rows one step apart.
  fn(src.data(), srcStep, dst.data(), dstStep, IppiSize{1, n});

  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(Out::get(dst.data() + i * dstStep), cases[i].second) << "input " << cases[i].first;
    // All bytes after the sample, up to the next step, must still hold the fill value.
    for (int b = Out::size; b < dstStep; ++b)
      EXPECT_EQ(dst[i * dstStep + b], kDstFill) << "input " << cases[i].first << " byte " << b;
  }
}

TEST(IPPExtraFunctionsSample24, ReadsLittleEndianTwosComplement) {
  const std::vector<std::pair<std::array<Ipp8u, 3>, Ipp32s>> cases = {
      {{0xFF, 0xFF, 0x7F}, 8388607}, {{0x00, 0x00, 0x80}, -8388608}, {{0xFF, 0xFF, 0xFF}, -1},
      {{0x01, 0x00, 0x00}, 1},       {{0x56, 0x34, 0x12}, 0x123456}, {{0x00, 0x00, 0x00}, 0},
      {{0x00, 0xFF, 0xFF}, -256}};
  for (const auto& [bytes, value] : cases) {
    EXPECT_EQ(GetSample24(bytes.data()), value);
    // The fourth byte 0xEE checks that SetSample24 writes exactly three bytes.
    std::array<Ipp8u, 4> out{0, 0, 0, 0xEE};
    SetSample24(value, out.data());
    EXPECT_EQ(out, (std::array<Ipp8u, 4>{bytes[0], bytes[1], bytes[2], 0xEE})) << value;
  }
}

TEST(IPPExtraFunctionsSample24, StoreOfANegativeValueKeepsItNegative) {
  // Below the 24-bit range the low bits alone would read back positive; the
  // sign bit is forced on.
  std::array<Ipp8u, 3> out{};
  // The low three bytes 01 FF 7F would read back as +8388353; with bit 23 set, the top byte
  // becomes 0xFF and the value reads back as -255.
  SetSample24(-8388863, out.data());  // 0xFF7FFF01
  EXPECT_EQ(out, (std::array<Ipp8u, 3>{0x01, 0xFF, 0xFF}));
  EXPECT_LT(GetSample24(out.data()), 0);
}

TEST(IPPExtraFunctionsStrided, SetWritesEverySampleOfTheRegionOnly) {
  // Width 2, height 3: six samples, the i-th at i * step.
  const int step = 5;
  // Four bytes past the six samples catch any write beyond the region; only the first byte of each
  // sample is used to read its value back.
  std::vector<Ipp8u> buf(6 * step + 4, kDstFill);
  Set24sStrided(-2, buf.data(), step, IppiSize{2, 3});
  for (std::size_t j = 0; j < buf.size(); ++j) {
    const bool inSample = j < 6u * step && j % step < 3;
    if (inSample) {
      if (j % step == 0) {
        EXPECT_EQ(GetSample24(buf.data() + j), -2) << j;
      }
    } else {
      EXPECT_EQ(buf[j], kDstFill) << "byte " << j;
    }
  }
}

TEST(IPPExtraFunctionsStrided, CopyMovesThreeBytesPerSampleForAnyWidth) {
  // One channel of a stereo 24-bit buffer, width 1.
  std::vector<Ipp8u> src(4 * 6);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<Ipp8u>(i + 1);
  std::vector<Ipp8u> dst(4 * 6, kDstFill);
  // Source and destination start 3 bytes in with step 6, so only the second half of each 6-byte
  // frame may change; because src[i] = i + 1, every copied byte is distinct.
  EXPECT_EQ(Copy24sStrided(src.data() + 3, 6, dst.data() + 3, 6, IppiSize{1, 4}), ippStsNoErr);
  for (std::size_t j = 0; j < dst.size(); ++j) {
    if (j % 6 >= 3) {
      EXPECT_EQ(dst[j], src[j]) << j;
    } else {
      EXPECT_EQ(dst[j], kDstFill) << j;
    }
  }

  // A packed run of three samples given as one row of width 3.
  const std::array<Ipp8u, 9> packed{1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::array<Ipp8u, 10> out{};
  out.fill(kDstFill);
  // At step 3 the samples are packed, and the tenth byte shows that nothing past the ninth is
  // written.
  EXPECT_EQ(Copy24sStrided(packed.data(), 3, out.data(), 3, IppiSize{3, 1}), ippStsNoErr);
  EXPECT_EQ(out, (std::array<Ipp8u, 10>{1, 2, 3, 4, 5, 6, 7, 8, 9, kDstFill}));
}

TEST(IPPExtraFunctionsStrided, EmptyRegionsWriteNothing) {
  const std::array<Ipp8u, 12> src{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // For zero and negative widths or heights, every function must leave all 64 bytes untouched, and
  // Copy24sStrided still returns ippStsNoErr.
  for (IppiSize roi : {IppiSize{0, 4}, IppiSize{4, 0}, IppiSize{-1, 4}, IppiSize{-2, -3}}) {
    std::vector<Ipp8u> dst(64, kDstFill);
    Set24sStrided(1, dst.data(), 3, roi);
    EXPECT_EQ(Copy24sStrided(src.data(), 3, dst.data(), 3, roi), ippStsNoErr);
    Scale16sTo24s(reinterpret_cast<const Ipp16s*>(src.data()), 2, dst.data(), 3, roi);
    Scale24sTo32s(src.data(), 3, reinterpret_cast<Ipp32s*>(dst.data()), 4, roi);
    Convert24sTo32f(src.data(), 3, reinterpret_cast<Ipp32f*>(dst.data()), 4, roi);
    EXPECT_EQ(dst, std::vector<Ipp8u>(64, kDstFill)) << roi.width << "x" << roi.height;
  }
}

TEST(IPPExtraFunctionsScale, EightToTwentyFourUses127AsZero) {
  // Expected values follow (x - 127) * 8388607 / 127, truncated toward zero: 1 gives -126 ×
  // 8388607 / 127 = -8322554.98, stored as -8322554.
  checkChannel<U8, S24, std::int64_t>(
      [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) { Scale8uTo24s(s, ss, d, ds, r); },
      {{0, -kMax24}, {1, -8322554}, {126, -66052}, {127, 0}, {128, 66052}, {254, kMax24},
       // (128 * 8388607) / 127 lies above the 24-bit range: saturates.
       {255, kMax24}});
}

TEST(IPPExtraFunctionsScale, SixteenToTwentyFour) {
  checkChannel<S16, S24, std::int64_t>(
      [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
        Scale16sTo24s(reinterpret_cast<const Ipp16s*>(s), ss, d, ds, r);
      },
      {{32767, kMax24}, {1, 256}, {-1, -256}, {0, 0}, {-32767, -kMax24},
       // -32768 * 8388607 / 32767 = -8388863: saturates to the minimum.
       {-32768, kMin24}});
}

TEST(IPPExtraFunctionsScale, SixteenToThirtyTwo) {
  checkChannel<S16, S32, std::int64_t>(
      [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
        Scale16sTo32s(reinterpret_cast<const Ipp16s*>(s), ss, reinterpret_cast<Ipp32s*>(d), ds, r);
      },
      {{32767, kMax32}, {1, 65538}, {-1, -65538}, {0, 0}, {-32767, -kMax32}, {-32768, kMin32}});
}

// Every 16-bit input, from a contiguous source (as the generator's work
// buffer) and from a strided one, into a strided channel: each result equals
// the 64-bit product divided and clamped, and no byte between the samples
// is touched. The count is not a multiple of any block size.
template <class Out>
void checkEveryWidening(const Raw& fn, std::int64_t full, std::int64_t lo, std::int64_t hi) {
  const int n = 65536 + 13;
  // 7919 is odd, so i * 7919 mod 65536 takes every 16-bit value once over 65536 consecutive i; the
  // 13 extra inputs repeat the first values.
  auto input = [](int i) { return static_cast<std::int64_t>((i * 7919) % 65536) - 32768; };
  // Step 2 is the contiguous source; step 6 is a strided one.
  for (int srcStep : {2, 6}) {
    std::vector<Ipp8u> src(static_cast<std::size_t>(n) * srcStep, kSrcFill);
    for (int i = 0; i < n; ++i) S16::put(src.data() + i * srcStep, input(i));
    const int dstStep = Out::size + 3;
    std::vector<Ipp8u> dst(static_cast<std::size_t>(n) * dstStep, kDstFill);
    fn(src.data(), srcStep, dst.data(), dstStep, IppiSize{1, n});
    for (int i = 0; i < n; ++i) {
      const std::int64_t x = input(i);
      // C++ integer division truncates toward zero; only -32768 lands outside the range and needs
      // the clamp.
      const std::int64_t expected = std::clamp<std::int64_t>(x * full / 32767, lo, hi);
      ASSERT_EQ(Out::get(dst.data() + i * dstStep), expected) << "input " << x << " source step " << srcStep;
      for (int b = Out::size; b < dstStep; ++b)
        ASSERT_EQ(dst[i * dstStep + b], kDstFill) << "input " << x << " byte " << b;
    }
  }
}

TEST(IPPExtraFunctionsScale, SixteenBitWideningsEqualTheDivisionForEveryInput) {
  checkEveryWidening<S24>(
      [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
        Scale16sTo24s(reinterpret_cast<const Ipp16s*>(s), ss, d, ds, r);
      },
      kMax24, kMin24, kMax24);
  checkEveryWidening<S32>(
      [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
        Scale16sTo32s(reinterpret_cast<const Ipp16s*>(s), ss, reinterpret_cast<Ipp32s*>(d), ds, r);
      },
      kMax32, kMin32, kMax32);
}

// Writing every channel of dense frames at once gives the same bytes as
// widening into each channel on its own, for counts around the four-frame
// groups and every 16-bit input, and writes nothing past the last frame.
TEST(IPPExtraFunctionsScale, FrameWideningsEqualTheWideningPerChannel) {
  using Frames = std::function<void(const Ipp16s*, Ipp8u*, int, int)>;
  struct TCase {
    const char* Name;
    int Bytes;
    Frames ToFrames;
    Raw PerChannel;
  };
  const TCase cases[] = {
      {"24-bit", 3, [](const Ipp16s* s, Ipp8u* d, int c, int n) { Scale16sTo24sFrames(s, d, c, n); },
       [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
         Scale16sTo24s(reinterpret_cast<const Ipp16s*>(s), ss, d, ds, r);
       }},
      {"32-bit", 4,
       [](const Ipp16s* s, Ipp8u* d, int c, int n) { Scale16sTo32sFrames(s, reinterpret_cast<Ipp32s*>(d), c, n); },
       [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
         Scale16sTo32s(reinterpret_cast<const Ipp16s*>(s), ss, reinterpret_cast<Ipp32s*>(d), ds, r);
       }},
  };
  constexpr int kGuard = 32;
  for (const TCase& t : cases) {
    for (int channels : {1, 2, 3}) {
      // Frame counts straddle multiples of 4, include 0, and end with a run that covers every
      // 16-bit input.
      for (int n : {0, 1, 3, 4, 7, 8, 9, 12, 15, 16, 17, 65536 + 13}) {
        std::vector<Ipp16s> src(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) src[i] = static_cast<Ipp16s>((i * 7919) % 65536 - 32768);
        // The source holds only n samples, one per frame, so the expected buffer gets that same
        // sample widened into every channel of its frame.
        const std::size_t frame = static_cast<std::size_t>(t.Bytes) * channels;
        std::vector<Ipp8u> expected(frame * n + kGuard, kDstFill);
        for (int c = 0; c < channels; ++c)
          t.PerChannel(reinterpret_cast<const Ipp8u*>(src.data()), 2, expected.data() + c * t.Bytes,
                       static_cast<int>(frame), IppiSize{1, n});
        std::vector<Ipp8u> got(frame * n + kGuard, kDstFill);
        // The kGuard tail of expected stays at kDstFill, so comparing whole buffers also catches
        // writes past the last frame.
        t.ToFrames(src.data(), got.data(), channels, n);
        ASSERT_EQ(got, expected) << t.Name << ", " << channels << " channels, " << n << " frames";
      }
    }
  }
}

TEST(IPPExtraFunctionsScale, TwentyFourToThirtyTwo) {
  // 1 gives 256 because 2147483647 / 8388607 = 256.00003; kMin24 gives about -2147483903, which
  // clamps to kMin32.
  checkChannel<S24, S32, std::int64_t>(
      [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
        Scale24sTo32s(s, ss, reinterpret_cast<Ipp32s*>(d), ds, r);
      },
      {{kMax24, kMax32}, {1, 256}, {-1, -256}, {0, 0}, {-kMax24, -kMax32}, {kMin24, kMin32}});
}

TEST(IPPExtraFunctionsScale, TwentyFourToEightGivesZeroTo254) {
  // Expected values are 127 + x * 127 / 8388607, truncated: 66052 × 127 = 8388604 stays below
  // 8388607 and gives 127, 66053 gives 128, and kMin24 gives 127 - 127 = 0.
  checkChannel<S24, U8, std::int64_t>(
      [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
        Scale24sTo8u(s, ss, d, ds, r, ippAlgHintFast);
      },
      {{kMax24, 254}, {0, 127}, {kMin24, 0}, {-kMax24, 0}, {1, 127}, {-1, 127}, {66052, 127},
       {66053, 128}, {-66053, 126}});
}

TEST(IPPExtraFunctionsScale, TwentyFourToSixteen) {
  // 256 × 32767 = 8388352 is below 8388607 and gives 0, while 257 gives 1; kMin24 gives
  // -32767.004, truncated to -32767 rather than -32768.
  checkChannel<S24, S16, std::int64_t>(
      [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
        Scale24sTo16s(s, ss, reinterpret_cast<Ipp16s*>(d), ds, r, ippAlgHintFast);
      },
      {{kMax24, 32767}, {kMin24, -32767}, {256, 0}, {-256, 0}, {257, 1}, {-257, -1}, {0, 0}});
}

TEST(IPPExtraFunctionsScale, ThirtyTwoToSixteen) {
  // 65538 × 32767 = 2147483646 is below kMax32 and gives 0, while 65539 gives 1; kMin32 truncates
  // to -32767.
  checkChannel<S32, S16, std::int64_t>(
      [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
        Scale32sTo16s(reinterpret_cast<const Ipp32s*>(s), ss, reinterpret_cast<Ipp16s*>(d), ds, r,
                      ippAlgHintFast);
      },
      {{kMax32, 32767}, {kMin32, -32767}, {0, 0}, {65538, 0}, {65539, 1}, {-65539, -1}});
}

TEST(IPPExtraFunctionsScale, ThirtyTwoToTwentyFour) {
  // 257 × 8388607 / 2147483647 is about 1.004 and gives 1, while 256 gives just under 1 and
  // becomes 0; kMin32 gives -kMax24.
  checkChannel<S32, S24, std::int64_t>(
      [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
        Scale32sTo24s(reinterpret_cast<const Ipp32s*>(s), ss, d, ds, r, ippAlgHintFast);
      },
      {{kMax32, kMax24}, {kMin32, -kMax24}, {0, 0}, {256, 0}, {257, 1}, {-257, -1}});
}

TEST(IPPExtraFunctionsConvert, SampleValuesBecomeFloatsWithoutScaling) {
  // Values keep their integer magnitude: kMin24 stays -8388608 rather than being scaled to a unit
  // range.
  checkChannel<S24, F32, float>(
      [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
        Convert24sTo32f(s, ss, reinterpret_cast<Ipp32f*>(d), ds, r);
      },
      {{kMax24, 8388607.0f}, {kMin24, -8388608.0f}, {-1, -1.0f}, {0, 0.0f}});
  // kMax32 = 2^31 - 1 is not representable in a float and rounds to 2^31; 16777219 is also
  // halfway, between 16777218 and 16777220, and goes to the latter, whose mantissa is even.
  checkChannel<S32, F32, float>(
      [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
        Convert32sTo32f(reinterpret_cast<const Ipp32s*>(s), ss, reinterpret_cast<Ipp32f*>(d), ds,
                        r);
      },
      {{kMax32, 2147483648.0f},
       {kMin32, -2147483648.0f},
       {16777217, 16777216.0f},  // halfway: rounds to the even neighbour
       {16777219, 16777220.0f},
       {-5, -5.0f}});
}

TEST(IPPExtraFunctionsScale, HintHasNoEffect) {
  // Three packed samples, kMax24, kMin24 and 0x000101 = 257, give 32767, -32767 and 1 under every
  // hint.
  const std::array<Ipp8u, 9> src{0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0x01, 0x01, 0x00};
  for (IppHintAlgorithm hint : {ippAlgHintNone, ippAlgHintFast, ippAlgHintAccurate}) {
    std::array<Ipp16s, 3> out{};
    Scale24sTo16s(src.data(), 3, out.data(), 2, IppiSize{1, 3}, hint);
    EXPECT_EQ(out, (std::array<Ipp16s, 3>{32767, -32767, 1}));
  }
}

}  // namespace
}  // namespace velmora
