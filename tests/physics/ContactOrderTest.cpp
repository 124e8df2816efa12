#include <gtest/gtest.h>

#include "PhysicsTestKit.h"
#include "support/TestWorld.h"

using namespace sd;
using namespace sd::physicstest;

namespace {

// Writes down every trigger stay its object hears.
struct StayLog : Component {
  std::vector<std::string>* out = nullptr;
  void OnTriggerStay(Collider& o) override { out->push_back(gameObject().name() + " stay " + o.gameObject().name()); }
};
// Hears stays through a base class that overrides the hook.
struct InheritedStayLog : StayLog {};

// Volumes made one after another all overlap a runner that jumps onto them
// in one step: whatever order Bullet keeps its pairs in, the enters, stays
// and exits of that step go out in the order the volumes joined the world.
std::vector<GameObject*> Row(Scene& s, int n, std::vector<std::string>& log) {
  std::vector<GameObject*> volumes;
  for (int i = 0; i < n; ++i) {
    // Placed in an order unlike their creation, so no tree order matches it.
    const float x = static_cast<float>((i * 7) % n) * 0.1f;
    GameObject* v = Box(s, "V" + std::to_string(i), {x, 0, 0}, {3, 3, 3}, true);
    Listen(v, log);
    volumes.push_back(v);
  }
  return volumes;
}

std::vector<std::string> Only(const std::vector<std::string>& log, const std::string& prefix) {
  std::vector<std::string> v;
  for (const auto& l : log)
    if (l.rfind(prefix, 0) == 0) v.push_back(l);
  return v;
}

}  // namespace

TEST(ContactOrder, OneStepsEntersStaysAndExitsGoOutInCreationOrder) {
  test::TestWorld w;
  std::vector<std::string> log;
  constexpr int kVolumes = 12;
  std::vector<GameObject*> volumes = Row(w.scene(), kVolumes, log);
  GameObject* runner = Box(w.scene(), "Runner", {0, 0, 100}, {1, 1, 1}, true);
  AddBody(runner, true);
  Listen(runner, log);
  runner->AddComponent<StayLog>()->out = &log;
  PhysicsWorld& world = *PhysicsWorld::Current();
  world.Step(0.02f);
  ASSERT_TRUE(log.empty());

  auto expect = [&](const char* what) {
    std::vector<std::string> v;
    for (int i = 0; i < kVolumes; ++i) v.push_back(std::string("Runner ") + what + " V" + std::to_string(i));
    return v;
  };
  runner->transform().SetPosition({0.5f, 0, 0});
  world.Step(0.02f);
  EXPECT_EQ(Only(log, "Runner enter"), expect("enter"));
  // The volumes hear the same round, each in its turn.
  EXPECT_EQ(Only(log, "V0 "), std::vector<std::string>{"V0 enter Runner"});
  log.clear();
  runner->transform().SetPosition({0.6f, 0, 0});
  world.Step(0.02f);
  EXPECT_EQ(log, expect("stay"));
  log.clear();
  runner->transform().SetPosition({0, 0, 100});
  world.Step(0.02f);
  EXPECT_EQ(Only(log, "Runner exit"), expect("exit"));
  EXPECT_EQ(world.pairCount(), 0u);
}

TEST(ContactOrder, ARunnerMadeLastIsStillToldItsPairsInTheVolumesOrder) {
  // Serials order pairs; the runner's own serial, whether it is the lower
  // or the higher of each pair, changes nothing in the order of its events.
  for (bool runnerFirst : {true, false}) {
    SCOPED_TRACE(runnerFirst ? "runner made first" : "runner made last");
    test::TestWorld w;
    std::vector<std::string> log;
    GameObject* runner = nullptr;
    auto makeRunner = [&] {
      runner = Box(w.scene(), "Runner", {0.5f, 0, 0}, {1, 1, 1}, true);
      AddBody(runner, true);
      Listen(runner, log);
    };
    if (runnerFirst) makeRunner();
    Row(w.scene(), 6, log);
    if (!runnerFirst) makeRunner();
    w.Frames(2);
    EXPECT_EQ(Only(log, "Runner"), (std::vector<std::string>{"Runner enter V0", "Runner enter V1", "Runner enter V2",
                                                             "Runner enter V3", "Runner enter V4", "Runner enter V5"}));
  }
}

TEST(ContactOrder, AHandlerThatEndsALaterPairOfTheRoundSilencesIt) {
  // V0's enter turns V2 off, and V3 off and on again: their enters of the
  // same step never go out; V3, back in the world while it still overlaps,
  // enters afresh on the next step and, joined last, leaves last.
  struct EndOthers : Component {
    std::vector<GameObject*> others;
    void OnTriggerEnter(Collider&) override {
      others[0]->GetComponent<Collider>()->SetEnabled(false);
      others[1]->GetComponent<Collider>()->SetEnabled(false);
      others[1]->GetComponent<Collider>()->SetEnabled(true);
    }
  };
  test::TestWorld w;
  std::vector<std::string> log;
  std::vector<GameObject*> v = Row(w.scene(), 4, log);
  v[0]->AddComponent<EndOthers>()->others = {v[2], v[3]};
  GameObject* runner = Box(w.scene(), "Runner", {0.5f, 0, 0}, {1, 1, 1}, true);
  AddBody(runner, true);
  Listen(runner, log);
  PhysicsWorld& world = *PhysicsWorld::Current();
  world.Step(0.02f);
  EXPECT_EQ(Only(log, "Runner"), (std::vector<std::string>{"Runner enter V0", "Runner enter V1"}));
  world.Step(0.02f);
  runner->transform().SetPosition({0, 0, 100});
  world.Step(0.02f);
  EXPECT_EQ(Only(log, "Runner"), (std::vector<std::string>{"Runner enter V0", "Runner enter V1", "Runner enter V3",
                                                           "Runner exit V0", "Runner exit V1", "Runner exit V3"}));
}

TEST(ContactOrder, OnlyComponentsWithTheHookAreAskedAndInheritedHooksCount) {
  static_assert((HookMaskOf<InheritedStayLog>() & kHookTriggerStay) != 0);
  static_assert((HookMaskOf<InheritedStayLog>() & kHookTriggerEnter) == 0);
  static_assert((HookMaskOf<ContactLog>() & (kHookTriggerEnter | kHookTriggerExit | kHookCollisionEnter)) ==
                (kHookTriggerEnter | kHookTriggerExit | kHookCollisionEnter));
  test::TestWorld w;
  std::vector<std::string> log;
  Box(w.scene(), "Volume", {0, 0, 0}, {3, 3, 3}, true);
  GameObject* runner = w.scene().CreateObject("Runner");
  AddBody(runner, true);
  // The sensor is a child: its body's object hears it too.
  GameObject* sensor = Box(w.scene(), "Sensor", {0, 0, 0}, {1, 1, 1}, true, runner);
  sensor->AddComponent<InheritedStayLog>()->out = &log;
  runner->AddComponent<StayLog>()->out = &log;
  // A stay listener added by an enter handler hears the stays that follow.
  struct AddsListener : Component {
    std::vector<std::string>* out = nullptr;
    void OnTriggerEnter(Collider&) override {
      if (!gameObject().GetComponent<InheritedStayLog>()) gameObject().AddComponent<InheritedStayLog>()->out = out;
    }
  };
  GameObject* gate = Box(w.scene(), "Gate", {0, 0, 0}, {3, 3, 3}, true);
  gate->AddComponent<AddsListener>()->out = &log;
  w.Frames(1);
  EXPECT_EQ(Only(log, "Gate"), std::vector<std::string>{});
  w.Frames(1);
  EXPECT_GE(Count(log, "Sensor stay Volume"), 1);
  EXPECT_EQ(Count(log, "Sensor stay Volume"), Count(log, "Runner stay Volume"));
  EXPECT_GE(Count(log, "Gate stay Sensor"), 1);
}

TEST(ContactOrder, AHandlerThatStepsTheWorldAgainIsSafe) {
  // The round's lists are the world's own: a step taken inside a handler
  // refills them, and the outer round must neither crash nor repeat events.
  struct StepsAgain : Component {
    int depth = 0;
    void OnTriggerEnter(Collider&) override {
      if (depth++ == 0) PhysicsWorld::Current()->Step(0.02f);
    }
  };
  test::TestWorld w;
  std::vector<std::string> log;
  std::vector<GameObject*> v = Row(w.scene(), 5, log);
  v[0]->AddComponent<StepsAgain>();
  GameObject* runner = Box(w.scene(), "Runner", {0.5f, 0, 0}, {1, 1, 1}, true);
  AddBody(runner, true);
  Listen(runner, log);
  PhysicsWorld& world = *PhysicsWorld::Current();
  world.Step(0.02f);
  runner->transform().SetPosition({0, 0, 100});
  world.Step(0.02f);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Count(log, "Runner enter V" + std::to_string(i)), 1) << i;
    EXPECT_EQ(Count(log, "Runner exit V" + std::to_string(i)), 1) << i;
  }
  EXPECT_EQ(world.pairCount(), 0u);
}

TEST(ContactOrder, StaysReachListenersThatArriveWhileThePairLasts) {
  // Nobody hears the Volume's stays at first; then a listener arrives on it
  // in each way one can, and the very next round tells it.
  enum How { kBetweenSteps, kFromAnEnterOfTheSameRound, kVolumeMovesUnderAListeningBody };
  for (How how : {kBetweenSteps, kFromAnEnterOfTheSameRound, kVolumeMovesUnderAListeningBody}) {
    SCOPED_TRACE(how);
    struct AddsStayLog : Component {
      GameObject* to = nullptr;
      std::vector<std::string>* out = nullptr;
      void OnTriggerEnter(Collider&) override { to->AddComponent<StayLog>()->out = out; }
    };
    test::TestWorld w;
    std::vector<std::string> log;
    GameObject* volume = Box(w.scene(), "Volume", {0, 0, 0}, {3, 3, 3}, true);
    GameObject* runner = Box(w.scene(), "Runner", {0, 0, 0}, {1, 1, 1}, true);
    AddBody(runner, true);
    GameObject* carrier = w.scene().CreateObject("Carrier");
    carrier->transform().SetPosition({0, 0, 50});
    AddBody(carrier, true);
    carrier->AddComponent<StayLog>()->out = &log;
    // Far off until the Runner reaches it, a step after the Volume's pair began.
    GameObject* gate = Box(w.scene(), "Gate", {20, 0, 0}, {3, 3, 3}, true);
    gate->AddComponent<AddsStayLog>()->to = volume;
    gate->GetComponent<AddsStayLog>()->out = &log;
    PhysicsWorld& world = *PhysicsWorld::Current();
    world.Step(0.02f);
    world.Step(0.02f);
    ASSERT_EQ(world.pairCount(), 1u);
    ASSERT_TRUE(log.empty());
    switch (how) {
      case kBetweenSteps: volume->AddComponent<StayLog>()->out = &log; break;
      case kFromAnEnterOfTheSameRound: gate->transform().SetPosition({0, 0, 0}); break;
      case kVolumeMovesUnderAListeningBody:
        volume->SetParent(carrier, false);
        carrier->transform().SetPosition({0, 0, 0});
        break;
    }
    world.Step(0.02f);
    const std::string heard = how == kVolumeMovesUnderAListeningBody ? "Carrier stay Runner" : "Volume stay Runner";
    EXPECT_EQ(Count(log, heard), 1);
  }
}

TEST(ContactOrder, StaysFollowTheListeningPairsAsPairsComeAndGo) {
  // The Volume's pair with a silent Runner lasts throughout; a Listener's
  // pair with it begins, lasts and ends, and begins again: it hears its
  // stays on every step it lasts after the first, and none once it has left.
  test::TestWorld w;
  std::vector<std::string> log;
  Box(w.scene(), "Volume", {0, 0, 0}, {3, 3, 3}, true);
  GameObject* silent = Box(w.scene(), "Runner", {0, 0, 0}, {1, 1, 1}, true);
  AddBody(silent, true);
  GameObject* listener = Box(w.scene(), "Listener", {0, 0, 50}, {1, 1, 1}, true);
  AddBody(listener, true);
  listener->AddComponent<StayLog>()->out = &log;
  PhysicsWorld& world = *PhysicsWorld::Current();
  auto steps = [&](int n) {
    for (int i = 0; i < n; ++i) world.Step(0.02f);
  };
  steps(3);
  ASSERT_EQ(world.pairCount(), 1u);
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    log.clear();
    listener->transform().SetPosition({0.5f, 0, 0});
    steps(4);  // the enter, then three stays
    EXPECT_EQ(Count(log, "Listener stay Volume"), 3);
    listener->transform().SetPosition({0, 0, 50});
    steps(3);
    EXPECT_EQ(Count(log, "Listener stay Volume"), 3);
    EXPECT_EQ(world.pairCount(), 1u);
  }
}
