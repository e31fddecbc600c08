// Level conversions between the four units the main window shows side by
// side: volts RMS, dBu (0 dBu = sqrt(0.6) V, 1 mW into 600 ohms), dBV
// (0 dBV = 1 V) and dBFS, tied to the analogue scale by ZeroDbfsVrms; and a
// dBFS level as a peak sample amplitude for a bit depth.
//
// Plain functions for the GUI thread, no locks. Guarded functions catch any
// error raised inside them and return 0.0; the only error that can arise is
// the one CheckedLog10 raises for an argument that is not positive. The
// arithmetic runs in extended precision.
#pragma once

#include <cstdint>

namespace velmora::uConv {

// The Vrms that 0 dBFS produces at the equipment; 0 until the main window
// applies its reference pair.
inline double ZeroDbfsVrms = 0.0;
// The bit depth last chosen on the main window; 0 until it chooses one.
inline std::int32_t SampleBits = 0;

// log10(x). Raises EMathError "Value must be > 0" for x below 5.0E-324
// (every x <= 0 and the smallest positive subnormal); a NaN gives NaN.
double CheckedLog10(double x);

// Guarded.
double VrmsToDbu(double V);
double VrmsToDbv(double V);
// 20 log10(V / ZeroDbfsVrms) with the plain logarithm: V = 0 gives -inf.
double VrmsToDbfs(double V);
double DbuToVrms(double x);
double DbvToVrms(double x);
double DbuToDbv(double x);
// VrmsToDbu(DbvToVrms(x)), relying on VrmsToDbu's own guard.
double DbvToDbu(double x);

// 10^(x / 20).
double DbfsToRatio(double x);

// FullScale * DbfsToRatio(Dbfs), FullScale = 2^(Bits - 1) - 1 kept as an
// unsigned 32-bit value (127, 32767, 8388607, 2147483647; Bits = 0 wraps
// to 4294967295). The caller truncates the result.
double DbfsToAmplitude(std::int32_t Bits, double Dbfs);

// V scaled by Db decibels: DbuToVrms(VrmsToDbu(V) + Db), guarded. The
// voltage comes first.
double ScaleVrmsByDb(double V, double Db);

}  // namespace velmora::uConv
