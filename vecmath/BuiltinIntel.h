// Built-in byte copy, fill and saturating sample arithmetic with the
// contract of the Intel IPP 7.0 routines of the same names: Intel's argument
// order and types, and its status codes, checked in this order: -8 for a
// null pointer, -6 for a length or region side below 1, -14 for a row step
// below 1 (region routines with a step), -10 for a zero constant divisor.
// Nothing is written on a refusal.
//
// Scale factor of the _Sfs routines: the exact result (for a division the
// exact quotient) is multiplied by 2^-scaleFactor, rounded to nearest with
// halves to even, and saturated to the sample type. A negative scale factor
// multiplies by 2^|scaleFactor|.
#pragma once

#include "vecmath/IppTypes.h"

namespace velmora::builtin {

// pDst[n] = pSrc[n], 0 <= n < len. Overlapping vectors are copied as if
// through a temporary buffer.
IppStatus ippsCopy_8u(const Ipp8u* pSrc, Ipp8u* pDst, int len);

// Element-wise strided copy of 32-bit values; steps in bytes, not checked.
IppStatus ippiCopy_32s_C1R(const Ipp32s* pSrc, int srcStep, Ipp32s* pDst, int dstStep,
                           IppiSize roiSize);

// pDst[n] = val, 0 <= n < len.
IppStatus ippsSet_8u(Ipp8u val, Ipp8u* pDst, int len);

// pSrcDst[n] = sat(round((pSrcDst[n] + pSrc[n]) * 2^-scaleFactor)).
IppStatus ippsAdd_8u_ISfs(const Ipp8u* pSrc, Ipp8u* pSrcDst, int len, int scaleFactor);
// pSrcDst[n] = sat(round((pSrcDst[n] - pSrc[n]) * 2^-scaleFactor)).
IppStatus ippsSub_8u_ISfs(const Ipp8u* pSrc, Ipp8u* pSrcDst, int len, int scaleFactor);
// pSrcDst[n] = sat(round((pSrcDst[n] * pSrc[n]) * 2^-scaleFactor)).
IppStatus ippsMul_8u_ISfs(const Ipp8u* pSrc, Ipp8u* pSrcDst, int len, int scaleFactor);

// ---- sample fill and arithmetic ----------------------------------------------

// pDst[n] = val (or 0), 0 <= n < len.
IppStatus ippsSet_16s(Ipp16s val, Ipp16s* pDst, int len);
IppStatus ippsSet_32s(Ipp32s val, Ipp32s* pDst, int len);
IppStatus ippsZero_16s(Ipp16s* pDst, int len);
IppStatus ippsZero_32s(Ipp32s* pDst, int len);

// Region arithmetic in place: pSrcDst = pSrcDst op pSrc, element by element
// (Sub subtracts the source from the destination, Div divides the
// destination by the source). A zero divisor does not stop Div: the element
// becomes the type's maximum for a positive dividend, its minimum for a
// negative one and 0 for 0 / 0, and the status is the warning
// ippStsDivByZero (6) once every element has been written.
IppStatus ippiAdd_16s_C1IRSfs(const Ipp16s* pSrc, int srcStep, Ipp16s* pSrcDst, int srcDstStep,
                              IppiSize roiSize, int scaleFactor);
IppStatus ippiSub_16s_C1IRSfs(const Ipp16s* pSrc, int srcStep, Ipp16s* pSrcDst, int srcDstStep,
                              IppiSize roiSize, int scaleFactor);
IppStatus ippiMul_16s_C1IRSfs(const Ipp16s* pSrc, int srcStep, Ipp16s* pSrcDst, int srcDstStep,
                              IppiSize roiSize, int scaleFactor);
IppStatus ippiDiv_16s_C1IRSfs(const Ipp16s* pSrc, int srcStep, Ipp16s* pSrcDst, int srcDstStep,
                              IppiSize roiSize, int scaleFactor);

// Arithmetic with a constant: every element x becomes x + val, x - val,
// x * val or x / val, scaled and saturated. A zero divisor refuses the call
// with ippStsDivByZeroErr (-10). The vector forms (ipps) take an element
// count, the region forms (ippi) a region and row steps in bytes.
#define VELMORA_DECLARE_CONST_FAMILY(op, suffix, T)                                               \
  IppStatus ipps##op##_##suffix##_ISfs(T val, T* pSrcDst, int len, int scaleFactor);             \
  IppStatus ipps##op##_##suffix##_Sfs(const T* pSrc, T val, T* pDst, int len, int scaleFactor);  \
  IppStatus ippi##op##_##suffix##_C1IRSfs(T value, T* pSrcDst, int srcDstStep, IppiSize roiSize, \
                                          int scaleFactor);                                      \
  IppStatus ippi##op##_##suffix##_C1RSfs(const T* pSrc, int srcStep, T value, T* pDst,           \
                                         int dstStep, IppiSize roiSize, int scaleFactor);
VELMORA_DECLARE_CONST_FAMILY(AddC, 8u, Ipp8u)
VELMORA_DECLARE_CONST_FAMILY(SubC, 8u, Ipp8u)
VELMORA_DECLARE_CONST_FAMILY(MulC, 8u, Ipp8u)
VELMORA_DECLARE_CONST_FAMILY(DivC, 8u, Ipp8u)
VELMORA_DECLARE_CONST_FAMILY(AddC, 16s, Ipp16s)
VELMORA_DECLARE_CONST_FAMILY(SubC, 16s, Ipp16s)
VELMORA_DECLARE_CONST_FAMILY(MulC, 16s, Ipp16s)
VELMORA_DECLARE_CONST_FAMILY(DivC, 16s, Ipp16s)
#undef VELMORA_DECLARE_CONST_FAMILY

IppStatus ippsAddC_32s_ISfs(Ipp32s val, Ipp32s* pSrcDst, int len, int scaleFactor);
IppStatus ippsAddC_32s_Sfs(const Ipp32s* pSrc, Ipp32s val, Ipp32s* pDst, int len, int scaleFactor);
IppStatus ippsSubC_32s_ISfs(Ipp32s val, Ipp32s* pSrcDst, int len, int scaleFactor);
IppStatus ippsSubC_32s_Sfs(const Ipp32s* pSrc, Ipp32s val, Ipp32s* pDst, int len, int scaleFactor);
IppStatus ippsMulC_32s_ISfs(Ipp32s val, Ipp32s* pSrcDst, int len, int scaleFactor);
IppStatus ippsMulC_32s_Sfs(const Ipp32s* pSrc, Ipp32s val, Ipp32s* pDst, int len, int scaleFactor);

}  // namespace velmora::builtin
