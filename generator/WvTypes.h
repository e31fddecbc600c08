// Small shared types of the generators and the meter.
#pragma once

#include <cstdint>

namespace velmora {

// Who paces a generator's stream: csAuto lets a connected clock input decide
// (external when connected, own clock or a claiming sink otherwise),
// csInternal ignores the clock input, csExternal makes buffers only on clock
// pulses and Pump() calls.
enum class TWvClockSource : std::uint8_t { csAuto = 0, csInternal = 1, csExternal = 2 };

// How a component hands its change event to the main thread: stNone calls
// it at once in the thread where the change happens, stSingleBuffer posts it
// and keeps only the latest pending post, stQueue posts every one.
enum class TWvSynchronizeType : std::uint8_t { stNone = 0, stSingleBuffer = 1, stQueue = 2 };

}  // namespace velmora
