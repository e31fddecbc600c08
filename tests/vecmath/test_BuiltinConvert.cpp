#include "vecmath/BuiltinConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmora::builtin {
namespace {

constexpr Ipp8u kSrcFill = 0xA5;
constexpr Ipp8u kDstFill = 0x5A;
constexpr Ipp32s kMin32 = std::numeric_limits<Ipp32s>::min();
constexpr Ipp32s kMax32 = std::numeric_limits<Ipp32s>::max();

template <class T>
void put(std::vector<Ipp8u>& buf, std::size_t off, T v) {
  std::memcpy(buf.data() + off, &v, sizeof v);
}

template <class T>
T get(const std::vector<Ipp8u>& buf, std::size_t off) {
  T v;
  std::memcpy(&v, buf.data() + off, sizeof v);
  return v;
}

template <class S, class D>
using Routine = std::function<IppStatus(const S*, int, D*, int, IppiSize)>;

// Lays the inputs out as one channel (width 1, one sample per row) at
// srcStep, runs the routine into a destination channel at dstStep, and
// checks every result and that no byte between the samples changed.
template <class S, class D>
void checkChannel(const Routine<S, D>& fn, const std::vector<std::pair<S, D>>& cases,
                  int srcStep, int dstStep) {
  const int n = static_cast<int>(cases.size());
  std::vector<Ipp8u> src(static_cast<std::size_t>(n) * srcStep, kSrcFill);
  std::vector<Ipp8u> dst(static_cast<std::size_t>(n) * dstStep + 3, kDstFill);
  for (int i = 0; i < n; ++i) put<S>(src, static_cast<std::size_t>(i) * srcStep, cases[i].first);

  ASSERT_EQ(fn(reinterpret_cast<const S*>(src.data()), srcStep, reinterpret_cast<D*>(dst.data()),
               dstStep, IppiSize{1, n}),
            ippStsNoErr);

  for (int i = 0; i < n; ++i) {
    if constexpr (std::is_floating_point_v<S>) {
      EXPECT_EQ(get<D>(dst, static_cast<std::size_t>(i) * dstStep), cases[i].second)
          << "input " << cases[i].first << " steps " << srcStep << "/" << dstStep;
    } else {
      EXPECT_EQ(+get<D>(dst, static_cast<std::size_t>(i) * dstStep), +cases[i].second)
          << "input " << +cases[i].first << " steps " << srcStep << "/" << dstStep;
    }
  }
  for (std::size_t j = 0; j < dst.size(); ++j) {
    const std::size_t inSample = j % static_cast<std::size_t>(dstStep);
    const bool written = j < static_cast<std::size_t>(n) * dstStep && inSample < sizeof(D);
    if (!written) {
      EXPECT_EQ(dst[j], kDstFill) << "byte " << j << " outside the channel changed";
    }
  }
}

// Runs the table once as a strided channel inside wider frames (steps not a
// multiple of the element size, so elements are misaligned) and once as a
// gap-free run, which the routines process as a single row.
template <class S, class D>
void checkTable(const Routine<S, D>& fn, const std::vector<std::pair<S, D>>& cases) {
  checkChannel(fn, cases, static_cast<int>(sizeof(S)) * 2 + 1, static_cast<int>(sizeof(D)) * 3 + 1);
  checkChannel(fn, cases, static_cast<int>(sizeof(S)), static_cast<int>(sizeof(D)));
}

TEST(BuiltinConvertScale, EightToSixteenMapsZeroTo127_5) {
  checkTable<Ipp8u, Ipp16s>(ippiScale_8u16s_C1R, {{0, -32768},
                                                  {1, -32511},
                                                  {127, -129},
                                                  {128, 128},
                                                  {254, 32510},
                                                  {255, 32767}});
}

TEST(BuiltinConvertScale, EightToThirtyTwoCoversFullRangeWithoutOverflow) {
  checkTable<Ipp8u, Ipp32s>(ippiScale_8u32s_C1R, {{0, kMin32},
                                                  {127, -8421505},
                                                  {128, 8421504},
                                                  {255, kMax32}});
}

TEST(BuiltinConvertScale, SixteenToEightFastShiftsWith128AsZero) {
  auto fn = [](const Ipp16s* s, int ss, Ipp8u* d, int ds, IppiSize r) {
    return ippiScale_16s8u_C1R(s, ss, d, ds, r, ippAlgHintFast);
  };
  checkTable<Ipp16s, Ipp8u>(fn, {{32767, 255},
                                 {0, 128},
                                 {-1, 128},
                                 {-129, 127},
                                 {-32768, 0},
                                 {255, 128},
                                 {257, 129},
                                 {-32767, 0},
                                 {32512, 254}});
  // Every hint other than the accurate one takes the shift form.
  auto none = [](const Ipp16s* s, int ss, Ipp8u* d, int ds, IppiSize r) {
    return ippiScale_16s8u_C1R(s, ss, d, ds, r, ippAlgHintNone);
  };
  checkTable<Ipp16s, Ipp8u>(none, {{-1, 128}, {-129, 127}});
}

TEST(BuiltinConvertScale, SixteenToEightFastFromConsecutiveSamplesEqualsTheShiftFormForEveryInput) {
  // Every 16-bit input read from consecutive samples (as the generator's
  // work buffer) into one channel of interleaved 8-bit frames, plus a few
  // more so that the count is no multiple of a block.
  std::vector<std::pair<Ipp16s, Ipp8u>> cases;
  for (int i = 0; i < 65536 + 5; ++i) {
    const int x = (i * 7919) % 65536 - 32768;
    cases.emplace_back(static_cast<Ipp16s>(x), static_cast<Ipp8u>(((x - (x >> 8)) >> 8) + 128));
  }
  auto fn = [](const Ipp16s* s, int ss, Ipp8u* d, int ds, IppiSize r) {
    return ippiScale_16s8u_C1R(s, ss, d, ds, r, ippAlgHintFast);
  };
  for (int dstStep : {1, 2, 3}) checkChannel<Ipp16s, Ipp8u>(fn, cases, 2, dstStep);
}

TEST(BuiltinConvertScale, SixteenToEightAccurateRoundsTheLinearMap) {
  auto fn = [](const Ipp16s* s, int ss, Ipp8u* d, int ds, IppiSize r) {
    return ippiScale_16s8u_C1R(s, ss, d, ds, r, ippAlgHintAccurate);
  };
  // v = x * (1/257 in single precision) + 128 + 1/512, then truncated.
  checkTable<Ipp16s, Ipp8u>(fn, {{32767, 255},
                                 {0, 128},
                                 {-1, 127},
                                 {-32768, 0},
                                 {128, 128},
                                 {256, 128},
                                 {257, 129},
                                 {-129, 127},
                                 {-257, 127},
                                 {-256, 127}});
}

TEST(BuiltinConvertScale, ThirtyTwoToEightBothHints) {
  auto fast = [](const Ipp32s* s, int ss, Ipp8u* d, int ds, IppiSize r) {
    return ippiScale_32s8u_C1R(s, ss, d, ds, r, ippAlgHintFast);
  };
  checkTable<Ipp32s, Ipp8u>(fast, {{kMax32, 255},
                                   {0, 128},
                                   {-1, 128},
                                   {kMin32, 0},
                                   {16843009, 129},
                                   {-16843009, 127}});
  auto accurate = [](const Ipp32s* s, int ss, Ipp8u* d, int ds, IppiSize r) {
    return ippiScale_32s8u_C1R(s, ss, d, ds, r, ippAlgHintAccurate);
  };
  checkTable<Ipp32s, Ipp8u>(accurate, {{kMax32, 255},
                                       {0, 128},
                                       {kMin32, 0},
                                       {16843009, 129},
                                       {-16843009, 127},
                                       {-1, 127}});
}

TEST(BuiltinConvertConvert, EightBitToFloatIsExact) {
  checkTable<Ipp8u, Ipp32f>(ippiConvert_8u32f_C1R,
                            {{0, 0.0f}, {127, 127.0f}, {128, 128.0f}, {255, 255.0f}});
}

TEST(BuiltinConvertConvert, FloatToEightBitSaturatesAndRoundsHalfToEven) {
  auto nearest = [](const Ipp32f* s, int ss, Ipp8u* d, int ds, IppiSize r) {
    return ippiConvert_32f8u_C1R(s, ss, d, ds, r, ippRndNear);
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  checkTable<Ipp32f, Ipp8u>(nearest, {{-1.0f, 0},
                                      {-inf, 0},
                                      {0.0f, 0},
                                      {0.5f, 0},
                                      {0.49999997f, 0},
                                      {0.6f, 1},
                                      {1.5f, 2},
                                      {2.5f, 2},
                                      {3.7f, 4},
                                      {254.5f, 254},
                                      {254.6f, 255},
                                      {255.0f, 255},
                                      {300.0f, 255},
                                      {inf, 255},
                                      {nan, 0}});
  auto truncating = [](const Ipp32f* s, int ss, Ipp8u* d, int ds, IppiSize r) {
    return ippiConvert_32f8u_C1R(s, ss, d, ds, r, ippRndZero);
  };
  checkTable<Ipp32f, Ipp8u>(truncating,
                            {{3.7f, 3}, {2.5f, 2}, {254.9f, 254}, {-3.0f, 0}, {256.0f, 255}});
}

TEST(BuiltinConvertCopy, CopiesOneChannelOfMisalignedFrames) {
  checkTable<Ipp16s, Ipp16s>(ippiCopy_16s_C1R, {{-32768, -32768}, {0, 0}, {32767, 32767}, {-1, -1}});
  checkTable<Ipp8u, Ipp8u>(ippiCopy_8u_C1R, {{0, 0}, {127, 127}, {128, 128}, {255, 255}});
}

TEST(BuiltinConvertCopy, ZeroAndNegativeStepsAreWalkedAsGiven) {
  const std::vector<Ipp16s> src{11, 22, 33};
  std::vector<Ipp16s> dst(3, 0);

  // A zero source step repeats the first sample in every row.
  ASSERT_EQ(ippiCopy_16s_C1R(src.data(), 0, dst.data(), 2, IppiSize{1, 3}), ippStsNoErr);
  EXPECT_EQ(dst, (std::vector<Ipp16s>{11, 11, 11}));

  // A negative step walks backwards from the given start.
  ASSERT_EQ(ippiCopy_16s_C1R(src.data() + 2, -2, dst.data(), 2, IppiSize{1, 3}), ippStsNoErr);
  EXPECT_EQ(dst, (std::vector<Ipp16s>{33, 22, 11}));

  // A zero destination step leaves the last row's sample.
  std::vector<Ipp8u> one(1, 0);
  const std::vector<Ipp8u> bytes{1, 2, 3};
  ASSERT_EQ(ippiCopy_8u_C1R(bytes.data(), 1, one.data(), 0, IppiSize{1, 3}), ippStsNoErr);
  EXPECT_EQ(one[0], 3);
}

TEST(BuiltinConvertSet, FillsOnlyTheRegion) {
  // Two rows of three elements, rows 13 bytes apart: the gap bytes and
  // everything after the region stay as they were.
  const IppiSize roi{3, 2};
  const int step = 13;
  auto check = [&](auto value, auto fn) {
    using T = decltype(value);
    std::vector<Ipp8u> buf(40, kDstFill);
    ASSERT_EQ(fn(value, reinterpret_cast<T*>(buf.data()), step, roi), ippStsNoErr);
    for (std::size_t j = 0; j < buf.size(); ++j) {
      const std::size_t row = j / step;
      const std::size_t col = j % step;
      if (row < 2 && col < 3 * sizeof(T)) {
        if (col % sizeof(T) == 0) {
          EXPECT_EQ(get<T>(buf, j), value) << "element at byte " << j;
        }
      } else {
        EXPECT_EQ(buf[j], kDstFill) << "byte " << j << " outside the region changed";
      }
    }
  };
  check(Ipp8u{0}, ippiSet_8u_C1R);
  check(Ipp16s{-32768}, ippiSet_16s_C1R);
  check(Ipp32s{kMin32}, ippiSet_32s_C1R);
}

TEST(BuiltinConvertRegion, RowsWithGapsGiveTheSameResultAsAGapFreeRun) {
  const std::vector<Ipp8u> values{0, 1, 127, 128, 254, 255};
  // Gap-free: one run of six.
  std::vector<Ipp16s> flat(6, 0);
  ASSERT_EQ(ippiScale_8u16s_C1R(values.data(), 3, flat.data(), 6, IppiSize{3, 2}), ippStsNoErr);

  // Same values as two rows of three with gaps on both sides.
  std::vector<Ipp8u> src(2 * 5, kSrcFill);
  std::vector<Ipp8u> dst(2 * 10, kDstFill);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) src[r * 5 + c] = values[r * 3 + c];
  ASSERT_EQ(ippiScale_8u16s_C1R(src.data(), 5, reinterpret_cast<Ipp16s*>(dst.data()), 10,
                                IppiSize{3, 2}),
            ippStsNoErr);
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(get<Ipp16s>(dst, r * 10 + c * 2), flat[r * 3 + c]);
    for (int b = 6; b < 10; ++b) EXPECT_EQ(dst[r * 10 + b], kDstFill);
  }
  EXPECT_EQ(flat, (std::vector<Ipp16s>{-32768, -32511, -129, 128, 32510, 32767}));
}

// Refusals: each case names the call, the status it must return, and it
// must leave the destination untouched.
struct Refusal {
  std::string name;
  std::function<IppStatus(Ipp8u* dst)> call;
  IppStatus expected;
};

TEST(BuiltinConvertRefusal, ChecksInOrderAndWritesNothing) {
  static const Ipp8u src[64] = {1, 2, 3, 4, 5, 6, 7, 8};
  auto s16 = reinterpret_cast<const Ipp16s*>(src);
  auto s32 = reinterpret_cast<const Ipp32s*>(src);
  auto sf = reinterpret_cast<const Ipp32f*>(src);
  const IppiSize ok{1, 4};
  const std::vector<Refusal> cases = {
      // Set: pointer, then size, then step.
      {"set8 null", [](Ipp8u*) { return ippiSet_8u_C1R(7, nullptr, 1, IppiSize{0, 0}); },
       ippStsNullPtrErr},
      {"set8 width 0", [](Ipp8u* d) { return ippiSet_8u_C1R(7, d, 0, IppiSize{0, 4}); },
       ippStsSizeErr},
      {"set16 height -1",
       [](Ipp8u* d) { return ippiSet_16s_C1R(7, reinterpret_cast<Ipp16s*>(d), 2, IppiSize{1, -1}); },
       ippStsSizeErr},
      {"set16 step 0",
       [](Ipp8u* d) { return ippiSet_16s_C1R(7, reinterpret_cast<Ipp16s*>(d), 0, IppiSize{1, 4}); },
       ippStsStepErr},
      {"set32 step -4",
       [](Ipp8u* d) { return ippiSet_32s_C1R(7, reinterpret_cast<Ipp32s*>(d), -4, IppiSize{1, 4}); },
       ippStsStepErr},
      // Copy: pointer, then size; steps are not checked.
      {"copy8 null src",
       [](Ipp8u* d) { return ippiCopy_8u_C1R(nullptr, 1, d, 1, IppiSize{1, 4}); }, ippStsNullPtrErr},
      {"copy16 null dst",
       [s16](Ipp8u*) { return ippiCopy_16s_C1R(s16, 2, nullptr, 2, IppiSize{1, 4}); },
       ippStsNullPtrErr},
      {"copy16 height 0",
       [s16](Ipp8u* d) {
         return ippiCopy_16s_C1R(s16, 0, reinterpret_cast<Ipp16s*>(d), 0, IppiSize{1, 0});
       },
       ippStsSizeErr},
      // Conversions and scalers: pointers, then size, then both steps.
      {"8u32f null dst and bad size",
       [](Ipp8u*) { return ippiConvert_8u32f_C1R(src, 1, nullptr, 4, IppiSize{0, 0}); },
       ippStsNullPtrErr},
      {"8u32f src step 0",
       [ok](Ipp8u* d) {
         return ippiConvert_8u32f_C1R(src, 0, reinterpret_cast<Ipp32f*>(d), 4, ok);
       },
       ippStsStepErr},
      {"32f8u dst step 0",
       [sf, ok](Ipp8u* d) { return ippiConvert_32f8u_C1R(sf, 4, d, 0, ok, ippRndNear); },
       ippStsStepErr},
      {"32f8u size before step",
       [sf](Ipp8u* d) { return ippiConvert_32f8u_C1R(sf, 0, d, 0, IppiSize{-1, 1}, ippRndNear); },
       ippStsSizeErr},
      {"8u16s null src",
       [](Ipp8u* d) {
         return ippiScale_8u16s_C1R(nullptr, 1, reinterpret_cast<Ipp16s*>(d), 2, IppiSize{1, 4});
       },
       ippStsNullPtrErr},
      {"8u16s dst step -2",
       [ok](Ipp8u* d) {
         return ippiScale_8u16s_C1R(src, 1, reinterpret_cast<Ipp16s*>(d), -2, ok);
       },
       ippStsStepErr},
      {"8u32s width 0",
       [](Ipp8u* d) {
         return ippiScale_8u32s_C1R(src, 1, reinterpret_cast<Ipp32s*>(d), 4, IppiSize{0, 4});
       },
       ippStsSizeErr},
      {"16s8u src step 0",
       [s16, ok](Ipp8u* d) { return ippiScale_16s8u_C1R(s16, 0, d, 1, ok, ippAlgHintFast); },
       ippStsStepErr},
      {"16s8u null dst",
       [s16, ok](Ipp8u*) { return ippiScale_16s8u_C1R(s16, 2, nullptr, 1, ok, ippAlgHintFast); },
       ippStsNullPtrErr},
      {"32s8u height 0",
       [s32](Ipp8u* d) {
         return ippiScale_32s8u_C1R(s32, 4, d, 1, IppiSize{1, 0}, ippAlgHintAccurate);
       },
       ippStsSizeErr},
      {"32s8u dst step 0",
       [s32, ok](Ipp8u* d) { return ippiScale_32s8u_C1R(s32, 4, d, 0, ok, ippAlgHintFast); },
       ippStsStepErr},
  };
  for (const auto& c : cases) {
    std::vector<Ipp8u> dst(64, kDstFill);
    EXPECT_EQ(c.call(dst.data()), c.expected) << c.name;
    EXPECT_EQ(dst, std::vector<Ipp8u>(64, kDstFill)) << c.name << " wrote into the destination";
  }
}

}  // namespace
}  // namespace velmora::builtin
