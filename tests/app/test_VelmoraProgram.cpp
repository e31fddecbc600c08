// The program's last steps: they end the program within their limit, also
// when something in them stops answering.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "app/VelmoraProgram.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

TEST(TakeDownWithin, RunsTheStepsAndReturnsOnceTheyAreDone) {
  bool ran = false;
  TakeDownWithin(10s, [&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_THROW(TakeDownWithin(10s, [] { throw std::runtime_error("failed"); }), std::runtime_error);
}

TEST(TakeDownWithinDeathTest, EndsTheProcessWhenTheStepsHangPastTheLimit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(TakeDownWithin(100ms, [] { std::this_thread::sleep_for(60s); }), ::testing::ExitedWithCode(1),
              "did not end in time");
}

}  // namespace
}  // namespace velmora
