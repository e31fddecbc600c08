// Small types shared by the generators, the meter and the audio output,
// beside the stream types they go with: who paces a stream, how a change
// event reaches the main thread, and the events and exception through which
// the output reports device failures.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/runtime/SysUtils.h"

namespace velmora {

class TLockComponent;

// Who paces a generator's stream: csAuto lets a connected clock input decide
// (external when connected, own clock or a claiming sink otherwise),
// csInternal ignores the clock input, csExternal makes buffers only on clock
// pulses and Pump() calls.
enum class TWvClockSource : std::uint8_t { csAuto = 0, csInternal = 1, csExternal = 2 };

// How a component hands its change event to the main thread: stNone calls
// it at once in the thread where the change happens, stSingleBuffer posts it
// and keeps only the latest pending post, stQueue posts every one.
enum class TWvSynchronizeType : std::uint8_t { stNone = 0, stSingleBuffer = 1, stQueue = 2 };

// A device error: the handler sets AHandled to true to keep the reporting
// component from raising EWvException.
using TWvErrorEvent = std::function<void(TLockComponent* ASender, const std::string& AErrorText,
                                         std::int32_t AErrorCode, bool& AHandled)>;

// A warning: reported only, never raised.
using TWvWarningEvent =
    std::function<void(TLockComponent* ASender, const std::string& AErrorText, std::int32_t AErrorCode)>;

// Raised by the audio output for a device error nobody handled.
class EWvException : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace velmora
