#include "vecmath/IPPExtraFunctions.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__) && defined(__x86_64__)
#define VELMORA_WIDEN_SSE2 1
#include <emmintrin.h>
#endif

#include "vecmath/Unaligned.h"

namespace velmora {

namespace {

constexpr std::int64_t kMax16 = 0x7FFF;
constexpr std::int64_t kMax24 = 0x7FFFFF;
constexpr std::int64_t kMax32 = 0x7FFFFFFF;
constexpr std::int64_t kMin24 = -kMax24 - 1;
constexpr std::int64_t kMin32 = -kMax32 - 1;


// Number of samples in a region; an empty region for a width or height
// below 1 (two negative sides do not make a positive count).
std::int64_t sampleCount(IppiSize roi) {
  if (roi.width < 1 || roi.height < 1) return 0;
  return std::int64_t{roi.width} * roi.height;
}

// Reads sample i of the source with read, maps it with f and writes the
// result as sample i of the destination with write.
template <class Read, class F, class Write>
void scale(const void* pSrc, int srcStep, void* pDst, int dstStep, IppiSize roi, Read read,
           F f, Write write) {
  const auto* s = static_cast<const unsigned char*>(pSrc);
  auto* d = static_cast<unsigned char*>(pDst);
  const std::int64_t n = sampleCount(roi);
  for (std::int64_t i = 0; i < n; ++i) write(d + i * dstStep, f(read(s + i * srcStep)));
}

std::int64_t read24(const unsigned char* p) { return GetSample24(p); }
std::int64_t read32(const unsigned char* p) { return LoadUnaligned<Ipp32s>(p); }

// Every scaler result is clamped to its target range before it is stored,
// so the few full-scale inputs whose quotient lies one step beyond the
// range (8-bit 255, 16-bit -32768, 24-bit -8388608) saturate instead of
// wrapping round to the opposite sign.
void write24(unsigned char* p, std::int64_t v) {
  SetSample24(static_cast<Ipp32s>(std::clamp(v, kMin24, kMax24)), p);
}
void write16(unsigned char* p, std::int64_t v) {
  StoreUnaligned<Ipp16s>(p, static_cast<Ipp16s>(std::clamp(v, -kMax16 - 1, kMax16)));
}
void write32(unsigned char* p, std::int64_t v) {
  StoreUnaligned<Ipp32s>(p, static_cast<Ipp32s>(std::clamp(v, kMin32, kMax32)));
}
void write8(unsigned char* p, std::int64_t v) {
  *p = static_cast<Ipp8u>(std::clamp<std::int64_t>(v, 0, 255));
}

}  // namespace

Ipp32s GetSample24(const Ipp8u* p) {
  std::uint32_t v = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
  if ((p[2] & 0x80) != 0) v |= 0xFF000000u;
  return static_cast<Ipp32s>(v);
}

void SetSample24(Ipp32s value, Ipp8u* p) {
  const auto v = static_cast<std::uint32_t>(value);
  p[0] = static_cast<Ipp8u>(v);
  p[1] = static_cast<Ipp8u>(v >> 8);
  p[2] = static_cast<Ipp8u>(v >> 16);
  if (value < 0) p[2] |= 0x80;
}

void Set24sStrided(Ipp32s value, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  const std::int64_t n = sampleCount(roiSize);
  for (std::int64_t i = 0; i < n; ++i) SetSample24(value, pDst + i * dstStep);
}

IppStatus Copy24sStrided(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                         IppiSize roiSize) {
  // Byte by byte in ascending order, so overlapping regions behave like an
  // element-wise forward copy.
  const std::int64_t n = sampleCount(roiSize);
  for (std::int64_t i = 0; i < n; ++i) {
    const Ipp8u* s = pSrc + i * srcStep;
    Ipp8u* d = pDst + i * dstStep;
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
  }
  return ippStsNoErr;
}

void Scale8uTo24s(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  scale(
      pSrc, srcStep, pDst, dstStep, roiSize, [](const unsigned char* p) { return std::int64_t{*p}; },
      [](std::int64_t x) { return ((x - 127) * kMax24) / 127; }, write24);
}

// The two widenings of 16-bit samples run once per channel of every buffer
// that the generator makes at 24 or 32 bits, so they avoid the 64-bit
// division of the generic scaler and use the exact integer forms below (the
// tests compare them with the division for every 16-bit input). Where the
// source is contiguous (the generator's mono work buffer), eight samples at a
// time are formed in vector registers and then stored one by one at the
// destination step; the rest goes sample by sample with the same formula.

namespace {

// (x * 8388607) div 32767, clamped to 24 bits. As 8388607 = 32767 * 256 +
// 255, the quotient is x * 256 plus (x * 255) div 32767, both with the sign
// of x; for 0 <= v < 2^30, v div 32767 = (v + (v >> 15) + 1) >> 15. Only
// -32768 gives a value below the range (-8388863).
struct TWiden24 {
  static std::int32_t One(std::int32_t x) {
    const std::int32_t sign = x >> 31;  // 0 or -1
    const std::int32_t v = ((x ^ sign) - sign) * 255;
    const std::int32_t q = (v + (v >> 15) + 1) >> 15;
    return std::max<std::int32_t>(x * 256 + ((q ^ sign) - sign), static_cast<std::int32_t>(kMin24));
  }
#ifdef VELMORA_WIDEN_SSE2
  static __m128i Four(__m128i x);
#endif
};

// (x * 2147483647) div 32767, clamped to 32 bits. As 2147483647 = 32767 *
// 65538 + 1, the quotient is x * 65538 plus x div 32767: 1 for 32767, -1 for
// -32767 and -32768. Only -32768 gives a value below the range, one below
// the minimum; it is formed with unsigned wrap-around and then replaced.
struct TWiden32 {
  static std::int32_t One(std::int32_t x) {
    const std::uint32_t u = static_cast<std::uint32_t>(x) * 65538u + static_cast<std::uint32_t>(x == 32767) -
                            static_cast<std::uint32_t>(x <= -32767);
    return x == -32768 ? static_cast<std::int32_t>(kMin32) : static_cast<std::int32_t>(u);
  }
#ifdef VELMORA_WIDEN_SSE2
  static __m128i Four(__m128i x);
#endif
};

// The 24-bit store of SetSample24 for a value in the 24-bit range: bytes 0-1,
// then byte 2.
inline void store24(Ipp8u* d, std::int32_t y) {
  StoreUnaligned<std::uint16_t>(d, static_cast<std::uint16_t>(y));
  d[2] = static_cast<Ipp8u>(y >> 16);
}

#ifdef VELMORA_WIDEN_SSE2
// The same two formulas on four lanes.
inline __m128i TWiden24::Four(__m128i x) {
  const __m128i sign = _mm_srai_epi32(x, 31);
  const __m128i a = _mm_sub_epi32(_mm_xor_si128(x, sign), sign);
  const __m128i v = _mm_sub_epi32(_mm_slli_epi32(a, 8), a);  // a * 255
  const __m128i q = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(v, _mm_srai_epi32(v, 15)), _mm_set1_epi32(1)), 15);
  const __m128i y = _mm_add_epi32(_mm_slli_epi32(x, 8), _mm_sub_epi32(_mm_xor_si128(q, sign), sign));
  // max(y, kMin24) without SSE4.1.
  const __m128i min = _mm_set1_epi32(static_cast<std::int32_t>(kMin24));
  const __m128i below = _mm_cmplt_epi32(y, min);
  return _mm_or_si128(_mm_andnot_si128(below, y), _mm_and_si128(below, min));
}

inline __m128i TWiden32::Four(__m128i x) {
  // x * 65538 = (x << 16) + (x << 1); the compares give -1 where true.
  __m128i y = _mm_add_epi32(_mm_slli_epi32(x, 16), _mm_slli_epi32(x, 1));
  y = _mm_sub_epi32(y, _mm_cmpeq_epi32(x, _mm_set1_epi32(32767)));
  y = _mm_add_epi32(y, _mm_cmplt_epi32(x, _mm_set1_epi32(-32766)));
  const __m128i lowest = _mm_cmpeq_epi32(x, _mm_set1_epi32(-32768));
  return _mm_or_si128(_mm_andnot_si128(lowest, y), _mm_and_si128(lowest, _mm_set1_epi32(static_cast<std::int32_t>(kMin32))));
}

// Eight contiguous 16-bit samples, sign-extended to two vectors of four.
inline void load8x16(const unsigned char* s, __m128i& lo, __m128i& hi) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  lo = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
  hi = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
}

// Calls store(i, lane) for the four lanes of y, destined for samples i..i+3.
// The lanes leave the vector register two at a time.
template <class Store>
inline void storeLanes(__m128i y, std::int64_t i, Store store) {
  const auto lo = static_cast<std::uint64_t>(_mm_cvtsi128_si64(y));
  const auto hi = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(y, y)));
  store(i, static_cast<std::int32_t>(lo));
  store(i + 1, static_cast<std::int32_t>(lo >> 32));
  store(i + 2, static_cast<std::int32_t>(hi));
  store(i + 3, static_cast<std::int32_t>(hi >> 32));
}
#endif

#ifdef VELMORA_WIDEN_SSE2
// Widens n contiguous samples with W: each group of four results, for
// samples i..i+3, goes to storeFour(i, y) as one vector; the rest one by one
// to store(i, y).
template <class W, class StoreFour, class Store>
inline void widen16Four(const Ipp16s* pSrc, std::int64_t n, StoreFour storeFour, Store store) {
  const auto* s = reinterpret_cast<const unsigned char*>(pSrc);
  std::int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m128i lo, hi;
    load8x16(s + i * 2, lo, hi);
    storeFour(i, W::Four(lo));
    storeFour(i + 4, W::Four(hi));
  }
  for (; i < n; ++i) store(i, W::One(LoadUnaligned<Ipp16s>(s + i * 2)));
}
#endif

// Widens n samples read at pSrc + i * srcStep with W and hands each result
// to store(i, y).
template <class W, class Store>
inline void widen16(const Ipp16s* pSrc, int srcStep, std::int64_t n, Store store) {
#ifdef VELMORA_WIDEN_SSE2
  if (srcStep == 2) {
    widen16Four<W>(pSrc, n, [&store](std::int64_t i, __m128i y) { storeLanes(y, i, store); }, store);
    return;
  }
#endif
  const auto* s = reinterpret_cast<const unsigned char*>(pSrc);
  for (std::int64_t i = 0; i < n; ++i) store(i, W::One(LoadUnaligned<Ipp16s>(s + i * srcStep)));
}

#ifdef VELMORA_WIDEN_SSE2
// The low 3 bytes of lane k of y.
template <int k>
inline std::uint64_t lane24(__m128i y) {
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(y, k))) & 0xFFFFFFu;
}
#endif

}  // namespace

void Scale16sTo24s(const Ipp16s* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                   IppiSize roiSize) {
  widen16<TWiden24>(pSrc, srcStep, sampleCount(roiSize),
                    [pDst, dstStep](std::int64_t i, std::int32_t y) { store24(pDst + i * dstStep, y); });
}

void Scale16sTo32s(const Ipp16s* pSrc, int srcStep, Ipp32s* pDst, int dstStep,
                   IppiSize roiSize) {
  auto* d = reinterpret_cast<unsigned char*>(pDst);
  widen16<TWiden32>(pSrc, srcStep, sampleCount(roiSize),
                    [d, dstStep](std::int64_t i, std::int32_t y) { StoreUnaligned<Ipp32s>(d + i * dstStep, y); });
}

// Mono and stereo frames, the generator's usual layouts, are written four
// frames at a time: 12 or 24 bytes of 24-bit, 16 or 32 bytes of 32-bit
// samples in whole-word stores.
void Scale16sTo24sFrames(const Ipp16s* pSrc, Ipp8u* pDst, int channels, int n) {
  if (n < 1 || channels < 1) return;
  const std::int64_t frame = 3 * std::int64_t{channels};
  auto store = [pDst, frame, channels](std::int64_t i, std::int32_t y) {
    for (int c = 0; c < channels; ++c) store24(pDst + i * frame + 3 * c, y);
  };
#ifdef VELMORA_WIDEN_SSE2
  if (channels == 1) {
    widen16Four<TWiden24>(pSrc, n, [pDst](std::int64_t i, __m128i y) {
      const std::uint64_t a = lane24<0>(y), b = lane24<1>(y), c = lane24<2>(y), d = lane24<3>(y);
      Ipp8u* p = pDst + i * 3;
      StoreUnaligned<std::uint64_t>(p, a | (b << 24) | (c << 48));
      StoreUnaligned<std::uint32_t>(p + 8, static_cast<std::uint32_t>((c >> 16) | (d << 8)));
    }, store);
    return;
  }
  if (channels == 2) {
    widen16Four<TWiden24>(pSrc, n, [pDst](std::int64_t i, __m128i y) {
      // Each frame is its value's 3 bytes twice: 48 bits.
      const std::uint64_t a = lane24<0>(y) * 0x1000001u, b = lane24<1>(y) * 0x1000001u;
      const std::uint64_t c = lane24<2>(y) * 0x1000001u, d = lane24<3>(y) * 0x1000001u;
      Ipp8u* p = pDst + i * 6;
      StoreUnaligned<std::uint64_t>(p, a | (b << 48));
      StoreUnaligned<std::uint64_t>(p + 8, (b >> 16) | (c << 32));
      StoreUnaligned<std::uint64_t>(p + 16, (c >> 32) | (d << 16));
    }, store);
    return;
  }
#endif
  widen16<TWiden24>(pSrc, 2, n, store);
}

void Scale16sTo32sFrames(const Ipp16s* pSrc, Ipp32s* pDst, int channels, int n) {
  if (n < 1 || channels < 1) return;
  auto* d = reinterpret_cast<unsigned char*>(pDst);
  const std::int64_t frame = 4 * std::int64_t{channels};
  auto store = [d, frame, channels](std::int64_t i, std::int32_t y) {
    for (int c = 0; c < channels; ++c) StoreUnaligned<Ipp32s>(d + i * frame + 4 * c, y);
  };
#ifdef VELMORA_WIDEN_SSE2
  if (channels == 1) {
    widen16Four<TWiden32>(pSrc, n, [d](std::int64_t i, __m128i y) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 4), y);
    }, store);
    return;
  }
  if (channels == 2) {
    widen16Four<TWiden32>(pSrc, n, [d](std::int64_t i, __m128i y) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 8), _mm_unpacklo_epi32(y, y));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 8 + 16), _mm_unpackhi_epi32(y, y));
    }, store);
    return;
  }
#endif
  widen16<TWiden32>(pSrc, 2, n, store);
}

void Scale24sTo32s(const Ipp8u* pSrc, int srcStep, Ipp32s* pDst, int dstStep,
                   IppiSize roiSize) {
  scale(
      pSrc, srcStep, pDst, dstStep, roiSize, read24,
      [](std::int64_t x) { return (x * kMax32) / kMax24; }, write32);
}

void Scale24sTo8u(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                  IppHintAlgorithm /*hint*/) {
  scale(
      pSrc, srcStep, pDst, dstStep, roiSize, read24,
      [](std::int64_t x) { return (x * 127) / kMax24 + 127; }, write8);
}

void Scale24sTo16s(const Ipp8u* pSrc, int srcStep, Ipp16s* pDst, int dstStep,
                   IppiSize roiSize, IppHintAlgorithm /*hint*/) {
  scale(
      pSrc, srcStep, pDst, dstStep, roiSize, read24,
      [](std::int64_t x) { return (x * kMax16) / kMax24; }, write16);
}

void Scale32sTo16s(const Ipp32s* pSrc, int srcStep, Ipp16s* pDst, int dstStep,
                   IppiSize roiSize, IppHintAlgorithm /*hint*/) {
  scale(
      pSrc, srcStep, pDst, dstStep, roiSize, read32,
      [](std::int64_t x) { return (x * kMax16) / kMax32; }, write16);
}

void Scale32sTo24s(const Ipp32s* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                   IppiSize roiSize, IppHintAlgorithm /*hint*/) {
  scale(
      pSrc, srcStep, pDst, dstStep, roiSize, read32,
      [](std::int64_t x) { return (x * kMax24) / kMax32; }, write24);
}

void Convert24sTo32f(const Ipp8u* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                     IppiSize roiSize) {
  const auto* s = pSrc;
  auto* d = reinterpret_cast<unsigned char*>(pDst);
  const std::int64_t n = sampleCount(roiSize);
  for (std::int64_t i = 0; i < n; ++i)
    StoreUnaligned<Ipp32f>(d + i * dstStep, static_cast<Ipp32f>(GetSample24(s + i * srcStep)));
}

void Convert32sTo32f(const Ipp32s* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                     IppiSize roiSize) {
  const auto* s = reinterpret_cast<const unsigned char*>(pSrc);
  auto* d = reinterpret_cast<unsigned char*>(pDst);
  const std::int64_t n = sampleCount(roiSize);
  for (std::int64_t i = 0; i < n; ++i)
    StoreUnaligned<Ipp32f>(d + i * dstStep, static_cast<Ipp32f>(LoadUnaligned<Ipp32s>(s + i * srcStep)));
}

}  // namespace velmora
