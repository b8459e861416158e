/*
 * Pins the clamp on the processor count: 48 becomes 32, 0 becomes 1, 6 stays.
 */
#include "system/processors.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessorCount, IsCappedAndPositive) {
  EXPECT_EQ(cpuCountFrom(48), 32);
  EXPECT_EQ(cpuCountFrom(32), 32);
  EXPECT_EQ(cpuCountFrom(6), 6);
  EXPECT_EQ(cpuCountFrom(0), 1);
  EXPECT_GE(cpuCount(), 1);
  EXPECT_LE(cpuCount(), 32);
}

}  // namespace
