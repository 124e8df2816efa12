#include "CoreTestTypes.h"

namespace coretest {

std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

void RegisterCoreTestTypes() {
  auto& r = TypeRegistry::Get();
  r.Register<TestProbe>("TestProbe");
  r.Register<TestHolder>("TestHolder");
  r.Register<TestReceiver>("TestReceiver");
}

}  // namespace coretest
