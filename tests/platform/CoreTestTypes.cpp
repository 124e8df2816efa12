/*
 * Keeps the hook log in a function-local static and registers the three test components just once.
 */
#include "CoreTestTypes.h"

namespace coretest {

std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

void RegisterCoreTestTypes() {
  TypeRegistry& r = TypeRegistry::Get();
  if (r.Find("TestProbe")) return;  // once per test program
  SD_REGISTER(r, TestProbe, TestHolder, TestReceiver);
}

}  // namespace coretest
