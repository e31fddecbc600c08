#include "vecmath/BuiltinIntel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "vecmath/Unaligned.h"

namespace velmora::builtin {

namespace {

using Int128 = __int128;

// Rounds num / den * 2^-scaleFactor to the nearest integer, halves to even,
// and saturates it to lo..hi. den must not be 0. Every intermediate of the
// routines here lies within 2^63 in magnitude and every divisor within
// 2^32, so the wide arithmetic below is exact.
std::int64_t scaleExact(std::int64_t num, std::int64_t den, int scaleFactor, std::int64_t lo,
                        std::int64_t hi) {
  if (num == 0) return std::clamp<std::int64_t>(0, lo, hi);
  Int128 n = num;
  Int128 d = den;
  if (d < 0) {
    n = -n;
    d = -d;
  }
  if (scaleFactor < 0) {
    // A non-zero quotient (at least 2^-32 in magnitude) times 2^64 or more
    // lies outside every integer range here.
    if (scaleFactor <= -64) return n > 0 ? hi : lo;
    n *= Int128{1} << -scaleFactor;
  } else if (scaleFactor > 0) {
    // |num / den| < 2^63, so a factor of 2^-64 or less rounds it to 0.
    if (scaleFactor >= 64) return std::clamp<std::int64_t>(0, lo, hi);
    d <<= scaleFactor;
  }
  Int128 q = n / d;
  Int128 r = n % d;
  if (r < 0) {  // floor division
    --q;
    r += d;
  }
  if (2 * r > d || (2 * r == d && (q & 1) != 0)) ++q;
  if (q < lo) return lo;
  if (q > hi) return hi;
  return static_cast<std::int64_t>(q);
}

// The exact result of one element operation, as num / den before scaling.
struct TExact {
  std::int64_t Num;
  std::int64_t Den;
};

struct TAddOp {
  static constexpr bool kDivides = false;
  static TExact Apply(std::int64_t a, std::int64_t b) { return {a + b, 1}; }
};
struct TSubOp {
  static constexpr bool kDivides = false;
  static TExact Apply(std::int64_t a, std::int64_t b) { return {a - b, 1}; }
};
struct TMulOp {
  static constexpr bool kDivides = false;
  static TExact Apply(std::int64_t a, std::int64_t b) { return {a * b, 1}; }
};
struct TDivOp {
  static constexpr bool kDivides = true;
  static TExact Apply(std::int64_t a, std::int64_t b) { return {a, b}; }
};

// a op b, scaled, rounded and saturated to T. A zero divisor gives the
// saturated quotient by the dividend's sign (0 for 0 / 0) and sets
// divByZero.
template <class T, class Op>
T combine(T a, T b, int scaleFactor, bool& divByZero) {
  constexpr std::int64_t lo = std::numeric_limits<T>::min();
  constexpr std::int64_t hi = std::numeric_limits<T>::max();
  if (Op::kDivides && b == 0) {
    divByZero = true;
    return static_cast<T>(a > 0 ? hi : a < 0 ? lo : 0);
  }
  const TExact e = Op::Apply(a, b);
  return static_cast<T>(scaleExact(e.Num, e.Den, scaleFactor, lo, hi));
}

// pSrcDst[n] = pSrcDst[n] op pSrc[n], scaled and saturated to 0..255.
template <class Op>
IppStatus inPlace8u(const Ipp8u* pSrc, Ipp8u* pSrcDst, int len, int scaleFactor) {
  if (pSrc == nullptr || pSrcDst == nullptr) return ippStsNullPtrErr;
  if (len < 1) return ippStsSizeErr;
  bool divByZero = false;
  for (int n = 0; n < len; ++n) pSrcDst[n] = combine<Ipp8u, Op>(pSrcDst[n], pSrc[n], scaleFactor, divByZero);
  return ippStsNoErr;
}

}  // namespace

IppStatus ippsCopy_8u(const Ipp8u* pSrc, Ipp8u* pDst, int len) {
  if (pSrc == nullptr || pDst == nullptr) return ippStsNullPtrErr;
  if (len < 1) return ippStsSizeErr;
  std::memmove(pDst, pSrc, static_cast<std::size_t>(len));
  return ippStsNoErr;
}

IppStatus ippiCopy_32s_C1R(const Ipp32s* pSrc, int srcStep, Ipp32s* pDst, int dstStep,
                           IppiSize roiSize) {
  if (pSrc == nullptr || pDst == nullptr) return ippStsNullPtrErr;
  if (roiSize.width < 1 || roiSize.height < 1) return ippStsSizeErr;
  const auto* s = reinterpret_cast<const unsigned char*>(pSrc);
  auto* d = reinterpret_cast<unsigned char*>(pDst);
  for (std::int64_t r = 0; r < roiSize.height; ++r) {
    const unsigned char* sp = s + r * srcStep;
    unsigned char* dp = d + r * dstStep;
    for (int c = 0; c < roiSize.width; ++c) {
      // Element by element through memcpy: a 32-bit channel of interleaved
      // audio need not be 4-byte aligned.
      std::memcpy(dp, sp, sizeof(Ipp32s));
      sp += sizeof(Ipp32s);
      dp += sizeof(Ipp32s);
    }
  }
  return ippStsNoErr;
}

IppStatus ippsSet_8u(Ipp8u val, Ipp8u* pDst, int len) {
  if (pDst == nullptr) return ippStsNullPtrErr;
  if (len < 1) return ippStsSizeErr;
  std::memset(pDst, val, static_cast<std::size_t>(len));
  return ippStsNoErr;
}

IppStatus ippsAdd_8u_ISfs(const Ipp8u* pSrc, Ipp8u* pSrcDst, int len, int scaleFactor) {
  return inPlace8u<TAddOp>(pSrc, pSrcDst, len, scaleFactor);
}

IppStatus ippsSub_8u_ISfs(const Ipp8u* pSrc, Ipp8u* pSrcDst, int len, int scaleFactor) {
  return inPlace8u<TSubOp>(pSrc, pSrcDst, len, scaleFactor);
}

IppStatus ippsMul_8u_ISfs(const Ipp8u* pSrc, Ipp8u* pSrcDst, int len, int scaleFactor) {
  return inPlace8u<TMulOp>(pSrc, pSrcDst, len, scaleFactor);
}

// ---- sample fill and arithmetic ----------------------------------------------

namespace {

bool badRoi(IppiSize roi) { return roi.width < 1 || roi.height < 1; }

// Walks the rows of an image region: f(byte offset in the source row,
// byte offset in the destination row) for every element.
template <class T, class F>
void walkRegion(int srcStep, int dstStep, IppiSize roi, F f) {
  for (std::int64_t r = 0; r < roi.height; ++r)
    for (std::int64_t c = 0; c < roi.width; ++c)
      f(r * srcStep + c * std::int64_t{sizeof(T)}, r * dstStep + c * std::int64_t{sizeof(T)});
}

template <class T>
T load(const void* base, std::int64_t offset) {
  return LoadUnaligned<T>(static_cast<const unsigned char*>(base) + offset);
}
template <class T>
void store(void* base, std::int64_t offset, T v) {
  StoreUnaligned<T>(static_cast<unsigned char*>(base) + offset, v);
}

// pDst[n] = pSrc[n] op val over len elements (in place when they are the
// same vector).
template <class T, class Op>
IppStatus vectorConst(const T* pSrc, T val, T* pDst, int len, int scaleFactor) {
  if (pSrc == nullptr || pDst == nullptr) return ippStsNullPtrErr;
  if (len < 1) return ippStsSizeErr;
  if (Op::kDivides && val == 0) return ippStsDivByZeroErr;
  bool divByZero = false;
  for (int n = 0; n < len; ++n) pDst[n] = combine<T, Op>(pSrc[n], val, scaleFactor, divByZero);
  return ippStsNoErr;
}

// Region form of vectorConst; steps in bytes.
template <class T, class Op>
IppStatus regionConst(const T* pSrc, int srcStep, T value, T* pDst, int dstStep, IppiSize roi,
                      int scaleFactor) {
  if (pSrc == nullptr || pDst == nullptr) return ippStsNullPtrErr;
  if (badRoi(roi)) return ippStsSizeErr;
  if (srcStep < 1 || dstStep < 1) return ippStsStepErr;
  if (Op::kDivides && value == 0) return ippStsDivByZeroErr;
  bool divByZero = false;
  walkRegion<T>(srcStep, dstStep, roi, [&](std::int64_t s, std::int64_t d) {
    store<T>(pDst, d, combine<T, Op>(load<T>(pSrc, s), value, scaleFactor, divByZero));
  });
  return ippStsNoErr;
}

// pSrcDst = pSrcDst op pSrc over a region; a zero divisor is a warning, not
// an error: every element is still written.
template <class T, class Op>
IppStatus regionInPlace(const T* pSrc, int srcStep, T* pSrcDst, int srcDstStep, IppiSize roi,
                        int scaleFactor) {
  if (pSrc == nullptr || pSrcDst == nullptr) return ippStsNullPtrErr;
  if (badRoi(roi)) return ippStsSizeErr;
  if (srcStep < 1 || srcDstStep < 1) return ippStsStepErr;
  bool divByZero = false;
  walkRegion<T>(srcStep, srcDstStep, roi, [&](std::int64_t s, std::int64_t d) {
    store<T>(pSrcDst, d, combine<T, Op>(load<T>(pSrcDst, d), load<T>(pSrc, s), scaleFactor, divByZero));
  });
  return divByZero ? ippStsDivByZero : ippStsNoErr;
}

template <class T>
IppStatus fill(T val, T* pDst, int len) {
  if (pDst == nullptr) return ippStsNullPtrErr;
  if (len < 1) return ippStsSizeErr;
  std::fill(pDst, pDst + len, val);
  return ippStsNoErr;
}

}  // namespace

IppStatus ippsSet_16s(Ipp16s val, Ipp16s* pDst, int len) { return fill(val, pDst, len); }
IppStatus ippsSet_32s(Ipp32s val, Ipp32s* pDst, int len) { return fill(val, pDst, len); }
IppStatus ippsZero_16s(Ipp16s* pDst, int len) { return fill<Ipp16s>(0, pDst, len); }
IppStatus ippsZero_32s(Ipp32s* pDst, int len) { return fill<Ipp32s>(0, pDst, len); }

#define VELMORA_REGION_IN_PLACE(name, T, Op)                                                     \
  IppStatus name(const T* pSrc, int srcStep, T* pSrcDst, int srcDstStep, IppiSize roiSize,       \
                 int scaleFactor) {                                                              \
    return regionInPlace<T, Op>(pSrc, srcStep, pSrcDst, srcDstStep, roiSize, scaleFactor);       \
  }
VELMORA_REGION_IN_PLACE(ippiAdd_16s_C1IRSfs, Ipp16s, TAddOp)
VELMORA_REGION_IN_PLACE(ippiSub_16s_C1IRSfs, Ipp16s, TSubOp)
VELMORA_REGION_IN_PLACE(ippiMul_16s_C1IRSfs, Ipp16s, TMulOp)
VELMORA_REGION_IN_PLACE(ippiDiv_16s_C1IRSfs, Ipp16s, TDivOp)
#undef VELMORA_REGION_IN_PLACE

// The four forms of one constant operation on one sample type: vector in
// place and out of place, region in place and out of place.
#define VELMORA_CONST_FAMILY(op, suffix, T, Op)                                                  \
  IppStatus ipps##op##_##suffix##_ISfs(T val, T* pSrcDst, int len, int scaleFactor) {           \
    return vectorConst<T, Op>(pSrcDst, val, pSrcDst, len, scaleFactor);                          \
  }                                                                                              \
  IppStatus ipps##op##_##suffix##_Sfs(const T* pSrc, T val, T* pDst, int len, int scaleFactor) { \
    return vectorConst<T, Op>(pSrc, val, pDst, len, scaleFactor);                                \
  }                                                                                              \
  IppStatus ippi##op##_##suffix##_C1IRSfs(T value, T* pSrcDst, int srcDstStep, IppiSize roiSize, \
                                          int scaleFactor) {                                     \
    return regionConst<T, Op>(pSrcDst, srcDstStep, value, pSrcDst, srcDstStep, roiSize,          \
                              scaleFactor);                                                      \
  }                                                                                              \
  IppStatus ippi##op##_##suffix##_C1RSfs(const T* pSrc, int srcStep, T value, T* pDst,           \
                                         int dstStep, IppiSize roiSize, int scaleFactor) {       \
    return regionConst<T, Op>(pSrc, srcStep, value, pDst, dstStep, roiSize, scaleFactor);        \
  }
VELMORA_CONST_FAMILY(AddC, 8u, Ipp8u, TAddOp)
VELMORA_CONST_FAMILY(SubC, 8u, Ipp8u, TSubOp)
VELMORA_CONST_FAMILY(MulC, 8u, Ipp8u, TMulOp)
VELMORA_CONST_FAMILY(DivC, 8u, Ipp8u, TDivOp)
VELMORA_CONST_FAMILY(AddC, 16s, Ipp16s, TAddOp)
VELMORA_CONST_FAMILY(SubC, 16s, Ipp16s, TSubOp)
VELMORA_CONST_FAMILY(MulC, 16s, Ipp16s, TMulOp)
VELMORA_CONST_FAMILY(DivC, 16s, Ipp16s, TDivOp)
#undef VELMORA_CONST_FAMILY

#define VELMORA_CONST_VECTOR_32S(op, Op)                                                              \
  IppStatus ipps##op##_32s_ISfs(Ipp32s val, Ipp32s* pSrcDst, int len, int scaleFactor) {             \
    return vectorConst<Ipp32s, Op>(pSrcDst, val, pSrcDst, len, scaleFactor);                          \
  }                                                                                                   \
  IppStatus ipps##op##_32s_Sfs(const Ipp32s* pSrc, Ipp32s val, Ipp32s* pDst, int len, int scaleFactor) { \
    return vectorConst<Ipp32s, Op>(pSrc, val, pDst, len, scaleFactor);                                \
  }
VELMORA_CONST_VECTOR_32S(AddC, TAddOp)
VELMORA_CONST_VECTOR_32S(SubC, TSubOp)
VELMORA_CONST_VECTOR_32S(MulC, TMulOp)
#undef VELMORA_CONST_VECTOR_32S

}  // namespace velmora::builtin
