#include "vecmath/BuiltinSignal.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "vecmath/ExtendedTrunc.h"

namespace velmora::builtin {

namespace {

// The nearest double-precision values; the arithmetic around them runs in
// extended precision (long double).
constexpr double kPi = 3.141592653589793;
constexpr double k2Pi = 6.283185307179586;
constexpr double k4Pi = 12.566370614359172;
constexpr double kInv2Pi = 0.15915494309189535;

inline bool InPhaseRange(Ipp32f phase) {
  return phase >= 0.0f && static_cast<double>(phase) < k2Pi;
}

inline bool InFreqRange(Ipp32f rFreq) { return rFreq >= 0.0f && rFreq < 0.5f; }

// The phase handed back to the caller: q rounded to single precision when it
// lies in [0, 2 pi), else 0. The range is tested after rounding, so a q just
// below 2 pi that rounds up to the single-precision value above 2 pi is
// stored as 0 (the same point of the cycle) instead of a phase the next call
// would refuse.
inline Ipp32f StoredPhase(long double q) {
  const Ipp32f rounded = static_cast<Ipp32f>(q);
  return InPhaseRange(rounded) ? rounded : 0.0f;
}

}  // namespace

IppStatus ippsTone_Direct_16s(Ipp16s* pDst, int len, Ipp16s magn, Ipp32f rFreq, Ipp32f* pPhase,
                              IppHintAlgorithm /*hint*/) {
  if (pPhase == nullptr) return ippStsNullPtrErr;
  if (magn <= 0) return ippStsToneMagnErr;
  if (!InFreqRange(rFreq)) return ippStsToneFreqErr;
  const Ipp32f phase = *pPhase;
  if (!InPhaseRange(phase)) return ippStsTonePhaseErr;
  if (pDst == nullptr) return ippStsNullPtrErr;
  if (len < 1) return ippStsSizeErr;

  const long double w = static_cast<long double>(k2Pi) * rFreq;

  // Phase at which the next block continues.
  {
    const long double p = phase + w * len;
    const double pd = static_cast<double>(p);
    const auto k = static_cast<Ipp32s>(std::floor(p * kInv2Pi));
    const long double q = pd - static_cast<long double>(k) * k2Pi;
    *pPhase = StoredPhase(q);
  }

  // Y[n] = M cos(phase + w n) by the recurrence Y[n] = c Y[n-1] - Y[n-2],
  // c = 2 cos w, started from two directly computed values; from n = 4 on it
  // runs as two interleaved chains Y[n] = K Y[n-2] - Y[n-4], K = c c - 2.
  const long double m = magn;
  const double y0 = static_cast<double>(m * std::cos(static_cast<double>(phase)));
  const double y1 = static_cast<double>(m * std::cos(static_cast<double>(phase + w)));
  const long double c = 2.0 * std::cos(static_cast<double>(w));
  const long double y2 = c * y1 - y0;
  const long double y3 = c * y2 - y1;

  const long double kk = c * c - 2.0L;
  WithTrunc([&](auto trunc) {
    using Trunc = decltype(trunc);
    pDst[0] = Trunc::Apply(y0);
    if (len > 1) pDst[1] = Trunc::Apply(y1);
    if (len > 2) pDst[2] = Trunc::Apply(y2);
    if (len > 3) pDst[3] = Trunc::Apply(y3);

    long double evenPrev = y0, even = y2;  // Y[n-4], Y[n-2] of the even chain
    long double oddPrev = y1, odd = y3;    // Y[n-3], Y[n-1] of the odd chain
    int n = 4;
    for (; n + 1 < len; n += 2) {
      const long double evenNext = kk * even - evenPrev;
      const long double oddNext = kk * odd - oddPrev;
      pDst[n] = Trunc::Apply(evenNext);
      pDst[n + 1] = Trunc::Apply(oddNext);
      evenPrev = even;
      even = evenNext;
      oddPrev = odd;
      odd = oddNext;
    }
    if (n < len) pDst[n] = Trunc::Apply(kk * even - evenPrev);
  });
  return ippStsNoErr;
}

IppStatus ippsTriangle_Direct_16s(Ipp16s* pDst, int len, Ipp16s magn, Ipp32f rFreq, Ipp32f asym,
                                  Ipp32f* pPhase) {
  if (pPhase == nullptr) return ippStsNullPtrErr;
  if (magn <= 0) return ippStsTrnglMagnErr;
  if (!InFreqRange(rFreq)) return ippStsTrnglFreqErr;
  if (!(asym >= -kPi && asym < kPi)) return ippStsTrnglAsymErr;
  const Ipp32f phase = *pPhase;
  if (!InPhaseRange(phase)) return ippStsTrnglPhaseErr;
  if (pDst == nullptr) return ippStsNullPtrErr;
  if (len < 1) return ippStsSizeErr;

  const long double pi = kPi;
  const long double h = asym;
  const long double m = magn;
  const long double f = rFreq;

  {
    const long double p = k2Pi * f * len + phase;
    const long double k = std::floor(p * kInv2Pi);
    *pPhase = StoredPhase(p - k * k2Pi);
  }

  // Per-sample steps on the rising and falling edges, and the change over
  // one whole period measured in the units of each edge. The steps are
  // formed in extended precision and only then rounded to double; a product
  // rFreq * 4 pi rounded to double on the way drifts far enough over a long
  // block that a sample whose exact value is an integer truncates to its
  // neighbour.
  const double dRise = static_cast<double>(f * k4Pi * m / (pi - h));
  const double dFall = static_cast<double>(-(f * k4Pi * m) / (pi + h));
  const double kRise = static_cast<double>(k4Pi * m / (pi - h));
  const double kFall = static_cast<double>(k4Pi * m / (pi + h));
  // Reflection of an overshoot past the peak (r1, c1) or the trough (r2, c2)
  // onto the other edge.
  const long double r1 = -(pi - h) / (pi + h);
  const long double r2 = -(pi + h) / (pi - h);
  const long double c1 = m - m * r1;
  const double c2 = static_cast<double>(m * r2 - m);

  long double y;
  double d;
  if (phase < pi + h) {
    y = m * (1.0L - 2.0L * phase / (pi + h));
    d = dFall;
  } else {
    y = m * (2.0L * (phase - (pi + h)) / (pi - h) - 1.0L);
    d = dRise;
  }
  bool rising = d > 0.0;

  WithTrunc([&](auto trunc) {
    using Trunc = decltype(trunc);
    for (int n = 0; n < len; ++n) {
      pDst[n] = Trunc::Apply(y);
      const long double next = y + d;
      if (rising) {
        if (next <= m) {
          y = next;
        } else {
          const long double z = next * r1 + c1;
          if (z >= -m) {
            y = z;
            d = dFall;
            rising = false;
          } else {
            // The whole falling edge passed within this step.
            y = next - kRise;
          }
        }
      } else {
        if (next >= -m) {
          y = next;
        } else {
          const long double z = next * r2 + c2;
          if (z <= m) {
            y = z;
            d = dRise;
            rising = true;
          } else {
            // The whole rising edge passed within this step.
            y = next + kFall;
          }
        }
      }
    }
  });
  return ippStsNoErr;
}

IppStatus ippsThreshold_LTValGTVal_16s_I(Ipp16s* pSrcDst, int len, Ipp16s levelLT, Ipp16s valueLT,
                                         Ipp16s levelGT, Ipp16s valueGT) {
  if (pSrcDst == nullptr) return ippStsNullPtrErr;
  if (len < 1) return ippStsSizeErr;
  if (levelGT < levelLT) return ippStsThresholdErr;
  for (int i = 0; i < len; ++i) {
    const Ipp16s x = pSrcDst[i];
    if (x < levelLT) {
      pSrcDst[i] = valueLT;
    } else if (x > levelGT) {
      pSrcDst[i] = valueGT;
    }
  }
  return ippStsNoErr;
}

IppStatus ippsVectorRamp_16s(Ipp16s* pDst, int len, Ipp32f offset, Ipp32f slope) {
  if (pDst == nullptr) return ippStsNullPtrErr;
  if (len < 1) return ippStsSizeErr;
  const long double off = offset;
  const long double sl = slope;
  WithTrunc([&](auto trunc) {
    using Trunc = decltype(trunc);
    for (int i = 0; i < len; ++i) {
      const long double v = off + static_cast<long double>(i) * sl;
      const long double u = v > 0 ? v + 0.5L : v - 0.5L;
      if (u >= 32767.0L) {
        pDst[i] = 32767;
      } else if (u <= -32768.0L) {
        pDst[i] = -32768;
      } else {
        pDst[i] = Trunc::Apply(u);
      }
    }
  });
  return ippStsNoErr;
}

IppStatus ippsZero_8u(Ipp8u* pDst, int len) {
  if (pDst == nullptr) return ippStsNullPtrErr;
  if (len < 1) return ippStsSizeErr;
  auto n = static_cast<std::size_t>(len);
  Ipp8u* p = pDst;
  while (n > 0 && (reinterpret_cast<std::uintptr_t>(p) & 3u) != 0) {
    *p++ = 0;
    --n;
  }
  constexpr std::uint32_t kZeroWord = 0;
  while (n >= 32) {
    for (int word = 0; word < 8; ++word) std::memcpy(p + 4 * word, &kZeroWord, 4);
    p += 32;
    n -= 32;
  }
  while (n > 0) {
    *p++ = 0;
    --n;
  }
  return ippStsNoErr;
}

}  // namespace velmora::builtin
