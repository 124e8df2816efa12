#include <gtest/gtest.h>

#include "CoreTestTypes.h"

using namespace sd;
using namespace coretest;

namespace {

// A component whose routines write down the frame at each step.
struct Timeline : Component {
  std::vector<std::string> log;
  int64_t Frame() const { return Time::frameCount(); }
  void Note(const std::string& s) { log.push_back(s + "@" + std::to_string(Frame())); }

  Routine Waits(float seconds) {
    Note("begin");
    co_await Wait(seconds);
    Note("after");
  }
  Routine Forever() {
    for (;;) {
      Note("tick");
      co_await NextFrame();
    }
  }
  int hits = 0;
  void Hit() { ++hits; }
  static void Describe(TypeBuilder<Timeline>& t) { SD_OPS(t, Hit); }
};

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TypeRegistry::Get().Find("TestTimeline")) TypeRegistry::Get().Register<Timeline>("TestTimeline");
  }
  Engine engine{EngineOptions{}};
  Timeline* MakeTimeline(const char* name = "t") { return engine.scene().CreateObject(name)->AddComponent<Timeline>(); }
};

TEST_F(RoutineTest, RunsToItsFirstWaitAtOnce) {
  Timeline* t = MakeTimeline();
  Routine r = t->Waits(1);
  EXPECT_TRUE(t->log.empty());  // prepared, not started
  t->StartRoutine(r);
  EXPECT_EQ(t->log, std::vector<std::string>{"begin@0"});
  EXPECT_TRUE(r.running());
}

TEST_F(RoutineTest, WaitsEndOnTheFirstFrameAtLeastThatLate) {
  // At 30 frames per second: 0 s and 0.01 s end on the next frame, 0.1 s on the
  // third, 0.7 s on the 21st (0.7 s is not one frame short through float noise).
  struct Case {
    float seconds;
    int64_t frame;
  };
  for (Case c : {Case{0.0f, 1}, Case{0.01f, 1}, Case{1 / 30.0f, 1}, Case{0.034f, 2}, Case{0.1f, 3}, Case{0.7f, 21},
                 Case{1.5f, 45}}) {
    Timeline* t = MakeTimeline();
    t->StartRoutine(t->Waits(c.seconds));
    engine.RunFrames(50);
    ASSERT_EQ(t->log.size(), 2u) << c.seconds;
    EXPECT_EQ(t->log[1], "after@" + std::to_string(engine.frame() - 50 + c.frame)) << c.seconds;
    Destroy(&t->gameObject());
  }
}

TEST_F(RoutineTest, ResumesAtMostOncePerFrame) {
  Timeline* t = MakeTimeline();
  t->StartRoutine(t->Forever());
  engine.RunFrames(3);
  EXPECT_EQ(t->log, (std::vector<std::string>{"tick@0", "tick@1", "tick@2"}));
}

TEST_F(RoutineTest, StoppedByDeactivationAndRemovalNotByDisabling) {
  Timeline* t = MakeTimeline();
  t->StartRoutine(t->Forever());
  t->SetEnabled(false);
  engine.RunFrames(2);
  EXPECT_EQ(t->log.size(), 2u);  // a disabled component's routine goes on
  t->gameObject().SetActive(false);
  t->gameObject().SetActive(true);
  engine.RunFrames(2);
  EXPECT_EQ(t->log.size(), 2u);  // deactivation ended it for good

  Timeline* u = MakeTimeline("u");
  Routine r = u->StartRoutine(u->Forever());
  Destroy(&u->gameObject());
  engine.Frame();
  EXPECT_TRUE(r.done());
  EXPECT_EQ(engine.scheduler().runningCount(), 0u);
}

TEST_F(RoutineTest, StopIsSafeInEveryState) {
  Timeline* t = MakeTimeline();
  Routine never = t->Waits(1);
  t->StopRoutine(never);  // never started: nothing happens
  Routine r = t->StartRoutine(t->Waits(0));
  engine.RunFrames(2);
  EXPECT_TRUE(r.done());
  t->StopRoutine(r);  // finished
  Routine s = t->StartRoutine(t->Waits(1));
  t->StopRoutine(s);
  t->StopRoutine(s);  // stopped twice
  engine.RunSeconds(2);
  EXPECT_EQ(t->log, (std::vector<std::string>{"begin@0", "after@1", "begin@2"}));
}

TEST_F(RoutineTest, RoutineThatRemovesItsOwnObjectEndsCleanly) {
  // The flag lives outside the component: once the object is gone, the
  // component's memory is too.
  struct SelfRemover : Component {
    bool* afterRemove = nullptr;
    Routine Run() {
      co_await NextFrame();
      Destroy(&gameObject());
      *afterRemove = true;  // code up to the next wait still runs
      co_await NextFrame();
      ADD_FAILURE() << "resumed after its object was removed";
    }
  };
  bool afterRemove = false;
  auto* c = engine.scene().CreateObject("s")->AddComponent<SelfRemover>();
  c->afterRemove = &afterRemove;
  c->StartRoutine(c->Run());
  Ref<SelfRemover> ref(c);
  engine.RunFrames(2);
  EXPECT_TRUE(afterRemove);
  EXPECT_FALSE(ref);
  engine.RunFrames(3);
  EXPECT_FALSE(ref);
}

TEST_F(RoutineTest, DelayedCallsByNameSurviveInactivityAndEndWithRemoval) {
  Timeline* t = MakeTimeline();
  t->Invoke("Hit", 0.1f);
  t->Invoke("Hit", 0.5f);
  EXPECT_TRUE(t->IsInvoking("Hit"));
  t->gameObject().SetActive(false);
  engine.RunFrames(4);
  EXPECT_EQ(t->hits, 1);  // due at frame 3 (0.1 s), ran while inactive
  t->CancelInvoke("Hit");
  engine.RunSeconds(1);
  EXPECT_EQ(t->hits, 1);

  Timeline* u = MakeTimeline("u");
  u->Invoke("Hit", 0.1f);
  Destroy(&u->gameObject());
  engine.RunSeconds(1);  // nothing runs on a removed object
  EXPECT_FALSE(engine.scheduler().IsInvoking(*t, "Hit"));
}

TEST_F(RoutineTest, InvokeOfAnUnknownOperationWarnsAndDoesNothing) {
  std::vector<std::string> warnings;
  SetLogSink([&](LogLevel l, const std::string& line) {
    if (l == LogLevel::Warning) warnings.push_back(line);
  });
  Timeline* t = MakeTimeline();
  t->Invoke("NoSuchOp", 0.1f);
  SetLogSink(nullptr);
  EXPECT_FALSE(t->IsInvoking());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("NoSuchOp"), std::string::npos);
}

}  // namespace
