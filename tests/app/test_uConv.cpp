// Level conversions against the values the main window shows.
#include "app/uConv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/runtime/SysUtils.h"

namespace velmora::uConv {
namespace {

// Every test leaves the unit's values as it found them.
class UConvTest : public ::testing::Test {
 protected:
  void TearDown() override { ZeroDbfsVrms = FSaved; }
  const double FSaved = ZeroDbfsVrms;
};

TEST_F(UConvTest, CheckedLog10RefusesWhatIsNotPositive) {
  for (double bad : {0.0, -0.0, -1.0, 4.9406564584124654e-324, -std::numeric_limits<double>::infinity()}) {
    try {
      CheckedLog10(bad);
      ADD_FAILURE() << bad << " passed";
    } catch (const EMathError& e) {
      EXPECT_EQ(e.Message(), "Value must be > 0") << bad;
    }
  }
  // The second smallest subnormal is above the limit.
  EXPECT_NEAR(CheckedLog10(9.8813129168249309e-324), -323.0051853, 1e-6);
  EXPECT_TRUE(std::isnan(CheckedLog10(NAN)));
  // Near 1 and away from it, to the last digits.
  for (double x : {1.05, 0.95, 1.0 + 1e-12, 1.0, 2.0, 1000.0, 1e-300, 0.7745966692414834})
    EXPECT_NEAR(CheckedLog10(x), std::log10(x), 2e-16 * std::fmax(1.0, std::fabs(std::log10(x)))) << x;
  // x - 1 is exact here, and the result keeps all of its digits.
  const double nearOne = 1.0 + 1e-12;
  EXPECT_NEAR(CheckedLog10(nearOne), std::log1p(nearOne - 1.0) / std::log(10.0), 1e-28);
}

TEST_F(UConvTest, AnalogueReferencesAndOffsets) {
  EXPECT_EQ(DbuToVrms(0), 0.7745966692414834);
  EXPECT_EQ(DbvToVrms(0), 1.0);
  EXPECT_NEAR(VrmsToDbu(0.7745966692414834), 0.0, 1e-13);
  EXPECT_NEAR(VrmsToDbv(1.0), 0.0, 1e-15);
  for (double x : {-60.0, -12.0, 0.0, 4.0, 24.5}) {
    EXPECT_NEAR(DbuToDbv(x), x - 2.218487496, 1e-9) << x;
    EXPECT_NEAR(DbvToDbu(x), x + 2.218487496, 1e-9) << x;
    EXPECT_NEAR(VrmsToDbu(DbuToVrms(x)), x, 1e-12) << x;
    EXPECT_NEAR(VrmsToDbv(DbvToVrms(x)), x, 1e-12) << x;
  }
}

TEST_F(UConvTest, GuardedConversionsFallBackToZero) {
  ZeroDbfsVrms = 3.0853;
  EXPECT_EQ(VrmsToDbu(0), 0.0);
  EXPECT_EQ(VrmsToDbv(0), 0.0);
  EXPECT_EQ(VrmsToDbu(-1), 0.0);
  // The dBFS conversion uses the plain logarithm.
  EXPECT_EQ(VrmsToDbfs(0), -std::numeric_limits<double>::infinity());
  ZeroDbfsVrms = 0;
  EXPECT_EQ(VrmsToDbfs(1), std::numeric_limits<double>::infinity());
  // A zero voltage counts as 0 dBu, so scaling it does not give 0.
  EXPECT_NEAR(ScaleVrmsByDb(0, 12), 3.0837, 5e-5);
  // dBV of 0 V falls back to 0 dBV, which is +2.2185 dBu.
  EXPECT_NEAR(DbvToDbu(-400), VrmsToDbu(DbvToVrms(-400)), 1e-12);
}

TEST_F(UConvTest, ReferencePairAndLevels) {
  // The default reference: -12 dBFS for 0.775 Vrms puts 0 dBFS at 3.0853 V.
  ZeroDbfsVrms = ScaleVrmsByDb(0.775, 12);
  EXPECT_NEAR(ZeroDbfsVrms, 3.0853, 5e-5);
  EXPECT_NEAR(ZeroDbfsVrms, 0.775 * std::pow(10.0, 0.6), 1e-12);
  const double vrms = ScaleVrmsByDb(ZeroDbfsVrms, -18);
  EXPECT_NEAR(vrms, 0.3884, 5e-5);
  EXPECT_NEAR(VrmsToDbu(vrms), -5.995, 5e-4);
  EXPECT_NEAR(VrmsToDbv(vrms), -8.214, 5e-4);
  EXPECT_NEAR(VrmsToDbfs(vrms), -18.0, 1e-12);
  EXPECT_NEAR(DbfsToRatio(-6), 0.50118723362727, 1e-14);
  EXPECT_EQ(DbfsToRatio(0), 1.0);
}

TEST_F(UConvTest, DbfsToAmplitudeForEveryBitDepth) {
  struct TCase {
    std::int32_t Bits;
    double Dbfs;
    double Truncated;
  };
  const TCase cases[] = {
      {16, 0, 32767},       {16, -6, 16422},       {16, -12, 8230},       {16, -18, 4125},
      {16, -20, 3276},      {16, -24, 2067},       {8, 0, 127},           {8, -18, 15},
      {24, 0, 8388607},     {24, -18, 1056063},    {32, 0, 2147483647},   {32, -6, 1076291388},
      {0, 0, 4294967295.0}, {0, -18, 540704347},   {33, 0, 4294967295.0}, {-3, 0, 4294967295.0},
      {200, 0, 4294967295.0},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(std::trunc(DbfsToAmplitude(c.Bits, c.Dbfs)), c.Truncated) << c.Bits << " bits " << c.Dbfs << " dBFS";
  EXPECT_NEAR(DbfsToAmplitude(0, -18), 540704347.05, 0.01);
  EXPECT_EQ(DbfsToAmplitude(16, -std::numeric_limits<double>::infinity()), 0.0);
}

}  // namespace
}  // namespace velmora::uConv
