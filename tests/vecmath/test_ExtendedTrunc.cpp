/*
 * Checks how long double values are truncated to 16-bit integers. The plain form must cut toward
 * zero and keep the low 16 bits of a 32-bit result. The form guarded by VELMORA_HAVE_FISTTP and
 * HasFisttp must equal the plain form on every generated input. WithTrunc must call its function
 * exactly once, passing a value whose type's static Apply performs the truncation.
 */
#include "vecmath/ExtendedTrunc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace velmora::builtin {
namespace {

// Values around every integer of the 16-bit range and beyond, the edges of
// the 32-bit range, the special values and random values of every size
// that a sample computation can reach.
std::vector<long double> TruncationInputs() {
  std::vector<long double> v;
  // Each integer from -40000 to 40000 gets quarter and half offsets both ways plus its nearest
  // long double neighbours, so every cut point and the wraparounds at 32768 and 65536 are probed
  // from both sides.
  for (int k = -40000; k <= 40000; ++k) {
    const long double x = k;
    const long double inf = std::numeric_limits<long double>::infinity();
    for (long double d : {0.0L, 0.25L, 0.5L, 0.75L, -0.25L, -0.5L, -0.75L}) v.push_back(x + d);
    v.push_back(std::nextafter(x, inf));
    v.push_back(std::nextafter(x, -inf));
  }
  for (long double edge : {2147483647.0L, 2147483648.0L, -2147483648.0L, -2147483649.0L, 4294967296.0L,
                           65535.0L, 65536.0L, -65536.0L, 32767.0L, -32768.0L}) {
    v.push_back(edge);
    v.push_back(std::nextafter(edge, 0.0L));
    v.push_back(std::nextafter(edge, edge * 2));
    v.push_back(edge + 0.5L);
    v.push_back(edge - 0.5L);
  }
  for (long double special : {0.0L, -0.0L, std::numeric_limits<long double>::infinity(),
                              -std::numeric_limits<long double>::infinity(),
                              std::numeric_limits<long double>::quiet_NaN(), std::numeric_limits<long double>::min(),
                              std::numeric_limits<long double>::denorm_min(), std::numeric_limits<long double>::max(),
                              std::numeric_limits<long double>::lowest(), 1e300L, -1e300L})
    v.push_back(special);
  // A fixed seed gives the same 200000 random inputs on every run, so a failure can be reproduced.
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-20, 40);
  for (int i = 0; i < 200000; ++i) {
    // Full 64-bit mantissas: a double plus a smaller double below its last bit.
    const long double x = std::ldexp(static_cast<long double>(mantissa(random)), exponent(random));
    v.push_back(x + x * std::ldexp(static_cast<long double>(mantissa(random)), -54));
  }
  return v;
}

TEST(ExtendedTruncTest, PlainFormTruncatesTowardZeroAndKeepsTheLow16Bits) {
  EXPECT_EQ(TTruncPlain::Apply(32767.999L), 32767);
  EXPECT_EQ(TTruncPlain::Apply(-32768.999L), -32768);
  EXPECT_EQ(TTruncPlain::Apply(-0.999L), 0);
  // 65537.5 truncates to 65537 = 0x10001, whose low 16 bits are 1; -65537 is 0xFFFEFFFF, whose low
  // 16 bits read back as -1.
  EXPECT_EQ(TTruncPlain::Apply(65537.5L), 1);
  EXPECT_EQ(TTruncPlain::Apply(-65537.5L), -1);
  // Outside the 32-bit range or NaN: the low 16 bits of 0x80000000.
  EXPECT_EQ(TTruncPlain::Apply(2147483648.0L), 0);
  EXPECT_EQ(TTruncPlain::Apply(std::numeric_limits<long double>::quiet_NaN()), 0);
  // 2147483647.5 truncates to 0x7FFFFFFF, which is still in range, so its low 16 bits 0xFFFF give
  // -1 rather than the 0 of the out-of-range case.
  EXPECT_EQ(TTruncPlain::Apply(2147483647.5L), -1);
}

#ifdef VELMORA_HAVE_FISTTP
TEST(ExtendedTruncTest, FisttpFormEqualsThePlainFormEverywhere) {
  if (!HasFisttp()) GTEST_SKIP() << "this processor has no SSE3";
  // ASSERT stops at the first mismatch instead of reporting hundreds of thousands of failures.
  for (long double x : TruncationInputs())
    ASSERT_EQ(TTruncFisttp::Apply(x), TTruncPlain::Apply(x)) << static_cast<double>(x);
}
#endif

TEST(ExtendedTruncTest, WithTruncRunsTheFunctionOnceWithItsResult) {
  int calls = 0;
  const int result = WithTrunc([&](auto trunc) {
    ++calls;
    // Only the type of trunc is used, since Apply is static; -7.9 truncated toward zero gives -7.
    return static_cast<int>(decltype(trunc)::Apply(-7.9L));
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(result, -7);
}

}  // namespace
}  // namespace velmora::builtin
