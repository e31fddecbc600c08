// Strided-sample routines the vector library lacks: the packed 24-bit sample
// format (3 bytes, little-endian, two's complement) and the width conversions
// to and from it and between 16 and 32 bits.
//
// A region here is roi.width * roi.height samples, the i-th at byte offset
// i * step from the start (with width 1, one sample per row, this is the
// same walk as the image routines). A region with width or height below 1
// is empty. The routines check nothing else: pointers and steps are the
// caller's to get right.
//
// The scalers map full scale onto full scale with integer division that
// truncates toward zero; a result beyond the target range saturates. The
// 8-bit scalers use 127 as the 8-bit zero. The hint argument is accepted for
// symmetry with the library scalers and has no effect.
#pragma once

#include "vecmath/IppTypes.h"

namespace velmora {

// Reads a 24-bit sample, sign-extended to 32 bits.
Ipp32s GetSample24(const Ipp8u* p);

// Writes bits 0-23 of value; a negative value also sets the top bit of the
// third byte. For values within -8388608..8388607 this is the plain
// two's-complement store.
void SetSample24(Ipp32s value, Ipp8u* p);

void Set24sStrided(Ipp32s value, Ipp8u* pDst, int dstStep, IppiSize roiSize);

// Copies the 3 bytes of every sample. Always returns ippStsNoErr.
IppStatus Copy24sStrided(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                         IppiSize roiSize);

// 8-bit (zero 127) to 24-bit: ((x - 127) * 8388607) / 127, 255 saturating.
void Scale8uTo24s(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize);
// (x * 8388607) / 32767.
void Scale16sTo24s(const Ipp16s* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                   IppiSize roiSize);
// (x * 2147483647) / 32767.
void Scale16sTo32s(const Ipp16s* pSrc, int srcStep, Ipp32s* pDst, int dstStep,
                   IppiSize roiSize);
// Scale16sTo24s and Scale16sTo32s of n contiguous samples, each result
// written to every channel of a frame: frames of `channels` samples that
// follow each other without a gap (frame i at pDst + i * channels * 3 or 4).
void Scale16sTo24sFrames(const Ipp16s* pSrc, Ipp8u* pDst, int channels, int n);
void Scale16sTo32sFrames(const Ipp16s* pSrc, Ipp32s* pDst, int channels, int n);
// (x * 2147483647) / 8388607.
void Scale24sTo32s(const Ipp8u* pSrc, int srcStep, Ipp32s* pDst, int dstStep,
                   IppiSize roiSize);
// (x * 127) / 8388607 + 127, giving 0..254.
void Scale24sTo8u(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                  IppHintAlgorithm hint);
// (x * 32767) / 8388607.
void Scale24sTo16s(const Ipp8u* pSrc, int srcStep, Ipp16s* pDst, int dstStep,
                   IppiSize roiSize, IppHintAlgorithm hint);
// (x * 32767) / 2147483647.
void Scale32sTo16s(const Ipp32s* pSrc, int srcStep, Ipp16s* pDst, int dstStep,
                   IppiSize roiSize, IppHintAlgorithm hint);
// (x * 8388607) / 2147483647.
void Scale32sTo24s(const Ipp32s* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                   IppiSize roiSize, IppHintAlgorithm hint);

// The sample value as a float, without scaling (exact for 24 bits, rounded
// to nearest for 32 bits).
void Convert24sTo32f(const Ipp8u* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                     IppiSize roiSize);
void Convert32sTo32f(const Ipp32s* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                     IppiSize roiSize);

}  // namespace velmora
