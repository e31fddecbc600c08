// The level meter's built-in routines: conversion, sum, square and the IIR
// filter with its state, against Intel's contract (statuses, nothing written
// on a refusal, state layout) and against values worked out by hand.
#include "vecmath/BuiltinMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace velmora::builtin {
namespace {

constexpr float kFill = -777.0f;

TIIRStateHeader* Header(IppsIIRState_32f* s) { return reinterpret_cast<TIIRStateHeader*>(s); }

// A state made by ippsIIRInitAlloc_32f, freed with the test.
struct TState {
  IppsIIRState_32f* P = nullptr;
  TState(std::vector<Ipp32f> ATaps, int AOrder, const Ipp32f* ADelay = nullptr) {
    EXPECT_EQ(ippsIIRInitAlloc_32f(&P, ATaps.data(), AOrder, ADelay), ippStsNoErr);
  }
  ~TState() {
    if (P) {
      EXPECT_EQ(ippsIIRFree_32f(P), ippStsNoErr);
    }
  }
  TState(const TState&) = delete;
  TState& operator=(const TState&) = delete;
};

std::vector<Ipp32f> Filtered(IppsIIRState_32f* s, std::vector<Ipp32f> x) {
  EXPECT_EQ(ippsIIR_32f_I(x.data(), static_cast<int>(x.size()), s), ippStsNoErr);
  return x;
}

TEST(BuiltinMeter, RefusalsGiveTheirStatusAndWriteNothing) {
  Ipp16s src16[4] = {1, 2, 3, 4};
  Ipp32f data[4] = {kFill, kFill, kFill, kFill};
  Ipp32f sum = kFill;
  TState good({1, 0, 1, 0}, 1);
  // A state whose tag is neither filter kind.
  alignas(32) unsigned char foreign[128] = {};
  auto* alien = reinterpret_cast<IppsIIRState_32f*>(foreign);
  Header(alien)->Tag = 0x12345678;

  struct TCase {
    const char* Name;
    std::function<IppStatus()> Call;
    IppStatus Expected;
  };
  const TCase cases[] = {
      {"convert nil source", [&] { return ippiConvert_16s32f_C1R(nullptr, 2, data, 4, {1, 1}); }, ippStsNullPtrErr},
      {"convert nil destination", [&] { return ippiConvert_16s32f_C1R(src16, 2, nullptr, 4, {1, 1}); },
       ippStsNullPtrErr},
      {"convert nil before size", [&] { return ippiConvert_16s32f_C1R(nullptr, 2, data, 4, {0, 1}); },
       ippStsNullPtrErr},
      {"convert width 0", [&] { return ippiConvert_16s32f_C1R(src16, 2, data, 4, {0, 1}); }, ippStsSizeErr},
      {"convert height 0", [&] { return ippiConvert_16s32f_C1R(src16, 2, data, 4, {1, 0}); }, ippStsSizeErr},
      {"convert size before step", [&] { return ippiConvert_16s32f_C1R(src16, 0, data, 4, {1, 0}); },
       ippStsSizeErr},
      {"convert source step 0", [&] { return ippiConvert_16s32f_C1R(src16, 0, data, 4, {1, 2}); }, ippStsStepErr},
      {"convert destination step -4", [&] { return ippiConvert_16s32f_C1R(src16, 2, data, -4, {1, 2}); },
       ippStsStepErr},
      {"sum nil source", [&] { return ippsSum_32f(nullptr, 4, &sum, ippAlgHintFast); }, ippStsNullPtrErr},
      {"sum nil result", [&] { return ippsSum_32f(data, 4, nullptr, ippAlgHintFast); }, ippStsNullPtrErr},
      {"sum length 0", [&] { return ippsSum_32f(data, 0, &sum, ippAlgHintFast); }, ippStsSizeErr},
      {"sum length -1", [&] { return ippsSum_32f(data, -1, &sum, ippAlgHintNone); }, ippStsSizeErr},
      {"square nil", [&] { return ippsSqr_32f_I(nullptr, 4); }, ippStsNullPtrErr},
      {"square length 0", [&] { return ippsSqr_32f_I(data, 0); }, ippStsSizeErr},
      {"filter nil state", [&] { return ippsIIR_32f_I(data, 4, nullptr); }, ippStsNullPtrErr},
      {"filter nil data", [&] { return ippsIIR_32f_I(nullptr, 4, good.P); }, ippStsNullPtrErr},
      {"filter length 0", [&] { return ippsIIR_32f_I(data, 0, good.P); }, ippStsSizeErr},
      {"filter length before tag", [&] { return ippsIIR_32f_I(data, 0, alien); }, ippStsSizeErr},
      {"filter foreign tag", [&] { return ippsIIR_32f_I(data, 4, alien); }, ippStsContextMatchErr},
      {"copying filter nil source", [&] { return ippsIIR_32f(nullptr, data, 4, good.P); }, ippStsNullPtrErr},
      {"copying filter nil destination", [&] { return ippsIIR_32f(data, nullptr, 4, good.P); }, ippStsNullPtrErr},
      {"copying filter nil state", [&] { return ippsIIR_32f(data, data, 4, nullptr); }, ippStsNullPtrErr},
      {"copying filter length -3", [&] { return ippsIIR_32f(data, data, -3, good.P); }, ippStsSizeErr},
      {"copying filter foreign tag", [&] { return ippsIIR_32f(data, data, 4, alien); }, ippStsContextMatchErr},
      {"free nil", [&] { return ippsIIRFree_32f(nullptr); }, ippStsNullPtrErr},
      {"free foreign tag", [&] { return ippsIIRFree_32f(alien); }, ippStsContextMatchErr},
  };
  const Ipp32f delayBefore[2] = {Header(good.P)->DelayLine[0], Header(good.P)->DelayLine[1]};
  for (const TCase& c : cases) {
    sum = kFill;
    EXPECT_EQ(c.Call(), c.Expected) << c.Name;
    for (Ipp32f v : data) EXPECT_EQ(v, kFill) << c.Name;
    EXPECT_EQ(sum, kFill) << c.Name;
    EXPECT_EQ(Header(good.P)->DelayLine[0], delayBefore[0]) << c.Name;
    EXPECT_EQ(Header(good.P)->DelayLine[1], delayBefore[1]) << c.Name;
  }
}

TEST(BuiltinMeter, ConvertReadsOneChannelOfInterleavedFramesExactly) {
  // Stereo frames; channel 1 is read into consecutive floats.
  const Ipp16s frames[] = {5, -32768, 6, 32767, 7, -1, 8, 0, 9, 12345};
  Ipp32f out[6] = {kFill, kFill, kFill, kFill, kFill, kFill};
  ASSERT_EQ(ippiConvert_16s32f_C1R(frames + 1, 4, out, 4, {1, 5}), ippStsNoErr);
  EXPECT_EQ(std::vector<Ipp32f>(out, out + 6), (std::vector<Ipp32f>{-32768, 32767, -1, 0, 12345, kFill}));

  // A region of two rows with a gap between the source rows.
  const Ipp16s rows[] = {1, 2, 3, 99, 4, 5, 6};
  Ipp32f region[6] = {};
  ASSERT_EQ(ippiConvert_16s32f_C1R(rows, 8, region, 12, {3, 2}), ippStsNoErr);
  EXPECT_EQ(std::vector<Ipp32f>(region, region + 6), (std::vector<Ipp32f>{1, 2, 3, 4, 5, 6}));
  // Without gaps the region is one run of width x height values.
  Ipp32f run[6] = {};
  ASSERT_EQ(ippiConvert_16s32f_C1R(rows, 6, run, 12, {3, 2}), ippStsNoErr);
  EXPECT_EQ(std::vector<Ipp32f>(run, run + 6), (std::vector<Ipp32f>{1, 2, 3, 99, 4, 5}));
}

TEST(BuiltinMeter, SumAddsTwoPartialSumsInExtendedPrecision) {
  struct TCase {
    std::vector<Ipp32f> In;
    Ipp32f Expected;
  };
  const float big = 16777216.0f;  // 2^24: a float there steps by 2
  const TCase cases[] = {
      {{1, 2, 3, 4, 5, 6, 7}, 28},
      {{2.5f}, 2.5f},
      {{1, -1, 1e-8f}, 1e-8f},
      // (2^24 + 1) + (1 + 1) is kept exactly, then 2^24 + 3 rounds to even:
      // a running float sum would stay at 2^24.
      {{big, 1, 1, 1}, 16777220.0f},
      // The partial sums come first, the tail after: 2^25 + 3 + 1.
      {{2 * big, 1, 1, 1, 1}, 33554436.0f},
      {{std::numeric_limits<float>::max(), 0, std::numeric_limits<float>::max(), 0},
       std::numeric_limits<float>::infinity()},
  };
  for (const TCase& c : cases) {
    Ipp32f sum = kFill;
    ASSERT_EQ(ippsSum_32f(c.In.data(), static_cast<int>(c.In.size()), &sum, ippAlgHintFast), ippStsNoErr);
    EXPECT_EQ(sum, c.Expected) << c.In.size() << " values";
  }
}

TEST(BuiltinMeter, SquareRoundsTheExactProductOnce) {
  std::vector<Ipp32f> v = {3, -2.5f, 4097, 0, -0.0f, 1e20f, 1e-30f, NAN};
  ASSERT_EQ(ippsSqr_32f_I(v.data(), static_cast<int>(v.size())), ippStsNoErr);
  EXPECT_EQ(v[0], 9.0f);
  EXPECT_EQ(v[1], 6.25f);
  EXPECT_EQ(v[2], 16785408.0f);  // 16785409 is a tie between two floats
  EXPECT_EQ(v[3], 0.0f);
  EXPECT_FALSE(std::signbit(v[4]));
  EXPECT_EQ(v[5], std::numeric_limits<float>::infinity());
  EXPECT_EQ(v[6], 0.0f);
  EXPECT_TRUE(std::isnan(v[7]));
}

TEST(BuiltinMeter, InitAllocBuildsTheBlockAndNormalisesTheTaps) {
  for (int order : {0, 1, 2, 5}) {
    std::vector<Ipp32f> taps;
    for (int k = 0; k <= order; ++k) taps.push_back(static_cast<Ipp32f>(k + 1));       // B
    for (int k = 0; k <= order; ++k) taps.push_back(static_cast<Ipp32f>(-2 * k + 2));  // A, A0 = 2
    std::vector<Ipp32f> delay;
    for (int k = 0; k < order; ++k) delay.push_back(static_cast<Ipp32f>(10 + k));
    TState s(taps, order, delay.data());
    ASSERT_NE(s.P, nullptr);
    auto* base = reinterpret_cast<unsigned char*>(s.P);
    const TIIRStateHeader& h = *Header(s.P);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(base) % 32, 0u) << order;
    EXPECT_EQ(h.Tag, kIIRTagArbitrary);
    EXPECT_EQ(std::memcmp(base, "10II", 4), 0);
    EXPECT_EQ(h.Order, order);
    EXPECT_EQ(h.OwnsMemory, 1u);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(h.Taps), base + kIIRHeaderArea) << order;
    EXPECT_EQ(reinterpret_cast<unsigned char*>(h.DelayLine), base + kIIRHeaderArea + IIRTapsArea(order)) << order;
    // The block's heap pointer lies just before the state, no more than
    // the alignment away.
    auto* heap = *(reinterpret_cast<unsigned char**>(base) - 1);
    EXPECT_LE(heap + sizeof(void*), base);
    EXPECT_GT(heap + sizeof(void*) + 32, base);
    for (int k = 0; k <= order; ++k) EXPECT_EQ(h.Taps[k], (k + 1) / 2.0f) << order << " b" << k;
    for (int k = 1; k <= order; ++k) EXPECT_EQ(h.Taps[order + k], static_cast<float>(1 - k)) << order << " a" << k;
    for (int k = 0; k < order; ++k) EXPECT_EQ(h.DelayLine[k], 10.0f + k);
    EXPECT_EQ(h.DelayLine[order], 0.0f);
  }
  EXPECT_EQ(IIRStateSize(2), 64u + 32u + 16u);
  EXPECT_EQ(IIRStateSize(0), 64u + 16u + 16u);

  // No delay line given: zero history.
  TState zero({0, -1, 1, -1, 0.99f, 0}, 2);
  EXPECT_EQ(Header(zero.P)->DelayLine[0], 0.0f);
  EXPECT_EQ(Header(zero.P)->DelayLine[1], 0.0f);
  EXPECT_EQ(Header(zero.P)->Taps[3], -0.99f);
}

TEST(BuiltinMeter, InitAllocRefusalsLeaveNothingBehind) {
  const Ipp32f taps[] = {1, 2, 0, 3};
  auto* const untouched = reinterpret_cast<IppsIIRState_32f*>(std::uintptr_t{0x1234});
  struct TCase {
    const char* Name;
    IppsIIRState_32f** Out;
    const Ipp32f* Taps;
    int Order;
    IppStatus Expected;
  };
  IppsIIRState_32f* state = untouched;
  const Ipp32f nanTaps[] = {1, NAN};
  const TCase cases[] = {
      {"nil taps", &state, nullptr, 1, ippStsNullPtrErr},
      {"nil out", nullptr, taps, 1, ippStsNullPtrErr},
      {"order -1", &state, taps, -1, ippStsIIROrderErr},
      {"A0 zero", &state, taps, 1, ippStsDivByZeroErr},
      {"A0 NaN", &state, nanTaps, 0, ippStsDivByZeroErr},
  };
  for (const TCase& c : cases) {
    state = untouched;
    EXPECT_EQ(ippsIIRInitAlloc_32f(c.Out, c.Taps, c.Order, nullptr), c.Expected) << c.Name;
    EXPECT_EQ(state, untouched) << c.Name;
  }
}

TEST(BuiltinMeter, FilterWorkedExamples) {
  // Order 0: a gain of B0 / A0.
  TState gain({2, 4}, 0);
  EXPECT_EQ(Filtered(gain.P, {1, -3, 7, 0.25f}), (std::vector<Ipp32f>{0.5f, -1.5f, 3.5f, 0.125f}));

  // Order 1: y[n] = x[n] + 0.5 y[n-1].
  TState halving({1, 0, 1, -0.5f}, 1);
  EXPECT_EQ(Filtered(halving.P, {1, 0, 0, 0, 0}), (std::vector<Ipp32f>{1, 0.5f, 0.25f, 0.125f, 0.0625f}));

  // The meter's DC blocker, y[n] = x[n-1] - x[n-2] + p y[n-1]: a step of
  // 1000 comes out one sample late and decays by p per sample.
  const float p = 0.99715048f;
  TState blocker({0, -1, 1, -1, p, 0}, 2);
  std::vector<Ipp32f> step(5001, 1000.0f);
  const auto y = Filtered(blocker.P, step);
  EXPECT_EQ(y[0], 0.0f);
  EXPECT_EQ(y[1], 1000.0f);
  EXPECT_FLOAT_EQ(y[2], 1000.0f * p);
  EXPECT_FLOAT_EQ(y[3], 1000.0f * p * p);
  EXPECT_NEAR(y[1000], 1000.0 * std::pow(p, 999.0), 1e-3);
  EXPECT_LT(std::fabs(y[5000]), 1e-3f);
  for (std::size_t i = 2; i < y.size(); ++i) ASSERT_LT(y[i], y[i - 1]) << i;
}

// Order 3 with a zero last tap pair is the order-2 filter worked out on the
// generic path: the two give the same floats, and splitting a block at an
// odd length changes the result only by the rounding of the delay line.
TEST(BuiltinMeter, OrderTwoAgreesWithTheGeneralFormAndAcrossBlocks) {
  std::vector<Ipp32f> x(1001);
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] = static_cast<Ipp32f>(20000.0 * std::sin(0.01 * i * i) + 300.0 * std::cos(0.3 * i));
  const std::vector<Ipp32f> b = {0.3f, -0.7f, 0.2f}, a = {1.0f, -1.2f, 0.4f};
  TState two({b[0], b[1], b[2], a[0], a[1], a[2]}, 2);
  TState three({b[0], b[1], b[2], 0, a[0], a[1], a[2], 0}, 3);
  const auto y2 = Filtered(two.P, x);
  const auto y3 = Filtered(three.P, x);
  ASSERT_EQ(y2.size(), y3.size());
  for (std::size_t i = 0; i < y2.size(); ++i) ASSERT_EQ(y2[i], y3[i]) << i;

  // Copying form, odd block then the rest.
  TState split({b[0], b[1], b[2], a[0], a[1], a[2]}, 2);
  std::vector<Ipp32f> out(x.size(), kFill);
  ASSERT_EQ(ippsIIR_32f(x.data(), out.data(), 333, split.P), ippStsNoErr);
  ASSERT_EQ(ippsIIR_32f(x.data() + 333, out.data() + 333, static_cast<int>(x.size()) - 333, split.P),
            ippStsNoErr);
  for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(out[i], y2[i], 1e-3 + 1e-6 * std::fabs(y2[i])) << i;

  // And against a plain per-sample recursion in long double.
  long double d0 = 0, d1 = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const long double y = b[0] * static_cast<long double>(x[i]) + d0;
    d0 = b[1] * static_cast<long double>(x[i]) - a[1] * y + d1;
    d1 = b[2] * static_cast<long double>(x[i]) - a[2] * y;
    ASSERT_NEAR(y2[i], static_cast<double>(y), 1e-2 + 1e-5 * std::fabs(static_cast<double>(y))) << i;
  }
}

TEST(BuiltinMeter, BiquadStatesAreRefusedByTheFilterAndKeptByFree) {
  alignas(32) unsigned char block[128] = {};
  Ipp32f taps[5] = {1, 0, 0, 0, 0};
  Ipp32f delay[2] = {3, 4};
  auto* h = reinterpret_cast<TIIRStateHeader*>(block);
  h->Tag = kIIRTagBiQuad;
  h->Taps = taps;
  h->DelayLine = delay;
  h->Order = 2;
  h->OwnsMemory = 0;
  auto* s = reinterpret_cast<IppsIIRState_32f*>(block);

  Ipp32f data[3] = {1, 2, 3};
  Ipp32f out[3] = {kFill, kFill, kFill};
  EXPECT_EQ(ippsIIR_32f_I(data, 3, s), ippStsContextMatchErr);
  EXPECT_EQ(ippsIIR_32f(data, out, 3, s), ippStsContextMatchErr);
  EXPECT_EQ(std::vector<Ipp32f>(data, data + 3), (std::vector<Ipp32f>{1, 2, 3}));
  EXPECT_EQ(std::vector<Ipp32f>(out, out + 3), (std::vector<Ipp32f>{kFill, kFill, kFill}));
  EXPECT_EQ(delay[0], 3.0f);
  EXPECT_EQ(delay[1], 4.0f);
  // A biquad state is a known kind; without the owns-memory flag its
  // memory is its maker's and stays.
  EXPECT_EQ(ippsIIRFree_32f(s), ippStsNoErr);
  EXPECT_EQ(h->Tag, kIIRTagBiQuad);
}

}  // namespace
}  // namespace velmora::builtin
