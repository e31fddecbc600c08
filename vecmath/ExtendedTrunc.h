// Conversion of an extended-precision (long double) sample value to a 32-bit
// integer rounding toward zero, of which the low 16 bits are kept: the
// truncation that the built-in signal routines apply to every sample.
//
// Two forms with the same result for every input, NaN and infinities
// included:
// - TTruncPlain, the language's conversion. On x87 the compiler brackets each
//   conversion with two switches of the control word's rounding mode, which
//   costs more than the rest of a tone sample.
// - TTruncFisttp, SSE3's fisttp, which truncates whatever the rounding mode
//   says. Out of range and NaN it stores the integer indefinite 0x80000000
//   (the invalid-operation exception is masked on every thread of the
//   program), whose low 16 bits are 0, as the plain form gives.
// WithTrunc hands the fastest form that this processor has to a generic
// function, so a whole loop is compiled once per form.
#pragma once

#include <cstdint>

#include "vecmath/IppTypes.h"

namespace velmora::builtin {

struct TTruncPlain {
  static Ipp16s Apply(long double y) {
    // Outside the 32-bit range (or NaN) the hardware would give the integer
    // indefinite; the language leaves it undefined, so it is spelt out.
    if (!(y > -2147483649.0L && y < 2147483648.0L)) return 0;
    return static_cast<Ipp16s>(static_cast<Ipp32s>(y));
  }
};

#if defined(__x86_64__) || defined(__i386__)
#define VELMORA_HAVE_FISTTP 1

struct TTruncFisttp {
  static Ipp16s Apply(long double y) {
    Ipp32s v;
    // "t": y on top of the x87 stack; fisttp pops it ("st" clobbered).
    asm("fisttpl %0" : "=m"(v) : "t"(y) : "st");
    return static_cast<Ipp16s>(v);
  }
};

// Whether this processor has fisttp (SSE3); asked once.
inline bool HasFisttp() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse3") != 0;
  }();
  return has;
}
#endif

template <class F>
decltype(auto) WithTrunc(F&& AFunction) {
#ifdef VELMORA_HAVE_FISTTP
  if (HasFisttp()) return AFunction(TTruncFisttp{});
#endif
  return AFunction(TTruncPlain{});
}

}  // namespace velmora::builtin
