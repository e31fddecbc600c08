// Numbers as the user writes them: in the user's locale (decimal comma in a
// French one), without digit grouping.
#pragma once

#include <string>

#include "platform/runtime/SysUtils.h"

namespace velmora {

// A text that is not a number.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// AValue with ADecimals decimals ("3,085").
std::string FormatFixed(double AValue, int ADecimals);
// The number in AText (surrounding blanks allowed); raises EConvertError
// "'<text>' is not a valid floating point value" otherwise.
double StrToFloat(const std::string& AText);

}  // namespace velmora
