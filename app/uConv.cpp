#include "app/uConv.h"

#include <cmath>
#include <exception>
#include <limits>

#include "platform/runtime/SysUtils.h"

namespace velmora::uConv {

namespace {

using Ext = long double;

constexpr Ext kLn10 = 2.302585092994045684017991454684364208L;
constexpr Ext kLog10e = 0.434294481903251827651128918916605082L;

// sqrt(0.6): the Vrms of 0 dBu.
Ext DbuReference() { return std::sqrt(0.6L); }

// Runs AConversion; any error it raises gives 0.0.
template <typename F>
double Guarded(F AConversion) {
  try {
    return AConversion();
  } catch (const std::exception&) {
    return 0.0;
  }
}

// e^(ln(10) x / 20).
Ext DbToRatio(double x) { return std::exp(kLn10 * x / 20.0L); }

}  // namespace

double CheckedLog10(double x) {
  if (static_cast<Ext>(x) < 5.0E-324L) throw EMathError("Value must be > 0");
  const Ext t = static_cast<Ext>(x) - 1.0L;
  // Near 1 the logarithm of 1 + t keeps the digits that x - 1 carries.
  if (std::fabs(t) < 0.1L) return static_cast<double>(std::log1p(t) * kLog10e);
  return static_cast<double>(std::log10(static_cast<Ext>(x)));
}

double VrmsToDbu(double V) {
  return Guarded([V] { return static_cast<double>(20.0L * CheckedLog10(static_cast<double>(V / DbuReference()))); });
}

double VrmsToDbv(double V) {
  return Guarded([V] { return static_cast<double>(20.0L * CheckedLog10(V)); });
}

double VrmsToDbfs(double V) {
  return Guarded([V] { return static_cast<double>(20.0L * std::log10(static_cast<Ext>(V) / ZeroDbfsVrms)); });
}

double DbuToVrms(double x) {
  return Guarded([x] { return static_cast<double>(DbuReference() * DbToRatio(x)); });
}

double DbvToVrms(double x) {
  return Guarded([x] { return static_cast<double>(DbToRatio(x)); });
}

double DbuToDbv(double x) {
  return Guarded([x] { return VrmsToDbv(DbuToVrms(x)); });
}

double DbvToDbu(double x) { return VrmsToDbu(DbvToVrms(x)); }

double DbfsToRatio(double x) { return static_cast<double>(std::pow(10.0L, static_cast<Ext>(x) / 20.0L)); }

double DbfsToAmplitude(std::int32_t Bits, double Dbfs) {
  // 2^(Bits - 1) as a float, truncated to a 64-bit integer (a value out of
  // that range gives the integer indefinite, the lowest 64-bit value), less
  // one, low 32 bits.
  const std::int64_t exponent = std::int64_t{Bits} - 1;
  const float power = std::ldexp(1.0f, static_cast<int>(exponent < -1000 ? -1000 : exponent > 1000 ? 1000 : exponent));
  const std::int64_t whole = power < 9.2e18f ? static_cast<std::int64_t>(power) : std::numeric_limits<std::int64_t>::min();
  const auto fullScale = static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole) - 1u);
  try {
    return static_cast<double>(static_cast<Ext>(fullScale) * DbfsToRatio(Dbfs));
  } catch (const std::exception&) {
    return std::trunc(fullScale / 4.0);
  }
}

double ScaleVrmsByDb(double V, double Db) {
  return Guarded([V, Db] { return DbuToVrms(VrmsToDbu(V) + Db); });
}

}  // namespace velmora::uConv
