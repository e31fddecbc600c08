#include "vecmath/BuiltinIntel.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace velmora::builtin {
namespace {

constexpr Ipp8u kFill = 0x5A;

using InPlace = IppStatus (*)(const Ipp8u*, Ipp8u*, int, int);

struct ArithCase {
  Ipp8u srcDst;
  Ipp8u src;
  int scaleFactor;
  Ipp8u expected;
};

// Runs every case as one element of a single vector per scale factor, so a
// fault that leaks between neighbouring elements shows as well.
void checkArith(const char* name, InPlace fn, const std::vector<ArithCase>& cases) {
  for (const auto& c : cases) {
    std::vector<Ipp8u> srcDst{kFill, c.srcDst, kFill};
    const std::vector<Ipp8u> src{0, c.src, 0};
    ASSERT_EQ(fn(src.data() + 1, srcDst.data() + 1, 1, c.scaleFactor), ippStsNoErr);
    EXPECT_EQ(+srcDst[1], +c.expected)
        << name << "(" << +c.srcDst << ", " << +c.src << ") scale " << c.scaleFactor;
    EXPECT_EQ(srcDst[0], kFill);
    EXPECT_EQ(srcDst[2], kFill);
  }
}

TEST(BuiltinIntelArith, AddSaturatesAndScales) {
  checkArith("add", ippsAdd_8u_ISfs,
             {{0, 0, 0, 0},
              {100, 27, 0, 127},
              {200, 55, 0, 255},
              {200, 100, 0, 255},
              {255, 255, 0, 255},
              // Positive scale factor: halves round to even.
              {1, 0, 1, 0},
              {3, 0, 1, 2},
              {5, 0, 1, 2},
              {255, 0, 1, 128},
              {254, 255, 1, 254},
              {255, 255, 1, 255},
              {5, 0, 2, 1},
              {6, 0, 2, 2},
              {7, 0, 2, 2},
              {10, 0, 2, 2},
              {255, 255, 9, 1},
              {255, 0, 9, 0},
              {255, 255, 40, 0},
              {255, 255, INT_MAX, 0},
              // Negative scale factor: multiplies, then saturates.
              {50, 10, -1, 120},
              {100, 100, -1, 255},
              {1, 0, -7, 128},
              {1, 0, -8, 255},
              {1, 0, -40, 255},
              {1, 0, INT_MIN, 255},
              {0, 0, INT_MIN, 0}});
}

TEST(BuiltinIntelArith, SubtractsSourceFromDestinationAndClampsAtZero) {
  checkArith("sub", ippsSub_8u_ISfs,
             {{20, 10, 0, 10},
              {10, 20, 0, 0},
              {0, 255, 0, 0},
              {255, 0, 0, 255},
              {128, 1, 0, 127},
              {3, 0, 1, 2},
              {0, 1, 1, 0},
              {0, 3, 1, 0},
              {10, 20, -1, 0},
              {200, 50, -1, 255},
              {20, 10, -2, 40}});
}

TEST(BuiltinIntelArith, MultipliesWithSaturationAndScale) {
  checkArith("mul", ippsMul_8u_ISfs,
             {{2, 100, 0, 200},
              {16, 16, 0, 255},
              {15, 17, 0, 255},
              {0, 255, 0, 0},
              {1, 255, 0, 255},
              {255, 255, 8, 254},
              {128, 128, 8, 64},
              {16, 8, 8, 0},
              {16, 24, 8, 2},
              {16, 40, 8, 2},
              {255, 255, 16, 1},
              {255, 255, 17, 0},
              {3, 5, -2, 60},
              {16, 16, -1, 255}});
}

TEST(BuiltinIntelArith, WholeVectorAndAliasedSource) {
  std::vector<Ipp8u> v{0, 1, 100, 127, 128, 200, 255};
  ASSERT_EQ(ippsAdd_8u_ISfs(v.data(), v.data(), static_cast<int>(v.size()), 0), ippStsNoErr);
  EXPECT_EQ(v, (std::vector<Ipp8u>{0, 2, 200, 254, 255, 255, 255}));

  std::vector<Ipp8u> w{0, 1, 15, 16, 255};
  ASSERT_EQ(ippsMul_8u_ISfs(w.data(), w.data(), static_cast<int>(w.size()), 0), ippStsNoErr);
  EXPECT_EQ(w, (std::vector<Ipp8u>{0, 1, 225, 255, 255}));

  std::vector<Ipp8u> z{7, 200};
  ASSERT_EQ(ippsSub_8u_ISfs(z.data(), z.data(), 2, 0), ippStsNoErr);
  EXPECT_EQ(z, (std::vector<Ipp8u>{0, 0}));
}

TEST(BuiltinIntelCopy, CopiesBytesIncludingOverlappingRuns) {
  const std::vector<Ipp8u> src{1, 2, 3, 4, 5};
  std::vector<Ipp8u> dst(6, kFill);
  ASSERT_EQ(ippsCopy_8u(src.data(), dst.data(), 5), ippStsNoErr);
  EXPECT_EQ(dst, (std::vector<Ipp8u>{1, 2, 3, 4, 5, kFill}));

  std::vector<Ipp8u> buf{1, 2, 3, 4, 5, 6};
  ASSERT_EQ(ippsCopy_8u(buf.data(), buf.data() + 2, 4), ippStsNoErr);
  EXPECT_EQ(buf, (std::vector<Ipp8u>{1, 2, 1, 2, 3, 4}));
}

TEST(BuiltinIntelSet, FillsExactlyLenBytes) {
  std::vector<Ipp8u> dst(5, kFill);
  ASSERT_EQ(ippsSet_8u(0, dst.data() + 1, 3), ippStsNoErr);
  EXPECT_EQ(dst, (std::vector<Ipp8u>{kFill, 0, 0, 0, kFill}));
}

TEST(BuiltinIntelCopy32, CopiesOneChannelOfUnalignedFrames) {
  // Three 32-bit channels per 12-byte frame, the buffer starting one byte
  // past an aligned address; copy the middle channel of four frames.
  const int step = 12;
  std::vector<Ipp8u> srcBuf(1 + 4 * step);
  std::vector<Ipp8u> dstBuf(1 + 4 * step, kFill);
  const Ipp32s values[4] = {INT32_MIN, -1, 0, INT32_MAX};
  for (int i = 0; i < 4; ++i) std::memcpy(srcBuf.data() + 1 + i * step + 4, &values[i], 4);
  auto* s = reinterpret_cast<const Ipp32s*>(srcBuf.data() + 1 + 4);
  auto* d = reinterpret_cast<Ipp32s*>(dstBuf.data() + 1 + 4);
  ASSERT_EQ(ippiCopy_32s_C1R(s, step, d, step, IppiSize{1, 4}), ippStsNoErr);
  for (int i = 0; i < 4; ++i) {
    Ipp32s got;
    std::memcpy(&got, dstBuf.data() + 1 + i * step + 4, 4);
    EXPECT_EQ(got, values[i]);
    for (int b : {0, 1, 2, 3, 8, 9, 10, 11}) EXPECT_EQ(dstBuf[1 + i * step + b], kFill);
  }
}

TEST(BuiltinIntelCopy32, RowsOfSeveralElementsAndNegativeSteps) {
  // Two rows of two, the destination rows 12 bytes apart.
  const Ipp32s src[4] = {1, 2, 3, 4};
  Ipp32s dst[6] = {9, 9, 9, 9, 9, 9};
  ASSERT_EQ(ippiCopy_32s_C1R(src, 8, dst, 12, IppiSize{2, 2}), ippStsNoErr);
  EXPECT_EQ(std::vector<Ipp32s>(dst, dst + 6), (std::vector<Ipp32s>{1, 2, 9, 3, 4, 9}));

  // Steps are not checked: a negative source step walks backwards.
  Ipp32s rev[3] = {0, 0, 0};
  ASSERT_EQ(ippiCopy_32s_C1R(src + 2, -4, rev, 4, IppiSize{1, 3}), ippStsNoErr);
  EXPECT_EQ(std::vector<Ipp32s>(rev, rev + 3), (std::vector<Ipp32s>{3, 2, 1}));
}

struct Refusal {
  std::string name;
  std::function<IppStatus(Ipp8u* dst)> call;
  IppStatus expected;
};

TEST(BuiltinIntelRefusal, NullPointerBeforeSizeAndNothingWritten) {
  static const Ipp8u src[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const std::vector<Refusal> cases = {
      {"copy null src", [](Ipp8u* d) { return ippsCopy_8u(nullptr, d, 4); }, ippStsNullPtrErr},
      {"copy null dst, len 0", [](Ipp8u*) { return ippsCopy_8u(src, nullptr, 0); },
       ippStsNullPtrErr},
      {"copy len 0", [](Ipp8u* d) { return ippsCopy_8u(src, d, 0); }, ippStsSizeErr},
      {"copy len -1", [](Ipp8u* d) { return ippsCopy_8u(src, d, -1); }, ippStsSizeErr},
      {"set null", [](Ipp8u*) { return ippsSet_8u(1, nullptr, -1); }, ippStsNullPtrErr},
      {"set len 0", [](Ipp8u* d) { return ippsSet_8u(1, d, 0); }, ippStsSizeErr},
      {"add null src", [](Ipp8u* d) { return ippsAdd_8u_ISfs(nullptr, d, 4, 0); },
       ippStsNullPtrErr},
      {"add null dst", [](Ipp8u*) { return ippsAdd_8u_ISfs(src, nullptr, 0, 0); },
       ippStsNullPtrErr},
      {"add len 0", [](Ipp8u* d) { return ippsAdd_8u_ISfs(src, d, 0, 0); }, ippStsSizeErr},
      {"sub len -5", [](Ipp8u* d) { return ippsSub_8u_ISfs(src, d, -5, 1); }, ippStsSizeErr},
      {"sub null src", [](Ipp8u* d) { return ippsSub_8u_ISfs(nullptr, d, 4, 0); },
       ippStsNullPtrErr},
      {"mul len 0", [](Ipp8u* d) { return ippsMul_8u_ISfs(src, d, 0, 0); }, ippStsSizeErr},
      {"mul null dst", [](Ipp8u*) { return ippsMul_8u_ISfs(src, nullptr, 4, 0); },
       ippStsNullPtrErr},
      {"copy32 null src",
       [](Ipp8u* d) {
         return ippiCopy_32s_C1R(nullptr, 4, reinterpret_cast<Ipp32s*>(d), 4, IppiSize{1, 2});
       },
       ippStsNullPtrErr},
      {"copy32 width 0",
       [](Ipp8u* d) {
         return ippiCopy_32s_C1R(reinterpret_cast<const Ipp32s*>(src), 4,
                                 reinterpret_cast<Ipp32s*>(d), 4, IppiSize{0, 2});
       },
       ippStsSizeErr},
      {"copy32 height -1",
       [](Ipp8u* d) {
         return ippiCopy_32s_C1R(reinterpret_cast<const Ipp32s*>(src), 4,
                                 reinterpret_cast<Ipp32s*>(d), 4, IppiSize{1, -1});
       },
       ippStsSizeErr},
      // The sample arithmetic: pointer, then size, then step, then a zero
      // constant divisor.
      {"divc 8u zero", [](Ipp8u* d) { return ippsDivC_8u_ISfs(0, d, 4, 0); }, ippStsDivByZeroErr},
      {"divc 8u zero out of place", [](Ipp8u* d) { return ippsDivC_8u_Sfs(src, 0, d, 4, 0); },
       ippStsDivByZeroErr},
      {"divc 8u zero, null", [](Ipp8u*) { return ippsDivC_8u_ISfs(0, nullptr, 4, 0); },
       ippStsNullPtrErr},
      {"divc 8u zero, len 0", [](Ipp8u* d) { return ippsDivC_8u_ISfs(0, d, 0, 0); },
       ippStsSizeErr},
      {"divc 16s zero",
       [](Ipp8u* d) { return ippsDivC_16s_ISfs(0, reinterpret_cast<Ipp16s*>(d), 4, 0); },
       ippStsDivByZeroErr},
      {"divc 16s region zero",
       [](Ipp8u* d) {
         return ippiDivC_16s_C1IRSfs(0, reinterpret_cast<Ipp16s*>(d), 4, IppiSize{1, 4}, 0);
       },
       ippStsDivByZeroErr},
      {"divc 8u region zero, step 0",
       [](Ipp8u* d) { return ippiDivC_8u_C1RSfs(src, 0, 0, d, 1, IppiSize{1, 4}, 0); },
       ippStsStepErr},
      {"addc 8u region step -1",
       [](Ipp8u* d) { return ippiAddC_8u_C1IRSfs(1, d, -1, IppiSize{1, 4}, 0); }, ippStsStepErr},
      {"addc 8u region height 0, step 0",
       [](Ipp8u* d) { return ippiAddC_8u_C1IRSfs(1, d, 0, IppiSize{1, 0}, 0); }, ippStsSizeErr},
      {"mulc 16s region null src",
       [](Ipp8u* d) {
         return ippiMulC_16s_C1RSfs(nullptr, 2, 1, reinterpret_cast<Ipp16s*>(d), 2,
                                    IppiSize{0, 0}, 0);
       },
       ippStsNullPtrErr},
      {"div 16s region step 0",
       [](Ipp8u* d) {
         return ippiDiv_16s_C1IRSfs(reinterpret_cast<const Ipp16s*>(src), 2,
                                    reinterpret_cast<Ipp16s*>(d), 0, IppiSize{1, 4}, 0);
       },
       ippStsStepErr},
      {"add 16s region width 0",
       [](Ipp8u* d) {
         return ippiAdd_16s_C1IRSfs(reinterpret_cast<const Ipp16s*>(src), 2,
                                    reinterpret_cast<Ipp16s*>(d), 2, IppiSize{0, 4}, 0);
       },
       ippStsSizeErr},
      {"addc 32s len 0",
       [](Ipp8u* d) { return ippsAddC_32s_ISfs(1, reinterpret_cast<Ipp32s*>(d), 0, 0); },
       ippStsSizeErr},
      {"mulc 32s null src",
       [](Ipp8u* d) { return ippsMulC_32s_Sfs(nullptr, 1, reinterpret_cast<Ipp32s*>(d), 4, 0); },
       ippStsNullPtrErr},
      {"set 16s len 0",
       [](Ipp8u* d) { return ippsSet_16s(1, reinterpret_cast<Ipp16s*>(d), 0); }, ippStsSizeErr},
      {"set 32s null", [](Ipp8u*) { return ippsSet_32s(1, nullptr, 4); }, ippStsNullPtrErr},
      {"zero 16s len -1",
       [](Ipp8u* d) { return ippsZero_16s(reinterpret_cast<Ipp16s*>(d), -1); }, ippStsSizeErr},
      {"zero 32s null", [](Ipp8u*) { return ippsZero_32s(nullptr, 4); }, ippStsNullPtrErr},
  };
  for (const auto& c : cases) {
    alignas(4) Ipp8u dst[16];
    std::memset(dst, kFill, sizeof dst);
    EXPECT_EQ(c.call(dst), c.expected) << c.name;
    for (Ipp8u b : dst) EXPECT_EQ(b, kFill) << c.name << " wrote into the destination";
  }
}

// ---- sample arithmetic -----------------------------------------------------------

// The four forms of one constant operation on one sample type.
template <class T>
struct ConstForms {
  const char* name;
  IppStatus (*vecInPlace)(T, T*, int, int);
  IppStatus (*vec)(const T*, T, T*, int, int);
  IppStatus (*regionInPlace)(T, T*, int, IppiSize, int);
  IppStatus (*region)(const T*, int, T, T*, int, IppiSize, int);
};

template <class T>
struct ConstCase {
  T x;
  T val;
  int scaleFactor;
  T expected;
};

// Every case through all four forms: each must give the expected element.
// The region forms work on the middle sample of three-sample rows, so a
// routine that strays from its column shows as well.
template <class T>
void checkConst(const ConstForms<T>& f, const std::vector<ConstCase<T>>& cases) {
  const T fill = static_cast<T>(0x5A);
  for (const auto& c : cases) {
    const std::string what = std::string(f.name) + "(" + std::to_string(+c.x) + ", " +
                             std::to_string(+c.val) + ") scale " + std::to_string(c.scaleFactor);
    T v = c.x;
    ASSERT_EQ(f.vecInPlace(c.val, &v, 1, c.scaleFactor), ippStsNoErr) << what;
    EXPECT_EQ(+v, +c.expected) << what << " in place";

    const T src = c.x;
    T dst = fill;
    ASSERT_EQ(f.vec(&src, c.val, &dst, 1, c.scaleFactor), ippStsNoErr) << what;
    EXPECT_EQ(+dst, +c.expected) << what << " out of place";

    const int step = 3 * sizeof(T);
    T rows[6] = {fill, c.x, fill, fill, c.x, fill};
    ASSERT_EQ(f.regionInPlace(c.val, rows + 1, step, IppiSize{1, 2}, c.scaleFactor), ippStsNoErr);
    EXPECT_EQ(std::vector<T>(rows, rows + 6),
              (std::vector<T>{fill, c.expected, fill, fill, c.expected, fill}))
        << what << " region in place";

    T out[6] = {fill, fill, fill, fill, fill, fill};
    const T in[2] = {c.x, c.x};
    ASSERT_EQ(f.region(in, sizeof(T), c.val, out + 1, step, IppiSize{1, 2}, c.scaleFactor),
              ippStsNoErr);
    EXPECT_EQ(std::vector<T>(out, out + 6),
              (std::vector<T>{fill, c.expected, fill, fill, c.expected, fill}))
        << what << " region out of place";
  }
}

#define FORMS(op, suffix, T)                                                            \
  ConstForms<T> {                                                                       \
    #op "_" #suffix, ipps##op##_##suffix##_ISfs, ipps##op##_##suffix##_Sfs,             \
        ippi##op##_##suffix##_C1IRSfs, ippi##op##_##suffix##_C1RSfs                     \
  }

TEST(BuiltinIntelConst, EightBitSaturatesToTheUnsignedRange) {
  checkConst<Ipp8u>(FORMS(AddC, 8u, Ipp8u), {{200, 55, 0, 255},
                                             {200, 100, 0, 255},
                                             {127, 0, 0, 127},
                                             {3, 0, 1, 2},
                                             {5, 0, 1, 2},
                                             {7, 0, 1, 4},
                                             {100, 100, -1, 255},
                                             {255, 255, 9, 1}});
  checkConst<Ipp8u>(FORMS(SubC, 8u, Ipp8u),
                    {{10, 20, 0, 0}, {200, 73, 0, 127}, {200, 50, -1, 255}, {9, 0, 1, 4}});
  checkConst<Ipp8u>(FORMS(MulC, 8u, Ipp8u),
                    {{16, 16, 0, 255}, {127, 2, 0, 254}, {3, 5, 1, 8}, {5, 5, 1, 12}, {0, 255, -8, 0}});
  // Quotients round to nearest, halves to even.
  checkConst<Ipp8u>(FORMS(DivC, 8u, Ipp8u), {{7, 2, 0, 4},
                                             {5, 2, 0, 2},
                                             {1, 3, 0, 0},
                                             {2, 3, 0, 1},
                                             {255, 255, 0, 1},
                                             {200, 3, -1, 133},
                                             {200, 1, -1, 255},
                                             {6, 1, 2, 2}});
}

TEST(BuiltinIntelConst, SixteenBitSaturatesToTheSignedRange) {
  checkConst<Ipp16s>(FORMS(AddC, 16s, Ipp16s), {{30000, 10000, 0, 32767},
                                                {-30000, -10000, 0, -32768},
                                                {-3, 0, 1, -2},
                                                {-5, 0, 1, -2},
                                                {-7, 0, 1, -4},
                                                {16384, 0, -1, 32767}});
  checkConst<Ipp16s>(FORMS(SubC, 16s, Ipp16s),
                     {{-32768, 1, 0, -32768}, {0, -32768, 0, 32767}, {10, 20, 0, -10}});
  // Intel's own example: 200 x 200 saturates, and with scale factor 1 gives
  // 20000.
  checkConst<Ipp16s>(FORMS(MulC, 16s, Ipp16s),
                     {{200, 200, 0, 32767}, {200, 200, 1, 20000}, {-200, 200, 0, -32768}, {-3, 1, 1, -2}});
  checkConst<Ipp16s>(FORMS(DivC, 16s, Ipp16s), {{3, 2, 0, 2},
                                                {5, 2, 0, 2},
                                                {-3, 2, 0, -2},
                                                {-5, 2, 0, -2},
                                                {7, -2, 0, -4},
                                                {-32768, -1, 0, 32767},
                                                {-32768, 1, -1, -32768},
                                                {100, 3, -2, 133}});
}

#undef FORMS

struct Const32Case {
  const char* name;
  IppStatus (*inPlace)(Ipp32s, Ipp32s*, int, int);
  IppStatus (*outOfPlace)(const Ipp32s*, Ipp32s, Ipp32s*, int, int);
  Ipp32s x;
  Ipp32s val;
  int scaleFactor;
  Ipp32s expected;
};

TEST(BuiltinIntelConst, ThirtyTwoBitSaturatesAndScalesWithoutOverflow) {
  constexpr Ipp32s kMax = INT32_MAX;
  constexpr Ipp32s kMin = INT32_MIN;
  const Const32Case cases[] = {
      {"add", ippsAddC_32s_ISfs, ippsAddC_32s_Sfs, kMax, 1, 0, kMax},
      {"add", ippsAddC_32s_ISfs, ippsAddC_32s_Sfs, kMin, -1, 0, kMin},
      {"add", ippsAddC_32s_ISfs, ippsAddC_32s_Sfs, kMax, kMax, 1, kMax},
      {"add", ippsAddC_32s_ISfs, ippsAddC_32s_Sfs, kMax, kMax, 31, 2},
      {"add", ippsAddC_32s_ISfs, ippsAddC_32s_Sfs, kMax, kMax, 64, 0},
      {"add", ippsAddC_32s_ISfs, ippsAddC_32s_Sfs, 1, 0, -64, kMax},
      {"add", ippsAddC_32s_ISfs, ippsAddC_32s_Sfs, -1, 0, INT_MIN, kMin},
      {"add", ippsAddC_32s_ISfs, ippsAddC_32s_Sfs, 5, 0, 1, 2},
      {"add", ippsAddC_32s_ISfs, ippsAddC_32s_Sfs, 7, 0, 1, 4},
      {"sub", ippsSubC_32s_ISfs, ippsSubC_32s_Sfs, 0, kMin, 0, kMax},
      {"sub", ippsSubC_32s_ISfs, ippsSubC_32s_Sfs, kMin, 1, 0, kMin},
      {"sub", ippsSubC_32s_ISfs, ippsSubC_32s_Sfs, -3, 0, 1, -2},
      {"mul", ippsMulC_32s_ISfs, ippsMulC_32s_Sfs, 65536, 65536, 0, kMax},
      {"mul", ippsMulC_32s_ISfs, ippsMulC_32s_Sfs, -65536, 65536, 0, kMin},
      {"mul", ippsMulC_32s_ISfs, ippsMulC_32s_Sfs, kMin, kMin, 62, 1},
      {"mul", ippsMulC_32s_ISfs, ippsMulC_32s_Sfs, kMin, -1, 0, kMax},
      {"mul", ippsMulC_32s_ISfs, ippsMulC_32s_Sfs, 3, 3, 2, 2},
  };
  for (const auto& c : cases) {
    Ipp32s v = c.x;
    ASSERT_EQ(c.inPlace(c.val, &v, 1, c.scaleFactor), ippStsNoErr);
    EXPECT_EQ(v, c.expected) << c.name << "(" << c.x << ", " << c.val << ") scale " << c.scaleFactor;
    Ipp32s out = 0;
    ASSERT_EQ(c.outOfPlace(&c.x, c.val, &out, 1, c.scaleFactor), ippStsNoErr);
    EXPECT_EQ(out, c.expected) << c.name << " out of place";
  }
}

struct RegionCase {
  Ipp16s dst;
  Ipp16s src;
  Ipp16s expected;
};

// Runs the cases as one column of a two-channel region (the other channel
// must stay) and returns the routine's status.
IppStatus runRegion(IppStatus (*fn)(const Ipp16s*, int, Ipp16s*, int, IppiSize, int),
                    const std::vector<RegionCase>& cases, int scaleFactor, const char* name) {
  std::vector<Ipp16s> dst, src;
  for (const auto& c : cases) {
    dst.insert(dst.end(), {c.dst, 1111});
    src.push_back(c.src);
  }
  const IppStatus st = fn(src.data(), sizeof(Ipp16s), dst.data(), 2 * sizeof(Ipp16s),
                          IppiSize{1, static_cast<int>(cases.size())}, scaleFactor);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(dst[2 * i], cases[i].expected)
        << name << "(" << cases[i].dst << ", " << cases[i].src << ") scale " << scaleFactor;
    EXPECT_EQ(dst[2 * i + 1], 1111) << name << " wrote outside its column";
  }
  return st;
}

TEST(BuiltinIntelRegion, AddSubtractMultiplySaturateTheDestinationColumn) {
  EXPECT_EQ(runRegion(ippiAdd_16s_C1IRSfs,
                      {{30000, 10000, 32767}, {-30000, -10000, -32768}, {1, 2, 3}}, 0,
                      "add"),
            ippStsNoErr);
  EXPECT_EQ(runRegion(ippiAdd_16s_C1IRSfs, {{1, 2, 2}, {2, 3, 2}, {-1, -2, -2}}, 1, "add"),
            ippStsNoErr);
  // The source is subtracted from the destination.
  EXPECT_EQ(runRegion(ippiSub_16s_C1IRSfs, {{10, 20, -10}, {-32768, 1, -32768}, {0, -32768, 32767}},
                      0, "sub"),
            ippStsNoErr);
  EXPECT_EQ(runRegion(ippiMul_16s_C1IRSfs, {{200, 200, 20000}, {-181, 181, -16380}, {3, 1, 2}},
                      1, "mul"),
            ippStsNoErr);
}

TEST(BuiltinIntelRegion, DivisionRoundsAndAZeroDivisorSaturatesWithAWarning) {
  EXPECT_EQ(runRegion(ippiDiv_16s_C1IRSfs,
                      {{7, 2, 4}, {5, 2, 2}, {-7, 2, -4}, {1, 3, 0}, {-32768, -1, 32767}},
                      0, "div"),
            ippStsNoErr);
  EXPECT_EQ(runRegion(ippiDiv_16s_C1IRSfs, {{100, 3, 133}, {8192, 1, 32767}, {-8193, 1, -32768}}, -2, "div"),
            ippStsNoErr);
  // Every element is written, the zero divisors included, and the status
  // is the positive warning.
  EXPECT_EQ(runRegion(ippiDiv_16s_C1IRSfs,
                      {{1, 0, 32767}, {-1, 0, -32768}, {0, 0, 0}, {9, 3, 3}}, 0, "div"),
            ippStsDivByZero);
}

TEST(BuiltinIntelSet, SixteenAndThirtyTwoBitFillAndZeroExactlyLen) {
  std::vector<Ipp16s> s16(5, 7);
  ASSERT_EQ(ippsSet_16s(-2, s16.data() + 1, 3), ippStsNoErr);
  EXPECT_EQ(s16, (std::vector<Ipp16s>{7, -2, -2, -2, 7}));
  ASSERT_EQ(ippsZero_16s(s16.data() + 2, 2), ippStsNoErr);
  EXPECT_EQ(s16, (std::vector<Ipp16s>{7, -2, 0, 0, 7}));

  std::vector<Ipp32s> s32(5, 7);
  ASSERT_EQ(ippsSet_32s(INT32_MIN, s32.data() + 1, 3), ippStsNoErr);
  EXPECT_EQ(s32, (std::vector<Ipp32s>{7, INT32_MIN, INT32_MIN, INT32_MIN, 7}));
  ASSERT_EQ(ippsZero_32s(s32.data(), 2), ippStsNoErr);
  EXPECT_EQ(s32, (std::vector<Ipp32s>{0, 0, INT32_MIN, INT32_MIN, 7}));
}

}  // namespace
}  // namespace velmora::builtin
