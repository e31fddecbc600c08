#include "vecmath/BuiltinConvert.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vecmath/BuiltinMeter.h"
#include "vecmath/Unaligned.h"

namespace velmora::builtin {

namespace {

const unsigned char* bytes(const void* p) { return static_cast<const unsigned char*>(p); }
unsigned char* bytes(void* p) { return static_cast<unsigned char*>(p); }

bool badSize(IppiSize roi) { return roi.width < 1 || roi.height < 1; }

// Status of the routines that check pointers, size and both steps.
IppStatus checkConvert(const void* pSrc, int srcStep, const void* pDst, int dstStep,
                       IppiSize roi) {
  if (pSrc == nullptr || pDst == nullptr) return ippStsNullPtrErr;
  if (badSize(roi)) return ippStsSizeErr;
  if (srcStep < 1 || dstStep < 1) return ippStsStepErr;
  return ippStsNoErr;
}

// Applies f to every element of the source region and stores the result in
// the destination region, row by row in ascending order. When neither region
// has a gap between its rows the whole region is one row, which visits the
// same addresses in the same order.
template <class S, class D, class F>
void walk(const S* pSrc, int srcStep, D* pDst, int dstStep, IppiSize roi, F f) {
  std::int64_t rows = roi.height;
  std::int64_t cols = roi.width;
  const auto srcRow = static_cast<std::int64_t>(sizeof(S)) * cols;
  const auto dstRow = static_cast<std::int64_t>(sizeof(D)) * cols;
  if (srcStep == srcRow && dstStep == dstRow) {
    cols *= rows;
    rows = 1;
  }
  const unsigned char* s = bytes(pSrc);
  unsigned char* d = bytes(pDst);
  if (cols == 1) {
    // One element per row, as for every channel of interleaved audio: one
    // strided loop instead of a row loop around a loop of one.
    for (std::int64_t r = 0; r < rows; ++r) StoreUnaligned<D>(d + r * dstStep, f(LoadUnaligned<S>(s + r * srcStep)));
    return;
  }
  for (std::int64_t r = 0; r < rows; ++r) {
    const unsigned char* sp = s + r * srcStep;
    unsigned char* dp = d + r * dstStep;
    for (std::int64_t c = 0; c < cols; ++c) {
      StoreUnaligned<D>(dp, f(LoadUnaligned<S>(sp)));
      sp += sizeof(S);
      dp += sizeof(D);
    }
  }
}

template <class T>
IppStatus setRegion(T value, T* pDst, int dstStep, IppiSize roi) {
  if (pDst == nullptr) return ippStsNullPtrErr;
  if (badSize(roi)) return ippStsSizeErr;
  if (dstStep < 1) return ippStsStepErr;
  unsigned char* d = bytes(pDst);
  for (std::int64_t r = 0; r < roi.height; ++r) {
    unsigned char* dp = d + r * dstStep;
    for (int c = 0; c < roi.width; ++c) {
      StoreUnaligned<T>(dp, value);
      dp += sizeof(T);
    }
  }
  return ippStsNoErr;
}

// Every integer of a region as the float of the same value.
template <class S>
IppStatus toFloatRegion(const S* pSrc, int srcStep, Ipp32f* pDst, int dstStep, IppiSize roi) {
  if (IppStatus st = checkConvert(pSrc, srcStep, pDst, dstStep, roi); st != ippStsNoErr) return st;
  walk(pSrc, srcStep, pDst, dstStep, roi, [](S x) { return static_cast<Ipp32f>(x); });
  return ippStsNoErr;
}

template <class T>
IppStatus copyRegion(const T* pSrc, int srcStep, T* pDst, int dstStep, IppiSize roi) {
  if (pSrc == nullptr || pDst == nullptr) return ippStsNullPtrErr;
  if (badSize(roi)) return ippStsSizeErr;
  walk(pSrc, srcStep, pDst, dstStep, roi, [](T x) { return x; });
  return ippStsNoErr;
}

// Truncates v toward zero, then takes one off an odd result that v equals
// exactly. For the non-negative values of the accurate 8-bit scalers this is
// v - 1/2 rounded to nearest with halves to even.
Ipp8u accurateTo8u(long double v) {
  long double t = std::trunc(v);
  const auto n = static_cast<std::int64_t>(t);
  std::int64_t result = n;
  if ((n & 1) != 0 && v == t) result = n - 1;
  return static_cast<Ipp8u>(result & 0xFF);
}

}  // namespace

IppStatus ippiSet_8u_C1R(Ipp8u value, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  return setRegion(value, pDst, dstStep, roiSize);
}

IppStatus ippiSet_16s_C1R(Ipp16s value, Ipp16s* pDst, int dstStep, IppiSize roiSize) {
  return setRegion(value, pDst, dstStep, roiSize);
}

IppStatus ippiSet_32s_C1R(Ipp32s value, Ipp32s* pDst, int dstStep, IppiSize roiSize) {
  return setRegion(value, pDst, dstStep, roiSize);
}

IppStatus ippiCopy_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                          IppiSize roiSize) {
  return copyRegion(pSrc, srcStep, pDst, dstStep, roiSize);
}

IppStatus ippiCopy_16s_C1R(const Ipp16s* pSrc, int srcStep, Ipp16s* pDst, int dstStep,
                           IppiSize roiSize) {
  return copyRegion(pSrc, srcStep, pDst, dstStep, roiSize);
}

IppStatus ippiConvert_8u32f_C1R(const Ipp8u* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                                IppiSize roiSize) {
  return toFloatRegion(pSrc, srcStep, pDst, dstStep, roiSize);
}

// The meter's conversion of each 16-bit channel to floats.
IppStatus ippiConvert_16s32f_C1R(const Ipp16s* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                                 IppiSize roiSize) {
  return toFloatRegion(pSrc, srcStep, pDst, dstStep, roiSize);
}

IppStatus ippiConvert_32f8u_C1R(const Ipp32f* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                IppiSize roiSize, IppRoundMode roundMode) {
  if (IppStatus st = checkConvert(pSrc, srcStep, pDst, dstStep, roiSize); st != ippStsNoErr)
    return st;
  const bool nearest = roundMode == ippRndNear;
  walk(pSrc, srcStep, pDst, dstStep, roiSize, [nearest](Ipp32f x) -> Ipp8u {
    if (std::isnan(x)) return 0;  // no defined integer; 0 rather than garbage
    if (x >= 255.0f) return 255;
    if (x <= 0.0f) return 0;
    if (!nearest) return static_cast<Ipp8u>(x);
    // x + 0.5 is exact in double for every float in (0, 255).
    const double h = static_cast<double>(x) + 0.5;
    const double t = std::trunc(h);
    auto n = static_cast<int>(t);
    if ((n & 1) != 0 && h == t) --n;
    return static_cast<Ipp8u>(n);
  });
  return ippStsNoErr;
}

IppStatus ippiScale_8u16s_C1R(const Ipp8u* pSrc, int srcStep, Ipp16s* pDst, int dstStep,
                              IppiSize roiSize) {
  if (IppStatus st = checkConvert(pSrc, srcStep, pDst, dstStep, roiSize); st != ippStsNoErr)
    return st;
  walk(pSrc, srcStep, pDst, dstStep, roiSize,
       [](Ipp8u x) { return static_cast<Ipp16s>(x * 257 - 32768); });
  return ippStsNoErr;
}

IppStatus ippiScale_8u32s_C1R(const Ipp8u* pSrc, int srcStep, Ipp32s* pDst, int dstStep,
                              IppiSize roiSize) {
  if (IppStatus st = checkConvert(pSrc, srcStep, pDst, dstStep, roiSize); st != ippStsNoErr)
    return st;
  // 255 * 16843009 does not fit in 32 bits; the sum does.
  walk(pSrc, srcStep, pDst, dstStep, roiSize, [](Ipp8u x) {
    return static_cast<Ipp32s>(std::int64_t{x} * 16843009 - 2147483648LL);
  });
  return ippStsNoErr;
}

IppStatus ippiScale_16s8u_C1R(const Ipp16s* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                              IppiSize roiSize, IppHintAlgorithm hint) {
  if (IppStatus st = checkConvert(pSrc, srcStep, pDst, dstStep, roiSize); st != ippStsNoErr)
    return st;
  if (hint == ippAlgHintAccurate) {
    const long double k = 1.0f / 257.0f;  // single precision on purpose
    const long double c = 128.0L + 1.0L / 512.0L;
    walk(pSrc, srcStep, pDst, dstStep, roiSize,
         [k, c](Ipp16s x) { return accurateTo8u(x * k + c); });
  } else {
    auto fast = [](Ipp16s x) {
      const int v = x;
      return static_cast<Ipp8u>(((v - (v >> 8)) >> 8) + 128);
    };
#if defined(__SSE2__)
    // One channel of an interleaved 8-bit buffer filled from consecutive
    // samples (the generator's work buffer): eight samples at a time in
    // vector registers, the same formula on 16-bit lanes (no lane leaves
    // the 16-bit range; the results 0..255 pack to bytes unchanged), then
    // stored one by one at the destination step.
    if (roiSize.width == 1 && srcStep == 2) {
      const std::int64_t n = roiSize.height;
      unsigned char* d = bytes(pDst);
      std::int64_t i = 0;
      for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + i));
        const __m128i y =
            _mm_add_epi16(_mm_srai_epi16(_mm_sub_epi16(v, _mm_srai_epi16(v, 8)), 8), _mm_set1_epi16(128));
        auto packed = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(y, y)));
        for (int k = 0; k < 8; ++k, packed >>= 8) d[(i + k) * dstStep] = static_cast<Ipp8u>(packed);
      }
      for (; i < n; ++i) d[i * dstStep] = fast(pSrc[i]);
      return ippStsNoErr;
    }
#endif
    walk(pSrc, srcStep, pDst, dstStep, roiSize, fast);
  }
  return ippStsNoErr;
}

IppStatus ippiScale_32s8u_C1R(const Ipp32s* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                              IppiSize roiSize, IppHintAlgorithm hint) {
  if (IppStatus st = checkConvert(pSrc, srcStep, pDst, dstStep, roiSize); st != ippStsNoErr)
    return st;
  if (hint == ippAlgHintAccurate) {
    const long double k = 1.0 / 16843009.0;
    const long double c = 128.0 + 0.5 / 16843009.0;
    walk(pSrc, srcStep, pDst, dstStep, roiSize,
         [k, c](Ipp32s x) { return accurateTo8u(x * k + c); });
  } else {
    // x - (x >> 8) never leaves the 32-bit range: it shrinks |x|.
    walk(pSrc, srcStep, pDst, dstStep, roiSize,
         [](Ipp32s x) { return static_cast<Ipp8u>(((x - (x >> 8)) >> 24) + 128); });
  }
  return ippStsNoErr;
}

}  // namespace velmora::builtin
