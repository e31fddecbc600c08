// Built-in routines of the level meter: 16-bit to float conversion, sum,
// in-place square and the IIR filter with its state. They stand in for the
// Intel IPP 7.0 routines of the same names when the library (or one of its
// entries) is missing, so they keep Intel's argument order and types and
// return Intel status codes. A routine that returns a non-zero status has
// written nothing.
//
// Arithmetic: the sum and the filter work in extended precision (long
// double) and round to single precision when they store; the conversion is
// exact and the square is the correctly rounded single-precision product,
// which is what an extended product rounded on store gives.
#pragma once

#include <cstddef>

#include "vecmath/IppTypes.h"

namespace velmora::builtin {

// One 16-bit channel region into floats: each value becomes the float of
// the same value. Rows advance by srcStep and dstStep bytes.
// Checks in order: a null pointer (-8); width or height < 1 (-6); srcStep
// or dstStep < 1 (-14).
IppStatus ippiConvert_16s32f_C1R(const Ipp16s* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                                 IppiSize roiSize);

// *pSum = the sum of pSrc[0..len-1]: two partial sums over groups of four
// (elements i and i+2 into the first, i+1 and i+3 into the second), added
// after the last full group, then the 0 to 3 remaining elements in index
// order. The hint has no effect.
// Checks in order: pSrc or pSum null (-8); len < 1 (-6).
IppStatus ippsSum_32f(const Ipp32f* pSrc, int len, Ipp32f* pSum, IppHintAlgorithm hint);

// pSrcDst[n] = pSrcDst[n]^2. Checks in order: null (-8); len < 1 (-6).
IppStatus ippsSqr_32f_I(Ipp32f* pSrcDst, int len);

// A new arbitrary-order filter state for the taps B0..B(order),
// A0..A(order) (every tap divided by A0 when stored). The delay line starts
// from pDlyLine's order values, or from zeros when pDlyLine is null.
// Checks in order: pTaps or ppState null (-8); order < 0 (-25); the heap
// refuses the block (-9); A0 zero or NaN (-10). On every refusal nothing
// stays allocated and *ppState is left as it was.
IppStatus ippsIIRInitAlloc_32f(IppsIIRState_32f** ppState, const Ipp32f* pTaps, int order,
                               const Ipp32f* pDlyLine);

// Releases a state made by ippsIIRInitAlloc_32f. Checks: null (-8); a tag
// other than the arbitrary-order or biquad one (-17). A state whose
// owns-memory flag is 0 is accepted and left alone.
IppStatus ippsIIRFree_32f(IppsIIRState_32f* pState);

// Filters len samples in place (or from pSrc to pDst; the two may be the
// same array) and carries the delay line over to the next call.
// Checks in order: a null pointer (-8); len < 1 (-6); a state that is not
// an arbitrary-order filter state (-17; biquad-cascade states included).
IppStatus ippsIIR_32f_I(Ipp32f* pSrcDst, int len, IppsIIRState_32f* pState);
IppStatus ippsIIR_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len, IppsIIRState_32f* pState);

// The layout of the states these routines make and accept. The state is
// 32-byte aligned; the heap pointer of its block lies in the pointer-sized
// slot just before it.
inline constexpr Ipp32u kIIRTagArbitrary = 0x49493031;  // "10II" in memory
inline constexpr Ipp32u kIIRTagBiQuad = 0x49493032;     // "20II" in memory

struct TIIRStateHeader {
  Ipp32u Tag;
  // Arbitrary order: b0..b(order), a1..a(order), normalised (a0 = 1 is not
  // stored). Biquad: b0, b1, b2, a1, a2 per section.
  Ipp32f* Taps;
  // Arbitrary order: d0..d(order), d(order) always 0. Biquad: two per
  // section.
  Ipp32f* DelayLine;
  Ipp32s Order;
  Ipp32u OwnsMemory;
};

// Offsets and size of the block ippsIIRInitAlloc_32f builds: the header
// area, the taps area ((8 order + 19) rounded down to 16 bytes), then the
// delay line area ((4 order + 19) rounded down to 16 bytes).
inline constexpr std::size_t kIIRHeaderArea = 64;
constexpr std::size_t IIRTapsArea(int order) {
  return (8 * static_cast<std::size_t>(order) + 19) & ~std::size_t{15};
}
constexpr std::size_t IIRDelayArea(int order) {
  return (4 * static_cast<std::size_t>(order) + 19) & ~std::size_t{15};
}
constexpr std::size_t IIRStateSize(int order) {
  return kIIRHeaderArea + IIRTapsArea(order) + IIRDelayArea(order);
}

}  // namespace velmora::builtin
