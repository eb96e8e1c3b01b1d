#include <gtest/gtest.h>

#include "tests/shares/system.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Servers fork helpers that would otherwise outlive a stopped server as
  // orphans; as their reaper this process can wait until they are gone.
  shares::BecomeSubreaper();
  return RUN_ALL_TESTS();
}
