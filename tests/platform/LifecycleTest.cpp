#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/reflect/TypeRegistry.h"

using namespace sd;

namespace {
std::vector<std::string> g_events;

struct Probe : Component {
  std::string label;
  void Awake() override { g_events.push_back("Awake " + label); }
  void OnEnable() override { g_events.push_back("OnEnable " + label); }
  void Start() override { g_events.push_back("Start " + label); }
  void Update() override { g_events.push_back("Update " + label); }
};
}  // namespace

TEST(Lifecycle, AwakeBeforeStartBeforeUpdate) {
  g_events.clear();
  Engine engine({});
  GameObject* a = engine.scene().CreateObject("A");
  auto* pa = a->AddComponent<Probe>();
  pa->label = "a";
  engine.Frame();
  ASSERT_GE(g_events.size(), 3u);
  EXPECT_EQ(g_events[2], "Start ");
}
