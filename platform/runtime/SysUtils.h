// Exceptions, message formatting, assertions and the floating-point
// environment every thread of the program runs with.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velmora {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  const std::string& Message() const { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
};

// A programming error caught by an argument check.
class EAssertionFailed : public Exception {
 public:
  using Exception::Exception;
};
// An index or channel outside a buffer.
class ERangeError : public Exception {
 public:
  using Exception::Exception;
};
class EMathError : public Exception {
 public:
  using Exception::Exception;
};
class EDivByZero : public EMathError {
 public:
  using EMathError::EMathError;
};
// A checked cast of an object to a class it is not of.
class EInvalidCast : public Exception {
 public:
  using Exception::Exception;
};
// An object asked for an interface it does not implement.
class EIntfCastError : public Exception {
 public:
  using Exception::Exception;
};
class EOutOfMemory : public Exception {
 public:
  using Exception::Exception;
};
// An argument a routine cannot work with (a buffer of the wrong shape).
class EArgumentException : public Exception {
 public:
  using Exception::Exception;
};
// File access failed (missing, unreadable or short file).
class EFileError : public Exception {
 public:
  using Exception::Exception;
};

// One argument of Format: text, signed or unsigned integer, or real.
class FormatArg {
 public:
  enum class Kind { Text, Signed, Unsigned, Real };

  FormatArg(const char* s) : FKind(Kind::Text), FText(s ? s : "") {}
  FormatArg(const std::string& s) : FKind(Kind::Text), FText(s) {}
  FormatArg(std::string_view s) : FKind(Kind::Text), FText(s) {}
  template <typename T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
  FormatArg(T v) : FKind(Kind::Signed), FSigned(v) {}
  template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_signed_v<T>, int> = 0>
  FormatArg(T v) : FKind(Kind::Unsigned), FUnsigned(v) {}
  FormatArg(double v) : FKind(Kind::Real), FReal(v) {}

  Kind FKind;
  std::string FText;
  std::int64_t FSigned = 0;
  std::uint64_t FUnsigned = 0;
  double FReal = 0;
};

// Renders a message the way the program's texts are written:
// %s text, %d signed, %u unsigned, %x upper-case hexadecimal without prefix,
// %f / %.Nf fixed-point real, %% a percent sign. A missing argument or a
// mismatching kind renders what it can instead of failing.
std::string FormatList(std::string_view fmt, const std::vector<FormatArg>& args);

template <typename... Args>
std::string Format(std::string_view fmt, const Args&... args) {
  return FormatList(fmt, std::vector<FormatArg>{FormatArg(args)...});
}

// Raises EAssertionFailed with "Echec de l'assertion (<unit>, ligne <line>)",
// or with the given message in place of "Echec de l'assertion".
[[noreturn]] void AssertionFailed(const char* unitFile, int line);
[[noreturn]] void AssertionFailed(const char* unitFile, int line, const std::string& message);

// Asserts a precondition; the unit is taken from the source file name.
#define VELMORA_ASSERT(cond)                                  \
  do {                                                        \
    if (!(cond)) ::velmora::AssertionFailed(__FILE__, __LINE__); \
  } while (0)

// True when the calling thread rounds to nearest with every floating-point
// exception masked (division by zero gives an infinity, raises nothing).
bool FloatingPointEnvironmentIsDefault();

}  // namespace velmora
