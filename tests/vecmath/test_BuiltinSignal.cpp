/*
 * Checks the signal generators (cosine tone, asymmetric triangle) and the two-sided threshold,
 * rounding ramp and byte-zero routines against references computed in double or long double. Each
 * test fills its output with a guard value first, so any write past the requested length, or any
 * write on a refused call, shows up as a changed element. The tone and triangle tests also check
 * the phase returned through the pointer, which must land in [0, 2π) and be accepted again as
 * input, so blocks can be chained. The refusal tables give the order in which arguments are
 * checked, because a row with two bad arguments expects the status of the earlier check. The last
 * test requires the tone to equal, sample for sample, a reference recursion that is truncated the
 * same way.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "vecmath/BuiltinSignal.h"
#include "vecmath/ExtendedTrunc.h"

namespace velmora::builtin {
namespace {

// Kept in double so that reference values are not limited to float precision; static_cast<float>
// of these constants rounds above the true values.
constexpr double kPi = 3.141592653589793;
constexpr double k2Pi = 6.283185307179586;
// Fill value for samples the routine must not touch; tests compare untouched elements against it
// exactly.
constexpr Ipp16s kGuard = 0x5A5A;

// Expected phase after len samples: the start plus 2π·rFreq·len, reduced modulo 2π in double and
// then rounded to float. For phase 0.5, rFreq 0.1 and len 5 the advance is π, giving about 3.6416,
// which is already below 2π.
float AdvancedPhase(float phase, float rFreq, int len) {
  return static_cast<float>(std::fmod(phase + k2Pi * rFreq * len, k2Pi));
}

// ---------------------------------------------------------------- tone

TEST(ToneTest, QuarterRateFromPhaseZeroCyclesThroughPeakZeroTrough) {
  // Twenty samples are written and x[20] is the guard that must survive.
  std::vector<Ipp16s> x(21, kGuard);
  float phase = 0.0f;
  ASSERT_EQ(ippsTone_Direct_16s(x.data(), 20, 32767, 0.25f, &phase, ippAlgHintNone), ippStsNoErr);
  // At rFreq 0.25 each sample advances the phase by π/2, so the cosine runs 1, 0, −1, 0; the
  // tolerance of 1 absorbs truncation where the cosine is close to zero but not exactly zero.
  const Ipp16s cycle[4] = {32767, 0, -32767, 0};
  for (int n = 0; n < 20; ++n) EXPECT_NEAR(x[n], cycle[n % 4], 1) << "n=" << n;
  // The peak and trough fall on cos 0 and cos π and must come out exact.
  EXPECT_EQ(x[0], 32767);
  EXPECT_EQ(x[2], -32767);
  EXPECT_EQ(x[20], kGuard);
  // 20 samples are 5 whole cycles: the phase comes back to 0 (or within
  // rounding of it, from either side).
  EXPECT_TRUE(phase < 1e-5f || phase > static_cast<float>(k2Pi) - 1e-5f) << phase;

  // Five samples advance the phase by 5π/2, which reduces to π/2.
  phase = 0.0f;
  ASSERT_EQ(ippsTone_Direct_16s(x.data(), 5, 32767, 0.25f, &phase, ippAlgHintNone), ippStsNoErr);
  EXPECT_NEAR(phase, kPi / 2, 1e-6);
}

TEST(ToneTest, ZeroFrequencyHoldsTheStartValueAndPhase) {
  std::vector<Ipp16s> x(64, kGuard);
  float phase = 1.0f;
  ASSERT_EQ(ippsTone_Direct_16s(x.data(), 64, 1000, 0.0f, &phase, ippAlgHintNone), ippStsNoErr);
  // 1000·cos 1 is about 540.3, so every sample truncates to 540 and the phase does not move.
  for (Ipp16s v : x) EXPECT_EQ(v, 540);  // trunc(1000 cos 1)
  EXPECT_EQ(phase, 1.0f);
}

// Each length is checked against the double cosine, and every element after the last written one
// must keep the guard.
TEST(ToneTest, ShortBlocksWriteLenSamplesAndAdvanceByLen) {
  for (int len : {1, 2, 3, 4, 5}) {
    std::array<Ipp16s, 8> x;
    x.fill(kGuard);
    float phase = 0.5f;
    ASSERT_EQ(ippsTone_Direct_16s(x.data(), len, 20000, 0.1f, &phase, ippAlgHintNone), ippStsNoErr);
    for (int n = 0; n < len; ++n) {
      // The float 0.1f is promoted as it stands, so the reference uses the same frequency the
      // routine receives.
      const double expected = std::trunc(20000 * std::cos(0.5 + k2Pi * 0.1f * n));
      EXPECT_NEAR(x[n], expected, 1) << "len=" << len << " n=" << n;
    }
    for (int n = len; n < 8; ++n) EXPECT_EQ(x[n], kGuard) << "len=" << len << " n=" << n;
    EXPECT_NEAR(phase, AdvancedPhase(0.5f, 0.1f, len), 1e-6) << "len=" << len;
  }
}

TEST(ToneTest, LongBlockFollowsTheCosine) {
  struct Case {
    Ipp16s magn;
    float rFreq;
    float phase;
    int len;
  };
  // The cases cover a typical audio tone, a frequency just under the Nyquist limit, a very slow
  // wave started near 2π over an odd length, and a magnitude of 1.
  const Case cases[] = {
      {32767, 1000.0f / 44100.0f, 0.3f, 1024},
      {32767, 0.4999f, 0.0f, 1023},
      {12345, 1e-4f, 6.2f, 4097},
      {1, 0.13f, 3.0f, 100},
  };
  for (const Case& c : cases) {
    std::vector<Ipp16s> x(c.len);
    float phase = c.phase;
    ASSERT_EQ(ippsTone_Direct_16s(x.data(), c.len, c.magn, c.rFreq, &phase, ippAlgHintNone),
              ippStsNoErr);
    for (int n = 0; n < c.len; ++n) {
      const double expected =
          std::trunc(c.magn * std::cos(static_cast<double>(c.phase) + k2Pi * c.rFreq * n));
      ASSERT_NEAR(x[n], expected, 1) << "rFreq=" << c.rFreq << " n=" << n;
    }
    // The tolerance is looser than for short blocks because the float phase has accumulated more
    // rounding over a long block.
    EXPECT_NEAR(phase, AdvancedPhase(c.phase, c.rFreq, c.len), 1e-4);
  }
}

// Three 200-sample calls that carry the phase through must match one 600-sample call to within 2.
TEST(ToneTest, ConsecutiveBlocksContinueTheWave) {
  const float rFreq = 440.0f / 48000.0f;
  std::vector<Ipp16s> whole(600), parts(600);
  float phase = 0.25f;
  ASSERT_EQ(ippsTone_Direct_16s(whole.data(), 600, 30000, rFreq, &phase, ippAlgHintNone),
            ippStsNoErr);
  phase = 0.25f;
  for (int start = 0; start < 600; start += 200) {
    ASSERT_EQ(ippsTone_Direct_16s(parts.data() + start, 200, 30000, rFreq, &phase, ippAlgHintNone),
              ippStsNoErr);
  }
  for (int n = 0; n < 600; ++n) ASSERT_NEAR(parts[n], whole[n], 2) << "n=" << n;
}

TEST(ToneTest, PhaseJustBelowTwoPiComesBackUsable) {
  // q lands within half a single-precision step below 2 pi, where rounding
  // to single precision would give a value above 2 pi.
  float phase = std::nextafter(static_cast<float>(k2Pi), 0.0f);
  // The float just below single-precision 2π is about 6.2831850, under 2π. Two samples at 2.2e−8
  // add about 2.8e−7, giving about 6.2831853, roughly 3e−8 below 2π. The nearest float to that is
  // single-precision 2π, which the refusal table rejects.
  ASSERT_LT(static_cast<double>(phase), k2Pi);
  std::array<Ipp16s, 2> x{};
  ASSERT_EQ(ippsTone_Direct_16s(x.data(), 2, 1000, 2.2e-8f, &phase, ippAlgHintNone), ippStsNoErr);
  EXPECT_GE(phase, 0.0f);
  EXPECT_LT(static_cast<double>(phase), k2Pi);
  // Feeding the returned phase back in must succeed, which proves that it was not rounded up to
  // single-precision 2π.
  EXPECT_EQ(ippsTone_Direct_16s(x.data(), 2, 1000, 2.2e-8f, &phase, ippAlgHintNone), ippStsNoErr);
}

TEST(TriangleTest, PhaseJustBelowTwoPiComesBackUsable) {
  float phase = std::nextafter(static_cast<float>(k2Pi), 0.0f);
  std::array<Ipp16s, 2> x{};
  // The same edge case with a symmetric triangle; the triangle has its own phase check.
  ASSERT_EQ(ippsTriangle_Direct_16s(x.data(), 2, 1000, 2.2e-8f, 0.0f, &phase), ippStsNoErr);
  EXPECT_GE(phase, 0.0f);
  EXPECT_LT(static_cast<double>(phase), k2Pi);
  EXPECT_EQ(ippsTriangle_Direct_16s(x.data(), 2, 1000, 2.2e-8f, 0.0f, &phase), ippStsNoErr);
}

// One argument set per row; dst false passes nil data and havePhase false passes nil phase. A name
// of the form "X before Y" marks a row with two bad arguments, where the status of check X is
// expected.
struct Refusal {
  const char* what;
  bool dst;
  int len;
  Ipp16s magn;
  float rFreq;
  float asym;  // triangle only
  bool havePhase;
  float phase;
  IppStatus tone;      // expected from the tone
  IppStatus triangle;  // expected from the triangle
};

const float kSingle2Pi = static_cast<float>(k2Pi);  // above 2 pi in double
// Rows with NaN inputs skip the phase-unchanged check, since NaN never compares equal.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The rows show this check order: nil phase before magnitude, then magnitude (must be positive),
// frequency (must be in [0, 0.5), so NaN fails), phase (must be in [0, 2π)), then nil data, then
// length. For example, the row with nil data and phase 7 expects the phase status. The two
// routines share the nil and length statuses but differ on the value checks.
const Refusal kRefusals[] = {
    {"nil phase before bad magnitude", true, 8, 0, 0.1f, 0.0f, false, 0.0f, -8, -8},
    {"magnitude 0", true, 8, 0, 0.1f, 0.0f, true, 0.0f, -46, -43},
    {"negative magnitude", true, 8, -5, 0.1f, 0.0f, true, 0.0f, -46, -43},
    {"magnitude before frequency", true, 8, 0, 0.5f, 0.0f, true, 0.0f, -46, -43},
    {"frequency 0.5", true, 8, 100, 0.5f, 0.0f, true, 0.0f, -45, -42},
    {"negative frequency", true, 8, 100, -0.01f, 0.0f, true, 0.0f, -45, -42},
    {"NaN frequency", true, 8, 100, kNaN, 0.0f, true, 0.0f, -45, -42},
    {"frequency before phase", true, 8, 100, 0.5f, 0.0f, true, -1.0f, -45, -42},
    {"single-precision 2 pi", true, 8, 100, 0.1f, 0.0f, true, kSingle2Pi, -44, -41},
    {"negative phase", true, 8, 100, 0.1f, 0.0f, true, -0.1f, -44, -41},
    {"NaN phase", true, 8, 100, 0.1f, 0.0f, true, kNaN, -44, -41},
    {"nil data only after the value checks", false, 8, 100, 0.1f, 0.0f, true, 7.0f, -44, -41},
    {"nil data", false, 8, 100, 0.1f, 0.0f, true, 0.0f, -8, -8},
    {"nil data before length", false, 0, 100, 0.1f, 0.0f, true, 0.0f, -8, -8},
    {"length 0", true, 0, 100, 0.1f, 0.0f, true, 0.0f, -6, -6},
    {"negative length", true, -3, 100, 0.1f, 0.0f, true, 0.0f, -6, -6},
};

TEST(ToneTest, RefusalsWriteNothing) {
  for (const Refusal& r : kRefusals) {
    std::array<Ipp16s, 8> x;
    x.fill(kGuard);
    float phase = r.phase;
    const IppStatus status = ippsTone_Direct_16s(r.dst ? x.data() : nullptr, r.len, r.magn, r.rFreq,
                                                 r.havePhase ? &phase : nullptr, ippAlgHintNone);
    EXPECT_EQ(status, r.tone) << r.what;
    for (Ipp16s v : x) EXPECT_EQ(v, kGuard) << r.what;
    // An unchanged phase shows that a refusal leaves the caller's phase alone as well as the
    // samples.
    if (!std::isnan(r.phase)) {
      EXPECT_EQ(phase, r.phase) << r.what;
    }
  }
}

// ------------------------------------------------------------ triangle

// The triangle's value at phase alpha, as the wave is defined.
double TriangleAt(double alpha, double asym) {
  // Reduces alpha to [0, 2π). The wave falls from +1 at 0 to −1 at π+asym, then rises back to +1
  // at 2π. With asym 0 and alpha π/2 the falling branch gives 1 − 2·(π/2)/π = 0. Asymmetry in (−π,
  // π) keeps both denominators positive.
  alpha = std::fmod(alpha, k2Pi);
  if (alpha < kPi + asym) return 1.0 - 2.0 * alpha / (kPi + asym);
  return 2.0 * (alpha - kPi - asym) / (kPi - asym) - 1.0;
}

TEST(TriangleTest, FollowsTheShapeForSeveralAsymmetries) {
  struct Case {
    float asym;
    float rFreq;
    float phase;
    Ipp16s magn;
  };
  // Zero, positive and negative asymmetry, a start on the rising edge (4.0 > π), and high
  // frequencies where only a few samples fall on each edge.
  const Case cases[] = {
      {0.0f, 1.0f / 16, 0.0f, 1000},
      {static_cast<float>(kPi / 2), 1.0f / 32, 0.0f, 1000},
      {static_cast<float>(-kPi / 2), 1.0f / 32, 0.0f, 1000},
      {0.0f, 1000.0f / 44100.0f, 4.0f, 32767},  // starts on the rising edge
      {1.0f, 0.3f, 2.5f, 32767},
      {-2.5f, 0.45f, 0.1f, 20000},
  };
  for (const Case& c : cases) {
    const int len = 512;
    std::vector<Ipp16s> x(len);
    float phase = c.phase;
    ASSERT_EQ(ippsTriangle_Direct_16s(x.data(), len, c.magn, c.rFreq, c.asym, &phase), ippStsNoErr);
    for (int n = 0; n < len; ++n) {
      // Computed in double from the float inputs, so the reference's phase does not drift the way
      // a float running phase would.
      const double alpha = static_cast<double>(c.phase) + k2Pi * c.rFreq * n;
      const double expected = std::trunc(c.magn * TriangleAt(alpha, c.asym));
      ASSERT_NEAR(x[n], expected, 1) << "asym=" << c.asym << " rFreq=" << c.rFreq << " n=" << n;
    }
    EXPECT_NEAR(phase, AdvancedPhase(c.phase, c.rFreq, len), 1e-4);
  }
}

// At 16 samples per period with asym 0 the peak falls at n = 0 and 16, the trough at 8 and the
// zero crossings at 4 and 12. Seventeen samples advance 17·2π/16, which reduces to 2π/16.
TEST(TriangleTest, SymmetricWaveHitsItsCorners) {
  std::vector<Ipp16s> x(17);
  float phase = 0.0f;
  ASSERT_EQ(ippsTriangle_Direct_16s(x.data(), 17, 1000, 1.0f / 16, 0.0f, &phase), ippStsNoErr);
  EXPECT_EQ(x[0], 1000);
  EXPECT_NEAR(x[4], 0, 1);
  EXPECT_NEAR(x[8], -1000, 1);
  EXPECT_NEAR(x[12], 0, 1);
  EXPECT_NEAR(x[16], 1000, 1);
  EXPECT_NEAR(phase, k2Pi / 16, 1e-6);
}

TEST(TriangleTest, LongBlockLandsOnExactIntegerValues) {
  // Each frequency puts sample n at a phase where the wave's exact value is
  // an integer (a whole fraction of magn). The per-sample step has to be
  // formed at full working precision for the running value to reach it; a
  // step whose last bit was lost on the way truncates to the neighbour.
  struct Case {
    float rFreq;  // exact binary value
    float asym;
    Ipp16s magn;
    int n;
    Ipp16s expected;
  };
  const Case cases[] = {
      {0x1.524p-3f, 0.0f, 18160, 256, -2270},    // 42.28125 cycles: -magn / 8
      {0x1.93dap-2f, 0.0f, 19472, 2048, -3651},  // 807.703125 cycles: -3 magn / 16
      {0x1.5eap-2f, 0.0f, 31058, 3072, 15529},   // 1051.875 cycles: magn / 2
  };
  for (const Case& c : cases) {
    std::vector<Ipp16s> x(c.n + 1);
    float phase = 0.0f;
    ASSERT_EQ(ippsTriangle_Direct_16s(x.data(), c.n + 1, c.magn, c.rFreq, c.asym, &phase),
              ippStsNoErr);
    // Only the sample at the exact-integer phase is compared exactly; the samples before it are
    // not checked here.
    EXPECT_EQ(x[c.n], c.expected) << "rFreq=" << c.rFreq << " magn=" << c.magn;
  }
}

TEST(TriangleTest, ExtremeAsymmetryAndFrequencyStayInRange) {
  // Single-precision π lies above π, so the float just below it is under π and its negation is
  // above −π; both stay inside the accepted [−π, π).
  const float justBelowPi = std::nextafter(static_cast<float>(kPi), 0.0f);
  const float justAboveMinusPi = -justBelowPi;
  const float justBelowHalf = std::nextafter(0.5f, 0.0f);
  // An asymmetry near ±π makes one edge only about 1.5e−7 radians wide, so the slope on that edge
  // is huge; the samples must still stay within ±magn and near the true wave.
  for (float asym : {justBelowPi, justAboveMinusPi, 3.1f, -3.1f}) {
    for (float rFreq : {justBelowHalf, 0.49f, 0.37f, 0.01f}) {
      for (float start : {0.0f, 3.0f, 6.28f}) {
        const Ipp16s magn = 32767;
        std::vector<Ipp16s> x(4096);
        float phase = start;
        ASSERT_EQ(ippsTriangle_Direct_16s(x.data(), 4096, magn, rFreq, asym, &phase), ippStsNoErr);
        for (int n = 0; n < 4096; ++n) {
          ASSERT_GE(x[n], -magn) << "asym=" << asym << " rFreq=" << rFreq << " n=" << n;
          ASSERT_LE(x[n], magn) << "asym=" << asym << " rFreq=" << rFreq << " n=" << n;
          // Still the same wave, not merely in range.
          const double alpha = static_cast<double>(start) + k2Pi * rFreq * n;
          // The tolerance is 2 rather than 1 because, on the very steep edge, a tiny phase
          // difference moves the exact value a long way.
          ASSERT_NEAR(x[n], std::trunc(magn * TriangleAt(alpha, asym)), 2)
              << "asym=" << asym << " rFreq=" << rFreq << " n=" << n;
        }
      }
    }
  }
}

TEST(TriangleTest, ZeroFrequencyHoldsTheStartValue) {
  for (float start : {0.5f, 4.0f}) {
    std::vector<Ipp16s> x(32);
    float phase = start;
    ASSERT_EQ(ippsTriangle_Direct_16s(x.data(), 32, 1000, 0.0f, 0.0f, &phase), ippStsNoErr);
    const Ipp16s first = static_cast<Ipp16s>(std::trunc(1000 * TriangleAt(start, 0.0)));
    for (Ipp16s v : x) EXPECT_NEAR(v, first, 1) << "start=" << start;
    // Stronger than the check above: with no advance, every sample must be bit-identical to the
    // first.
    for (Ipp16s v : x) EXPECT_EQ(v, x[0]);
    EXPECT_EQ(phase, start);
  }
}

// Same continuity check as for the tone, with an asymmetric triangle over three 300-sample blocks.
TEST(TriangleTest, ConsecutiveBlocksContinueTheWave) {
  const float rFreq = 1000.0f / 44100.0f;
  std::vector<Ipp16s> whole(900), parts(900);
  float phase = 1.0f;
  ASSERT_EQ(ippsTriangle_Direct_16s(whole.data(), 900, 32767, rFreq, 0.5f, &phase), ippStsNoErr);
  phase = 1.0f;
  for (int start = 0; start < 900; start += 300) {
    ASSERT_EQ(ippsTriangle_Direct_16s(parts.data() + start, 300, 32767, rFreq, 0.5f, &phase),
              ippStsNoErr);
  }
  for (int n = 0; n < 900; ++n) ASSERT_NEAR(parts[n], whole[n], 2) << "n=" << n;
}

TEST(TriangleTest, RefusalsWriteNothing) {
  // Copies the shared table and adds the asymmetry rows. The tone column of the added rows is 0
  // and is never read, because the tone test iterates only kRefusals.
  std::vector<Refusal> cases(std::begin(kRefusals), std::end(kRefusals));
  // Asymmetry outside [-pi, pi), checked after the frequency and before the
  // phase.
  const float singlePi = static_cast<float>(kPi);  // above pi in double
  // Single-precision π is above π and its negation is below −π, so both fall outside [−π, π) and
  // are refused.
  cases.push_back({"asymmetry pi", true, 8, 100, 0.1f, singlePi, true, 0.0f, 0, -40});
  cases.push_back({"asymmetry -pi", true, 8, 100, 0.1f, -singlePi, true, 0.0f, 0, -40});
  cases.push_back({"NaN asymmetry", true, 8, 100, 0.1f, kNaN, true, 0.0f, 0, -40});
  // Frequency 0.5 and asymmetry 4 are both bad, and the frequency status wins.
  cases.push_back({"frequency before asymmetry", true, 8, 100, 0.5f, 4.0f, true, 0.0f, 0, -42});
  cases.push_back({"asymmetry before phase", true, 8, 100, 0.1f, 4.0f, true, -1.0f, 0, -40});
  for (const Refusal& r : cases) {
    std::array<Ipp16s, 8> x;
    x.fill(kGuard);
    float phase = r.phase;
    const IppStatus status = ippsTriangle_Direct_16s(
        r.dst ? x.data() : nullptr, r.len, r.magn, r.rFreq, r.asym, r.havePhase ? &phase : nullptr);
    EXPECT_EQ(status, r.triangle) << r.what;
    for (Ipp16s v : x) EXPECT_EQ(v, kGuard) << r.what;
    if (!std::isnan(r.phase)) {
      EXPECT_EQ(phase, r.phase) << r.what;
    }
  }
}

// ----------------------------------------------------------- threshold

TEST(ThresholdTest, TwoSidedReplacement) {
  // Values strictly below levelLT become valueLT, values strictly above levelGT become valueGT,
  // and values equal to a level stay as they are. With both levels at 5, an input of 4 becomes −1,
  // 5 stays and 6 becomes 1.
  struct Case {
    const char* what;
    Ipp16s levelLT, valueLT, levelGT, valueGT;
    std::vector<Ipp16s> in, out;
  };
  const Case cases[] = {
      {"equal levels make a square, zero stays",
       0,
       -8000,
       0,
       8000,
       {-32768, -3, -1, 0, 1, 3, 32767},
       {-8000, -8000, -8000, 0, 8000, 8000, 8000}},
      {"equal non-zero level keeps its own value", 5, -1, 5, 1, {4, 5, 6}, {-1, 5, 1}},
      {"values between the levels stay",
       -100,
       -7,
       100,
       7,
       {-101, -100, 0, 100, 101},
       {-7, -100, 0, 100, 7}},
      {"full range changes nothing", -32768, 1, 32767, 2, {-32768, 0, 32767}, {-32768, 0, 32767}},
  };
  for (const Case& c : cases) {
    std::vector<Ipp16s> x = c.in;
    ASSERT_EQ(ippsThreshold_LTValGTVal_16s_I(x.data(), static_cast<int>(x.size()), c.levelLT,
                                             c.valueLT, c.levelGT, c.valueGT),
              ippStsNoErr)
        << c.what;
    EXPECT_EQ(x, c.out) << c.what;
  }
}

// A symmetric triangle turned into three levels: negative samples become −20000, positive ones
// 20000, and exact zeros stay 0.
TEST(ThresholdTest, TriangleBecomesSquare) {
  std::vector<Ipp16s> x(256);
  float phase = 0.0f;
  ASSERT_EQ(ippsTriangle_Direct_16s(x.data(), 256, 32767, 1.0f / 64, 0.0f, &phase), ippStsNoErr);
  const std::vector<Ipp16s> triangle = x;
  ASSERT_EQ(ippsThreshold_LTValGTVal_16s_I(x.data(), 256, 0, -20000, 0, 20000), ippStsNoErr);
  for (int n = 0; n < 256; ++n) {
    const Ipp16s expected = triangle[n] < 0 ? -20000 : triangle[n] > 0 ? 20000 : 0;
    EXPECT_EQ(x[n], expected) << "n=" << n;
  }
}

TEST(ThresholdTest, RefusalsWriteNothing) {
  struct Case {
    bool data;
    int len;
    Ipp16s levelLT, levelGT;
    IppStatus expected;
  };
  // A levelLT above levelGT is refused with its own status. With nil data the nil status wins, and
  // with length 0 the size status wins, so the order is nil, then length, then level order.
  const Case cases[] = {
      {true, 4, 1, 0, -18}, {false, 4, 1, 0, -8}, {false, 0, 0, 0, -8},
      {true, 0, 1, 0, -6},  {true, -1, 0, 0, -6},
  };
  for (const Case& c : cases) {
    std::array<Ipp16s, 4> x = {-5, 0, 5, 9};
    const auto before = x;
    EXPECT_EQ(ippsThreshold_LTValGTVal_16s_I(c.data ? x.data() : nullptr, c.len, c.levelLT, -1,
                                             c.levelGT, 1),
              c.expected);
    EXPECT_EQ(x, before);
  }
}

// ---------------------------------------------------------------- ramp

TEST(RampTest, RoundsHalfAwayFromZeroAndSaturates) {
  // The value at n is offset + slope·n, rounded half away from zero and saturated to the 16-bit
  // range. For slope 0.5 the exact values 0, 0.5, 1, 1.5, 2, 2.5 give 0, 1, 1, 2, 2, 3. An
  // infinite offset saturates to 32767.
  struct Case {
    float offset, slope;
    std::vector<Ipp16s> expected;
  };
  const Case cases[] = {
      {-0.5f, 0.0f, {-1}},
      {0.4f, 0.0f, {0}},
      {-0.4f, 0.0f, {0}},
      {0.0f, 0.0f, {0}},
      {0.5f, 0.0f, {1}},
      {-1.5f, 0.0f, {-2}},
      {2.5f, 0.0f, {3}},
      {0.0f, 0.5f, {0, 1, 1, 2, 2, 3}},
      {1.0f, -0.75f, {1, 0, -1, -1, -2}},
      {32766.5f, 0.0f, {32767}},
      {32766.4f, 0.0f, {32766}},
      {40000.0f, 0.0f, {32767}},
      {-32767.5f, 0.0f, {-32768}},
      {-1e9f, 0.0f, {-32768}},
      {32000.0f, 500.0f, {32000, 32500, 32767, 32767}},
      {-32000.0f, -500.0f, {-32000, -32500, -32768}},
      {std::numeric_limits<float>::infinity(), 0.0f, {32767}},
  };
  for (const Case& c : cases) {
    // One extra element holds the guard, to catch a write past the requested length.
    std::vector<Ipp16s> x(c.expected.size() + 1, kGuard);
    ASSERT_EQ(ippsVectorRamp_16s(x.data(), static_cast<int>(c.expected.size()), c.offset, c.slope),
              ippStsNoErr);
    EXPECT_EQ(x.back(), kGuard);
    x.pop_back();
    EXPECT_EQ(x, c.expected) << "offset=" << c.offset << " slope=" << c.slope;
  }
}

TEST(RampTest, SawtoothRampAcrossTheFullRange) {
  // One sawtooth period of 100 samples from -32767 up.
  std::vector<Ipp16s> x(100);
  const float slope = 65534.0f / 100;
  ASSERT_EQ(ippsVectorRamp_16s(x.data(), 100, -32767.0f, slope), ippStsNoErr);
  for (int i = 0; i < 100; ++i) {
    // std::round also rounds half away from zero, so a double reference can be compared exactly.
    EXPECT_EQ(x[i], static_cast<Ipp16s>(std::round(-32767.0 + i * static_cast<double>(slope))));
  }
}

TEST(RampTest, RefusalsWriteNothing) {
  std::array<Ipp16s, 2> x = {7, 7};
  // A nil pointer is reported even with length 0, so the nil check comes before the length check.
  EXPECT_EQ(ippsVectorRamp_16s(nullptr, 2, 0.0f, 1.0f), ippStsNullPtrErr);
  EXPECT_EQ(ippsVectorRamp_16s(nullptr, 0, 0.0f, 1.0f), ippStsNullPtrErr);
  EXPECT_EQ(ippsVectorRamp_16s(x.data(), 0, 0.0f, 1.0f), ippStsSizeErr);
  EXPECT_EQ(ippsVectorRamp_16s(x.data(), -1, 0.0f, 1.0f), ippStsSizeErr);
  EXPECT_EQ(x[0], 7);
  EXPECT_EQ(x[1], 7);
}

// ---------------------------------------------------------------- zero

TEST(ZeroTest, ClearsExactlyTheRequestedBytesAtAnyAlignment) {
  struct Case {
    int offset;  // from a 64-byte aligned base
    int len;
  };
  // Starts at odd and even offsets, with lengths below, at and above 32 and 64 bytes; every byte
  // outside [offset, offset + len) must keep its fill.
  const Case cases[] = {{1, 1}, {1, 37}, {0, 32}, {3, 64}, {2, 5}, {0, 1}, {5, 100}, {4, 31}};
  for (const Case& c : cases) {
    alignas(64) std::array<Ipp8u, 192> bytes;
    bytes.fill(0xCC);
    ASSERT_EQ(ippsZero_8u(bytes.data() + c.offset, c.len), ippStsNoErr);
    for (int i = 0; i < 192; ++i) {
      const bool inside = i >= c.offset && i < c.offset + c.len;
      ASSERT_EQ(bytes[i], inside ? 0 : 0xCC)
          << "offset=" << c.offset << " len=" << c.len << " i=" << i;
    }
  }
}

TEST(ZeroTest, RefusalsWriteNothing) {
  std::array<Ipp8u, 4> bytes = {1, 2, 3, 4};
  // As for the ramp, nil is checked before the length.
  EXPECT_EQ(ippsZero_8u(nullptr, 4), ippStsNullPtrErr);
  EXPECT_EQ(ippsZero_8u(nullptr, 0), ippStsNullPtrErr);
  EXPECT_EQ(ippsZero_8u(bytes.data(), 0), ippStsSizeErr);
  EXPECT_EQ(ippsZero_8u(bytes.data(), -4), ippStsSizeErr);
  EXPECT_EQ(bytes, (std::array<Ipp8u, 4>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace velmora::builtin

namespace velmora::builtin {
namespace {

// The tone's samples, formed step by step as the routine's contract
// describes, truncated with the language's conversion (TTruncPlain).
std::vector<Ipp16s> ReferenceTone(int len, Ipp16s magn, float rFreq, float phase) {
  // The angular step per sample is computed in long double from the float frequency.
  const long double w = static_cast<long double>(k2Pi) * rFreq;
  const long double m = magn;
  // The first two samples come straight from the cosine and are rounded to double before they
  // enter the recursion.
  const double y0 = static_cast<double>(m * std::cos(static_cast<double>(phase)));
  const double y1 = static_cast<double>(m * std::cos(static_cast<double>(phase + w)));
  const long double c = 2.0 * std::cos(static_cast<double>(w));
  std::vector<long double> y(static_cast<std::size_t>(len));
  y[0] = y0;
  if (len > 1) y[1] = y1;
  // y[2] and y[3] use the single-step recurrence y[n] = c·y[n−1] − y[n−2], with c = 2cos w.
  if (len > 2) y[2] = c * y1 - y0;
  if (len > 3) y[3] = c * y[2] - y1;
  // 2cos 2w equals c² − 2, so from n = 4 each sample is formed from the samples two and four back.
  // The even and odd samples therefore form two separate chains.
  const long double kk = c * c - 2.0L;
  for (int n = 4; n < len; ++n) y[n] = kk * y[n - 2] - y[n - 4];
  std::vector<Ipp16s> x(static_cast<std::size_t>(len));
  for (int n = 0; n < len; ++n) x[n] = TTruncPlain::Apply(y[n]);
  return x;
}

TEST(ToneTest, EverySampleEqualsTheReferenceOverDenseFrequenciesAndPhases) {
  // The generator's block length at the program's rates, frequencies from
  // 1 Hz to near the Nyquist limit, and a spread of phases and magnitudes.
  for (int rate : {44100, 48000, 96000, 192000}) {
    // Steps of 7 Hz below 2000 Hz and 211 Hz above it keep the run dense where audio tones are
    // common and shorter near Nyquist.
    for (int hz = 1; hz < rate / 2; hz += (hz < 2000 ? 7 : 211)) {
      const float rFreq = static_cast<float>(hz) / static_cast<float>(rate);
      for (float phase : {0.0f, 1.0f, 3.14159f, 6.28f}) {
        for (Ipp16s magn : {Ipp16s{10000}, Ipp16s{32767}, Ipp16s{1}}) {
          // hz % 3 gives lengths 1024, 1025 and 1026, covering both parities of the two-step
          // chains.
          const int len = 1024 + (hz % 3);  // odd and even lengths
          std::vector<Ipp16s> x(static_cast<std::size_t>(len));
          float p = phase;
          ASSERT_EQ(ippsTone_Direct_16s(x.data(), len, magn, rFreq, &p, ippAlgHintNone), ippStsNoErr);
          // Exact equality: the routine must reproduce the reference's order of operations and
          // roundings for every sample, not just come close.
          ASSERT_EQ(x, ReferenceTone(len, magn, rFreq, phase))
              << "rate=" << rate << " hz=" << hz << " phase=" << phase << " magn=" << magn;
        }
      }
    }
  }
}

}  // namespace
}  // namespace velmora::builtin
