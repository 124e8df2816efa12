#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Engine.h"

namespace {

using namespace sd;

std::vector<std::string> g_calls;

struct Animates : EngineSystem {
  std::string name = "A";
  void OnAnimate(float) override { g_calls.push_back(name + ".Animate"); }
};
// Gets OnAnimate from its base and adds a hook of its own.
struct AlsoEnds : Animates {
  AlsoEnds() { name = "B"; }
  void OnEndFrame() override { g_calls.push_back(name + ".EndFrame"); }
};
struct Steps : EngineSystem {
  void OnInput(float) override { g_calls.push_back("S.Input"); }
  void OnFixedStep(float) override { g_calls.push_back("S.Fixed"); }
  void OnAfterUpdate(float) override { g_calls.push_back("S.After"); }
  void OnLateUpdate(float) override { g_calls.push_back("S.Late"); }
};
struct Idle : EngineSystem {};

// Only the hooks a system's type has are called, inherited overrides
// included, in frame order and, within a hook, in the order systems were added.
TEST(SystemHooks, EachOverriddenHookRunsInFrameOrder) {
  static_assert(SystemHookMaskOf<Idle>() == 0);
  static_assert(SystemHookMaskOf<AlsoEnds>() == (kSystemAnimate | kSystemEndFrame));
  Engine engine(EngineOptions{});
  engine.AddSystem<AlsoEnds>();
  engine.AddSystem<Idle>();
  engine.AddSystem<Steps>();
  engine.AddSystem<Animates>();
  g_calls.clear();
  engine.Frame();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"S.Input", "S.Fixed", "S.After", "B.Animate", "A.Animate", "S.Late",
                                               "B.EndFrame"}));
}

}  // namespace
