/*
 * Fixes the exact numbers that sysRand draws once sysSrand has set the shared state, so a test has
 * to seed first and the order of draws matters.
 */
#include <gtest/gtest.h>

#include "core/sysRandom.h"

TEST(Random, FollowsTheRuntimeSequence) {
  sysSrand(1337);
  EXPECT_EQ(sysRand(), 4404);
  EXPECT_EQ(sysRand(), 25954);
  EXPECT_EQ(sysRand(), 17763);
  EXPECT_EQ(sysRand(), 29679);
  // Seeding again restarts the sequence; seed 0 gives (2531011 >> 16) & 0x7FFF first.
  sysSrand(1337);
  EXPECT_EQ(sysRand(), 4404);
  sysSrand(0);
  EXPECT_EQ(sysRand(), 38);
  EXPECT_EQ(SYS_RAND_MAX, 32767);
}

TEST(Random, ItsStateSeedsTheRestOfTheSequence) {
  sysSrand(1337);
  sysRand();
  const uint32_t state = sysRandState();
  // A braced list is evaluated from left to right, so next holds the draws in sequence.
  const int next[3] = {sysRand(), sysRand(), sysRand()};
  sysSrand(state);
  for (int value : next) EXPECT_EQ(sysRand(), value);
}
