/*
 * Pins the exact engine name string, so a changed version fails.
 */
#include "shell/identity.h"

#include <gtest/gtest.h>

namespace {

TEST(Identity, NamesVersionAndOrigin) {
  EXPECT_EQ(engineInfo(), "Kestrun 14 based on Pelagor 2.1.1 64bit");
}

}  // namespace
