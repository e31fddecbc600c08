// Benchmarks run the program's start-up steps (vector-routine binding among
// them) once before they measure.
#pragma once

#include <mutex>

#include "app/VelmoraUnits.h"

namespace velmora::bench {

inline void InitializeUnitsOnce() {
  static std::once_flag once;
  std::call_once(once, [] { VelmoraUnits::Initialize(); });
}

}  // namespace velmora::bench
