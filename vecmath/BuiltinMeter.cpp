#include "vecmath/BuiltinMeter.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>


namespace velmora::builtin {

namespace {

using Ext = long double;

TIIRStateHeader* header(IppsIIRState_32f* pState) { return reinterpret_cast<TIIRStateHeader*>(pState); }

// Where the heap pointer of a state's block is kept.
void** heapSlot(TIIRStateHeader* h) { return reinterpret_cast<void**>(h) - 1; }

constexpr std::size_t kStateAlign = 32;

// Transposed direct form II of any order N >= 1 on the state's own arrays.
// From order 2 on, pairs of samples share one pass over the taps and an odd
// last sample goes through the per-sample form. Intermediates stay in extended precision;
// the delay line and the outputs are rounded to single when stored.
void filterAnyOrder(const TIIRStateHeader& h, const Ipp32f* src, Ipp32f* dst, int len) {
  const int n = h.Order;
  const Ipp32f* b = h.Taps;          // b0..bN
  const Ipp32f* a = h.Taps + n;      // a[k] = ak for k = 1..N
  Ipp32f* d = h.DelayLine;           // d0..dN, dN = 0
  int i = 0;
  // Order 1 runs sample by sample throughout.
  for (; n >= 2 && i + 2 <= len; i += 2) {
    const Ext x0 = src[i];
    const Ext x1 = src[i + 1];
    const Ext y0 = Ext{b[0]} * x0 + d[0];
    const Ext y1 = ((Ext{b[1]} * x0 + d[1]) - Ext{a[1]} * y0) + Ext{b[0]} * x1;
    for (int k = 0; k + 2 <= n; ++k) {
      d[k] = static_cast<Ipp32f>((((Ext{b[k + 1]} * x1 - Ext{a[k + 1]} * y1) + Ext{b[k + 2]} * x0) -
                                  Ext{a[k + 2]} * y0) +
                                 d[k + 2]);
    }
    d[n - 1] = static_cast<Ipp32f>(Ext{b[n]} * x1 - Ext{a[n]} * y1);
    dst[i] = static_cast<Ipp32f>(y0);
    dst[i + 1] = static_cast<Ipp32f>(y1);
  }
  for (; i < len; ++i) {
    const Ext x = src[i];
    const Ext y = Ext{b[0]} * x + d[0];
    for (int k = 0; k < n; ++k)
      d[k] = static_cast<Ipp32f>((Ext{b[k + 1]} * x - Ext{a[k + 1]} * y) + d[k + 1]);
    dst[i] = static_cast<Ipp32f>(y);
  }
}

// The same filter for order 2 (the meter's), with the taps and the delay
// line held in locals across the block. Same operations, same order, same
// roundings as filterAnyOrder.
void filterOrder2(const TIIRStateHeader& h, const Ipp32f* src, Ipp32f* dst, int len) {
  const Ext b0 = h.Taps[0], b1 = h.Taps[1], b2 = h.Taps[2];
  const Ext a1 = h.Taps[3], a2 = h.Taps[4];
  Ipp32f d0 = h.DelayLine[0];
  Ipp32f d1 = h.DelayLine[1];
  const Ipp32f d2 = h.DelayLine[2];
  int i = 0;
  for (; i + 2 <= len; i += 2) {
    const Ext x0 = src[i];
    const Ext x1 = src[i + 1];
    const Ext y0 = b0 * x0 + d0;
    const Ext y1 = ((b1 * x0 + d1) - a1 * y0) + b0 * x1;
    d0 = static_cast<Ipp32f>((((b1 * x1 - a1 * y1) + b2 * x0) - a2 * y0) + d2);
    d1 = static_cast<Ipp32f>(b2 * x1 - a2 * y1);
    dst[i] = static_cast<Ipp32f>(y0);
    dst[i + 1] = static_cast<Ipp32f>(y1);
  }
  if (i < len) {
    const Ext x = src[i];
    const Ext y = b0 * x + d0;
    d0 = static_cast<Ipp32f>((b1 * x - a1 * y) + d1);
    d1 = static_cast<Ipp32f>((b2 * x - a2 * y) + d2);
    dst[i] = static_cast<Ipp32f>(y);
  }
  h.DelayLine[0] = d0;
  h.DelayLine[1] = d1;
}

IppStatus filter(const Ipp32f* src, Ipp32f* dst, int len, IppsIIRState_32f* pState) {
  if (len < 1) return ippStsSizeErr;
  const TIIRStateHeader& h = *header(pState);
  // Only arbitrary-order states are filtered; a biquad cascade (which no
  // built-in routine creates) is refused.
  if (h.Tag != kIIRTagArbitrary) return ippStsContextMatchErr;
  if (h.Order == 0) {
    const Ext b0 = h.Taps[0];
    for (int i = 0; i < len; ++i) dst[i] = static_cast<Ipp32f>(b0 * src[i]);
  } else if (h.Order == 2) {
    filterOrder2(h, src, dst, len);
  } else {
    filterAnyOrder(h, src, dst, len);
  }
  return ippStsNoErr;
}

void releaseBlock(TIIRStateHeader* h) { std::free(*heapSlot(h)); }

}  // namespace

IppStatus ippsSum_32f(const Ipp32f* pSrc, int len, Ipp32f* pSum, IppHintAlgorithm /*hint*/) {
  if (pSrc == nullptr || pSum == nullptr) return ippStsNullPtrErr;
  if (len < 1) return ippStsSizeErr;
  Ext even = 0;
  Ext odd = 0;
  int i = 0;
  for (; i + 4 <= len; i += 4) {
    even += pSrc[i];
    odd += pSrc[i + 1];
    even += pSrc[i + 2];
    odd += pSrc[i + 3];
  }
  Ext total = even + odd;
  for (; i < len; ++i) total += pSrc[i];
  *pSum = static_cast<Ipp32f>(total);
  return ippStsNoErr;
}

IppStatus ippsSqr_32f_I(Ipp32f* pSrcDst, int len) {
  if (pSrcDst == nullptr) return ippStsNullPtrErr;
  if (len < 1) return ippStsSizeErr;
  // The product of two floats is exact in extended precision, so rounding
  // it on store is the correctly rounded single product.
  for (int i = 0; i < len; ++i) pSrcDst[i] = pSrcDst[i] * pSrcDst[i];
  return ippStsNoErr;
}

IppStatus ippsIIRInitAlloc_32f(IppsIIRState_32f** ppState, const Ipp32f* pTaps, int order,
                               const Ipp32f* pDlyLine) {
  if (pTaps == nullptr || ppState == nullptr) return ippStsNullPtrErr;
  if (order < 0) return ippStsIIROrderErr;
  void* raw = std::malloc(IIRStateSize(order) + kStateAlign + sizeof(void*));
  if (raw == nullptr) return ippStsMemAllocErr;

  const auto first = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
  auto* base = reinterpret_cast<unsigned char*>((first + kStateAlign - 1) & ~std::uintptr_t{kStateAlign - 1});
  auto* h = reinterpret_cast<TIIRStateHeader*>(base);
  *heapSlot(h) = raw;
  h->Tag = kIIRTagArbitrary;
  h->Taps = reinterpret_cast<Ipp32f*>(base + kIIRHeaderArea);
  h->DelayLine = reinterpret_cast<Ipp32f*>(base + kIIRHeaderArea + IIRTapsArea(order));
  h->Order = order;
  h->OwnsMemory = 0;

  const Ext a0 = pTaps[order + 1];
  if (a0 == 0 || std::isnan(a0)) {
    // Nothing stays allocated and the caller's pointer keeps its value, so
    // a refused state can be neither used nor freed by mistake.
    releaseBlock(h);
    return ippStsDivByZeroErr;
  }
  for (int k = 0; k < order; ++k) h->DelayLine[k] = pDlyLine != nullptr ? pDlyLine[k] : 0.0f;
  h->DelayLine[order] = 0.0f;
  const Ext inv = 1.0L / a0;
  for (int k = 0; k <= order; ++k) h->Taps[k] = static_cast<Ipp32f>(pTaps[k] * inv);
  for (int k = 1; k <= order; ++k) h->Taps[order + k] = static_cast<Ipp32f>(pTaps[order + 1 + k] * inv);
  h->OwnsMemory = 1;
  *ppState = reinterpret_cast<IppsIIRState_32f*>(h);
  return ippStsNoErr;
}

IppStatus ippsIIRFree_32f(IppsIIRState_32f* pState) {
  if (pState == nullptr) return ippStsNullPtrErr;
  TIIRStateHeader* h = header(pState);
  if (h->Tag != kIIRTagArbitrary && h->Tag != kIIRTagBiQuad) return ippStsContextMatchErr;
  if (h->OwnsMemory != 0) releaseBlock(h);
  return ippStsNoErr;
}

IppStatus ippsIIR_32f_I(Ipp32f* pSrcDst, int len, IppsIIRState_32f* pState) {
  if (pState == nullptr || pSrcDst == nullptr) return ippStsNullPtrErr;
  return filter(pSrcDst, pSrcDst, len, pState);
}

IppStatus ippsIIR_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len, IppsIIRState_32f* pState) {
  if (pState == nullptr || pSrc == nullptr || pDst == nullptr) return ippStsNullPtrErr;
  return filter(pSrc, pDst, len, pState);
}

}  // namespace velmora::builtin
