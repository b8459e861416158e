#include "system/processors.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(ProcessorCount, IsCappedAndPositive) {
  EXPECT_EQ(cpuCountFrom(48), 32);
  EXPECT_EQ(cpuCountFrom(32), 32);
  EXPECT_EQ(cpuCountFrom(6), 6);
  EXPECT_EQ(cpuCountFrom(0), 1);
  // The machine's own count goes through the same cap.
  const int reported = static_cast<int>(std::thread::hardware_concurrency());
  if (reported > 0) {
    EXPECT_EQ(cpuCount(), cpuCountFrom(reported));
  }
}

}  // namespace
