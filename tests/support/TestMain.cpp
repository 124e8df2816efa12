// The test programs' main: every component type of the app is registered once,
// before any test runs; tests register their own helper types once each.
#include <gtest/gtest.h>

#include "app/GameTypes.h"
#include "platform/reflect/TypeRegistry.h"

int main(int argc, char** argv) {
  game::RegisterGameTypes(sd::TypeRegistry::Get());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
