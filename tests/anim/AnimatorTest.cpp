#include <gtest/gtest.h>

#include "platform/anim/AnimationSystem.h"
#include "platform/anim/Animator.h"
#include "platform/anim/CrowdAnimationPlayer.h"
#include "platform/assets/Instantiate.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/ui/Image.h"
#include "support/TestWorld.h"

using namespace sd;

namespace {

// Counts the animation events that reach its object.
struct StepCounter : Component {
  int steps = 0;
  int ticks = 0;
  void Step() { ++steps; }
  void Tick() { ++ticks; }
  static void Describe(TypeBuilder<StepCounter>& t) { SD_OPS(t, Step, Tick); }
};

struct AnimatorTest : ::testing::Test {
  void SetUp() override {
    if (!TypeRegistry::Get().Find("StepCounter")) SD_REGISTER(TypeRegistry::Get(), StepCounter);
  }
  test::TestWorld w{test::Fixture("anim/fixtures")};
  GameObject* Spawn(const char* file) { return Instantiate(*w.engine().assets().LoadTemplate(file)); }
  bool Warned(std::string_view part) const {
    for (const std::string& l : w.Logs())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

}  // namespace

TEST_F(AnimatorTest, PlaysStatesByNameAndIgnoresUnknownOnesWithAWarning) {
  GameObject* runner = Spawn("runner.json");
  auto* anim = runner->GetComponent<Animator>();
  EXPECT_EQ(anim->currentState(), "Idle");  // the default state from creation

  anim->Play("Falling");
  EXPECT_EQ(anim->currentState(), "Falling");
  w.Frames(3);
  EXPECT_NEAR(anim->stateTime(), 0.1f, 1e-5);

  anim->Play("Flying");
  EXPECT_TRUE(Warned("no state \"Flying\""));
  EXPECT_EQ(anim->currentState(), "Falling");
  EXPECT_NEAR(anim->stateTime(), 0.1f, 1e-5);

  // Playing the state that plays starts it over.
  anim->Play("Falling");
  EXPECT_EQ(anim->stateTime(), 0);
}

TEST_F(AnimatorTest, TracksMoveChildObjectsAtTheSpeedOfTheirParameter) {
  GameObject* runner = Spawn("runner.json");
  auto* anim = runner->GetComponent<Animator>();
  Transform& body = runner->Find("Body")->transform();
  Transform& head = runner->Find("Body/Head")->transform();

  anim->Play("JoggingBox");
  w.Frames(3);  // RunSpeed is 0: the state holds at its start
  EXPECT_EQ(anim->stateTime(), 0);
  EXPECT_NEAR(body.localPosition().y, 0, 1e-6);

  struct Case {
    float runSpeed;
    int frames;
    float expectY;  // the key curve at runSpeed * frames / 30
  };
  const Case cases[] = {
      {1, 3, 0.1f}, {2, 3, 0.2f}, {0.4f, 15, 0.2f}, {1, 12, 0.2f}};  // the last goes 0.4 s: down again
  for (const Case& c : cases) {
    SCOPED_TRACE(c.runSpeed);
    anim->SetFloat("RunSpeed", c.runSpeed);
    EXPECT_EQ(anim->GetFloat("RunSpeed"), c.runSpeed);
    anim->Play("JoggingBox");
    w.Frames(c.frames);
    EXPECT_NEAR(body.localPosition().y, c.expectY, 1e-4);
  }
  // Rotation keys are Euler degrees, blended linearly: 0.4 s of 0.6 is +3.33 degrees.
  EXPECT_NEAR(math::DeltaAngle(0, head.localEulerAngles().y), 10.0f / 3, 1e-2);

  anim->SetFloat("Speed", 3);
  EXPECT_TRUE(Warned("no parameter \"Speed\""));
  EXPECT_EQ(anim->GetFloat("Speed"), 0);
}

TEST_F(AnimatorTest, EventsFireOncePerPass) {
  GameObject* runner = Spawn("runner.json");
  auto* counter = runner->GetComponent<StepCounter>();
  auto* anim = runner->GetComponent<Animator>();
  w.Seconds(2.5);  // Idle loops: events at 0.25 (three passes) and 0.75 (two)
  EXPECT_EQ(counter->steps, 3);
  EXPECT_EQ(counter->ticks, 2);
  EXPECT_EQ(anim->completedLoops(), 2);

  // A state that does not loop fires its end event once, holds its last
  // frame, then goes on to its next state.
  counter->steps = 0;
  anim->Play("Laying");
  w.Frames(6);
  EXPECT_EQ(counter->steps, 1);
  const Vec3 s = runner->Find("Body")->transform().localScale();
  EXPECT_NEAR(s.y, 0.5f, 1e-5);
  EXPECT_NEAR(s.z, 2, 1e-5);
  EXPECT_EQ(anim->currentState(), "Idle");
  w.Frames(3);
  EXPECT_EQ(counter->steps, 1);

  // Restarting mid-way gives the end event again.
  anim->Play("Laying");
  w.Frames(3);
  anim->Play("Laying");
  w.Frames(6);
  EXPECT_EQ(counter->steps, 2);
}

TEST_F(AnimatorTest, AlphaKeysFadeTheGraphicsColourNotItsCrossFade) {
  GameObject* runner = Spawn("runner.json");
  auto* badge = runner->Find("Badge")->GetComponent<Image>();
  badge->CrossFadeAlpha(0.5f, 0);
  runner->GetComponent<Animator>()->Play("MainOut");
  w.Frames(3);
  EXPECT_NEAR(badge->color.a, 0.5f, 1e-5);
  EXPECT_NEAR(badge->drawnColor().a, 0.25f, 1e-5);
  w.Frames(3);
  EXPECT_EQ(badge->color.a, 0);
  EXPECT_EQ(badge->fadeAlpha(), 0.5f);
}

TEST_F(AnimatorTest, ReactivationReturnsToTheDefaultStateAndKeepsParameters) {
  GameObject* runner = Spawn("runner.json");
  auto* anim = runner->GetComponent<Animator>();
  anim->SetFloat("RunSpeed", 1);
  anim->Play("JoggingBox");
  w.Frames(4);
  runner->SetActive(false);
  w.Frames(2);
  runner->SetActive(true);
  EXPECT_EQ(anim->currentState(), "Idle");
  EXPECT_EQ(anim->stateTime(), 0);
  EXPECT_EQ(anim->GetFloat("RunSpeed"), 1);
}

TEST_F(AnimatorTest, CopiesAnimateAndCallTheirOwnObjects) {
  GameObject* a = Spawn("runner.json");
  GameObject* b = Instantiate(*a);
  a->GetComponent<Animator>()->Play("Laying");
  w.Frames(7);
  EXPECT_EQ(a->GetComponent<StepCounter>()->steps, 1);
  EXPECT_EQ(b->GetComponent<StepCounter>()->steps, 0);
  EXPECT_NEAR(b->Find("Body")->transform().localScale().y, 1, 1e-6);

  // A copy of a copy calls its own objects too; all of them share one set of
  // states. ("Falling" has no events.)
  a->GetComponent<Animator>()->Play("Falling");
  b->GetComponent<Animator>()->Play("Falling");
  const int aSteps = a->GetComponent<StepCounter>()->steps, bSteps = b->GetComponent<StepCounter>()->steps;
  GameObject* c = Instantiate(*b);
  c->GetComponent<Animator>()->Play("Laying");
  w.Frames(7);
  EXPECT_EQ(c->GetComponent<StepCounter>()->steps, 1);
  EXPECT_EQ(b->GetComponent<StepCounter>()->steps, bSteps);
  EXPECT_EQ(a->GetComponent<StepCounter>()->steps, aSteps);
  const AnimState* shared = a->GetComponent<Animator>()->states().data();
  EXPECT_EQ(b->GetComponent<Animator>()->states().data(), shared);
  EXPECT_EQ(c->GetComponent<Animator>()->states().data(), shared);

  // The shared states outlive the animators they came from.
  Destroy(a);
  Destroy(b);
  w.Frames(1);
  c->GetComponent<Animator>()->Play("Laying");
  w.Frames(7);
  EXPECT_EQ(c->GetComponent<StepCounter>()->steps, 2);
  EXPECT_EQ(c->GetComponent<Animator>()->states().data(), shared);
}

// Looping states without events are stepped by the animation system itself;
// the same state with an event (which never fires) goes through the
// animator. Both must keep time alike, at any pace.
TEST_F(AnimatorTest, LoopsWithAndWithoutEventsKeepTheSameTime) {
  GameObject* plain = Spawn("loops.json");
  GameObject* withEvent = Spawn("loops.json");
  auto* a = plain->GetComponent<Animator>();
  auto* b = withEvent->GetComponent<Animator>();
  a->Play("Plain");
  b->Play("WithEvent");
  for (float speed : {0.4f, 1.0f, 2.0f, 7.3f, 30.0f, 5000.0f, 0.0f}) {
    SCOPED_TRACE(speed);
    a->SetFloat("Pace", speed);
    b->SetFloat("Pace", speed);
    for (int frame = 0; frame < 40; ++frame) {
      w.Frames(1);
      ASSERT_EQ(a->stateTime(), b->stateTime()) << "frame " << frame;
      ASSERT_EQ(a->completedLoops(), b->completedLoops()) << "frame " << frame;
      ASSERT_TRUE(plain->Find("Body")->transform().localPosition() ==
                  withEvent->Find("Body")->transform().localPosition());
    }
  }
  EXPECT_GT(a->completedLoops(), 1000);
}

TEST_F(AnimatorTest, AMalformedStateStopsLoading) {
  try {
    w.engine().assets().LoadTemplate("bad_property.json");
    FAIL() << "loaded";
  } catch (const LoadError& e) {
    EXPECT_EQ(e.file(), "bad_property.json");
    EXPECT_NE(e.jsonPath().find("property"), std::string::npos) << e.jsonPath();
  }
}

TEST_F(AnimatorTest, CrowdPlayerKeepsItsNumberedAnimationAndTime) {
  GameObject* crowd = Spawn("crowd.json");
  auto* player = crowd->GetComponent<CrowdAnimationPlayer>();
  EXPECT_EQ(player->playingIndex(), 0);
  w.Frames(6);
  EXPECT_NEAR(player->time(), 0.2f, 1e-5);

  player->Play(1);
  EXPECT_EQ(player->playingIndex(), 1);
  EXPECT_EQ(player->time(), 0);
  w.Frames(3);
  EXPECT_GT(player->BobOffset(), 0);

  for (int bad : {-1, 2}) {
    player->Play(bad);
    EXPECT_EQ(player->playingIndex(), 1);
  }
  EXPECT_TRUE(Warned("no animation 2"));
}

TEST_F(AnimatorTest, CrowdPlayersRunOnlyWhileEnabledOnAnActiveObject) {
  // Four players; each frame adds the frame step (times its speed) to the
  // time of those that run, exactly as a running sum of those steps, whether
  // or not anything reads the time in between.
  std::vector<GameObject*> crowds;
  for (int i = 0; i < 4; ++i) crowds.push_back(Spawn("crowd.json"));
  auto player = [&](int i) { return crowds[size_t(i)]->GetComponent<CrowdAnimationPlayer>(); };
  player(3)->SetSpeed(0.5f);
  float want[4] = {0, 0, 0, 0};
  auto frames = [&](int n, std::initializer_list<int> running) {
    for (int f = 0; f < n; ++f) {
      w.Frames(1);
      for (int i : running) want[i] += w.engine().deltaTime() * player(i)->speed();
    }
  };
  frames(4, {0, 1, 2, 3});
  EXPECT_EQ(player(2)->time(), want[2]) << "read between frames";
  crowds[0]->SetActive(false);
  player(1)->SetEnabled(false);
  frames(5, {2, 3});
  EXPECT_EQ(player(0)->time(), want[0]) << "a hidden player stands still";
  EXPECT_EQ(player(1)->time(), want[1]) << "a disabled player stands still";
  crowds[0]->SetActive(true);
  player(1)->SetEnabled(true);
  // A new pace and a new frame rate count from where they change.
  frames(2, {0, 1, 2, 3});
  player(2)->SetSpeed(3);
  w.engine().SetTargetFrameRate(60);
  frames(3, {0, 1, 2, 3});
  // A player at rest keeps its time.
  player(3)->SetSpeed(0);
  frames(2, {0, 1, 2});
  // The first player is removed while the others run on, then a later one.
  Destroy(crowds[2]);
  frames(3, {0, 1, 3});
  Destroy(crowds[0]);
  frames(2, {1, 3});
  for (int i : {1, 3}) EXPECT_EQ(player(i)->time(), want[i]) << "player " << i;
  // A stopped player keeps no time; one playing again starts from zero.
  player(1)->Stop();
  w.Frames(2);
  EXPECT_EQ(player(1)->time(), 0);
  EXPECT_FALSE(player(1)->isPlaying());
  player(1)->Play(1);
  frames(2, {});
  EXPECT_EQ(player(1)->time(), 2 * w.engine().deltaTime());
}

TEST(AnimTrackRotation, IsExactlyTheRotationOfTheBlendedAngles) {
  // Angle between two rotations, in degrees.
  auto apart = [](Quat a, Quat b) {
    return glm::degrees(2 * std::acos(std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))))));
  };
  struct Case {
    const char* name;
    Vec3 from, to;
  } const cases[] = {
      {"dancer sway", {0, -20, -12}, {0, 20, 12}},
      {"one axis", {0, 0, 0}, {0, 80, 0}},
      {"three axes", {10, -30, 5}, {-25, 30, 40}},
      {"a whole turn spins", {0, 0, 0}, {0, 360, 0}},
      {"held", {5, 6, 7}, {5, 6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnimTrack track;
    track.property = AnimProperty::Rotation;
    track.keys.resize(2);
    track.keys[0].t = 0;
    track.keys[0].value.v = c.from;
    track.keys[1].t = 2;
    track.keys[1].value.v = c.to;
    for (float t : {-1.0f, 0.0f, 0.3f, 0.5f, 1.0f, 1.7f, 2.0f, 3.0f}) {
      const float u = std::clamp(t / 2, 0.0f, 1.0f);
      // The very rotation the angles give, not just a close one: a track plays as it always did.
      const Quat want = glm::normalize(math::Euler(math::Lerp(c.from, c.to, u)));
      const Quat got = track.SampleRotation(t);
      EXPECT_TRUE(got == want) << "t " << t << ": " << apart(got, want) << " degrees apart";
    }
  }
}

namespace {

// The arm fixture's pose as its tracks give it at `time` into "Reach".
struct ArmPose {
  Vec3 armPosition;
  Quat armRotation;
  Vec3 handScale;
  Vec3 finger;  // world position of Finger (the rig sits at the origin)
};
ArmPose PoseAt(const Animator& anim, float time) {
  const AnimState& reach = anim.states().front();
  ArmPose p;
  p.armPosition = reach.tracks[0].Sample(time);
  p.armRotation = reach.tracks[1].SampleRotation(time);
  p.handScale = reach.tracks[2].Sample(time);
  p.finger = p.armPosition + p.armRotation * (Vec3(0, 0, 2) + p.handScale * Vec3(0, 0, 1));
  return p;
}

bool Near(Vec3 a, Vec3 b) { return glm::length(a - b) < 1e-4f; }

// Counts trigger enters on its object.
struct EnterCounter : Component {
  int enters = 0;
  void OnTriggerEnter(Collider&) override { ++enters; }
};

}  // namespace

// Nothing reads the arm while it plays, so its poses wait; whichever reader
// comes first must see exactly the pose of the last frame, and so must a
// reader after more unread frames.
TEST_F(AnimatorTest, EveryReaderOfAnAnimatedPoseSeesThePoseOfTheLastFrame) {
  struct Case {
    const char* reader;
    std::function<Vec3(GameObject& rig)> read;
    std::function<Vec3(const ArmPose&)> want;
  } const cases[] = {
      {"local position", [](GameObject& r) { return r.Find("Arm")->transform().localPosition(); },
       [](const ArmPose& p) { return p.armPosition; }},
      {"local rotation", [](GameObject& r) { return r.Find("Arm")->transform().localRotation() * Vec3(1, 2, 3); },
       [](const ArmPose& p) { return p.armRotation * Vec3(1, 2, 3); }},
      {"local euler angles", [](GameObject& r) { return r.Find("Arm")->transform().localEulerAngles(); },
       [](const ArmPose& p) { return math::ToEuler(p.armRotation); }},
      {"world rotation", [](GameObject& r) { return r.Find("Arm")->transform().forward(); },
       [](const ArmPose& p) { return p.armRotation * math::kForward; }},
      {"a child's local scale", [](GameObject& r) { return r.Find("Arm/Hand")->transform().localScale(); },
       [](const ArmPose& p) { return p.handScale; }},
      {"a grandchild's lossy scale", [](GameObject& r) { return r.Find("Arm/Hand/Finger")->transform().lossyScale(); },
       [](const ArmPose& p) { return p.handScale; }},
      {"a grandchild's world position", [](GameObject& r) { return r.Find("Arm/Hand/Finger")->transform().position(); },
       [](const ArmPose& p) { return p.finger; }},
      {"a child's matrix",
       [](GameObject& r) {
         return r.Find("Arm/Hand")->transform().TransformPoint({0, 0, 1});
       },
       [](const ArmPose& p) { return p.finger; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader);
    GameObject* rig = Spawn("arm.json");
    auto* anim = rig->GetComponent<Animator>();
    w.Frames(20);
    EXPECT_TRUE(Near(c.read(*rig), c.want(PoseAt(*anim, anim->stateTime()))));
    w.Frames(7);  // read above, unread since
    EXPECT_TRUE(Near(c.read(*rig), c.want(PoseAt(*anim, anim->stateTime()))));
    w.Frames(1);
    EXPECT_TRUE(Near(c.read(*rig), c.want(PoseAt(*anim, anim->stateTime()))));
    Destroy(rig);
    w.Frames(1);
  }
}

TEST_F(AnimatorTest, AnimatedPosesWaitingToBeReadKeepTheirOrderWithOtherWrites) {
  GameObject* rig = Spawn("arm.json");
  auto* anim = rig->GetComponent<Animator>();
  Transform& arm = rig->Find("Arm")->transform();
  w.Frames(10);

  // A script's write stands until the next frame, which puts the pose back;
  // the values it did not write are the animator's.
  arm.SetLocalPosition({0, 50, 0});
  EXPECT_EQ(arm.localPosition(), Vec3(0, 50, 0));
  EXPECT_TRUE(arm.localRotation() == PoseAt(*anim, anim->stateTime()).armRotation);
  w.Frames(1);
  EXPECT_TRUE(Near(arm.localPosition(), PoseAt(*anim, anim->stateTime()).armPosition));

  // Another state starts at once, but the pose changes on its first frame:
  // until then the last frame's pose of the state that played holds.
  w.Frames(5);
  const ArmPose before = PoseAt(*anim, anim->stateTime());
  anim->Play("Rest");
  EXPECT_TRUE(Near(arm.localPosition(), before.armPosition));
  EXPECT_TRUE(Near(rig->Find("Arm/Hand/Finger")->transform().position(), before.finger));
  w.Frames(3);
  EXPECT_TRUE(Near(arm.localPosition(), before.armPosition));  // "Rest" animates nothing

  // Hidden and shown, it starts over; the pose it left stays until it plays.
  anim->Play("Reach");
  w.Frames(9);
  const ArmPose left = PoseAt(*anim, anim->stateTime());
  rig->SetActive(false);
  w.Frames(2);
  EXPECT_TRUE(Near(arm.position(), left.armPosition));
  rig->SetActive(true);
  w.Frames(4);
  EXPECT_TRUE(Near(arm.localPosition(), PoseAt(*anim, anim->stateTime()).armPosition));
}

TEST_F(AnimatorTest, AnimatedObjectsRemovedWhileTheirPoseWaitsLeaveNothingBehind) {
  GameObject* rig = Spawn("arm.json");
  auto* anim = rig->GetComponent<Animator>();
  w.Frames(5);
  Destroy(rig->Find("Arm/Hand"));  // its scale track plays on, with nothing to move
  w.Frames(5);
  EXPECT_TRUE(Near(rig->Find("Arm")->transform().localPosition(), PoseAt(*anim, anim->stateTime()).armPosition));
  EXPECT_EQ(rig->Find("Arm/Hand"), nullptr);
  Destroy(anim);  // the pose it left stays
  w.Frames(3);
  const Vec3 left = rig->Find("Arm")->transform().localPosition();
  w.Frames(3);
  EXPECT_EQ(rig->Find("Arm")->transform().localPosition(), left);
  Destroy(rig);
  w.Frames(1);
}

// Hidden, an animator stops; its poses show the time it stopped at, however
// long after they are read, and stay when the animator goes while hidden.
TEST_F(AnimatorTest, AHiddenAnimatorsPosesAreThoseOfTheFrameItStopped) {
  const Animator& tracks = *w.engine().assets().LoadTemplate("arm.json")->GetComponent<Animator>();
  for (bool removeAnimator : {false, true}) {
    SCOPED_TRACE(removeAnimator ? "animator removed while hidden" : "read while hidden");
    GameObject* rig = Spawn("arm.json");
    auto* anim = rig->GetComponent<Animator>();
    w.Frames(40);  // nothing has read it: it is behind
    rig->SetActive(false);
    const float stopped = anim->stateTime();
    EXPECT_NEAR(stopped, 40.0f / 30, 1e-4);
    w.Frames(30);
    EXPECT_EQ(anim->stateTime(), stopped);
    if (removeAnimator) {
      Destroy(anim);
      w.Frames(2);
      rig->SetActive(true);
      w.Frames(2);
    }
    EXPECT_TRUE(Near(rig->Find("Arm/Hand/Finger")->transform().position(), PoseAt(tracks, stopped).finger));
    Destroy(rig);
    w.Frames(1);
  }
}

// A second animator on the same object writes after the first every frame:
// its pose is the one that shows, whether or not anything read in between.
TEST_F(AnimatorTest, TheLaterOfTwoAnimatorsOnOneObjectWins) {
  GameObject* rig = Spawn("arm.json");
  GameObject* other = Spawn("arm.json");
  auto* second = other->GetComponent<Animator>();
  other->Find("Arm")->SetName("Spare");
  GameObject* arm = rig->Find("Arm");
  arm->SetParent(other, false);
  w.Frames(4);
  second->Play("Reach");  // both animators now move this arm
  for (int frames : {1, 6, 2}) {
    w.Frames(frames);
    EXPECT_TRUE(Near(arm->transform().localPosition(), PoseAt(*second, second->stateTime()).armPosition));
  }
}

// A collider added under a pose that waits is placed where the pose is, not
// where it last was read.
TEST_F(AnimatorTest, PhysicsMeetsAWaitingPoseWhereItIs) {
  if (!TypeRegistry::Get().Find("EnterCounter")) SD_REGISTER(TypeRegistry::Get(), EnterCounter);
  GameObject* rig = Spawn("arm.json");
  auto* anim = rig->GetComponent<Animator>();
  w.Frames(25);
  GameObject* post = w.scene().CreateObject("Post");
  post->transform().SetPosition(PoseAt(*anim, anim->stateTime()).finger);
  post->AddComponent<Rigidbody>()->isKinematic = true;
  auto* box = post->AddComponent<BoxCollider>();
  box->SetTrigger(true);
  box->SetSize({0.2f, 0.2f, 0.2f});
  auto* counter = post->AddComponent<EnterCounter>();
  auto* tip = rig->Find("Arm/Hand/Finger")->AddComponent<SphereCollider>();
  tip->SetTrigger(true);
  tip->SetRadius(0.05f);
  w.Frames(1);  // the physics steps come before this frame's animation
  EXPECT_EQ(counter->enters, 1);
}

namespace {
// Reads a looper's clock and pose when its animation event comes.
struct PoseReader : Component {
  Ref<GameObject> target;
  int reads = 0;
  float time = -1;
  Vec3 pose{-1};
  void Read() {
    ++reads;
    time = target->GetComponent<Animator>()->stateTime();
    pose = target->Find("Body")->transform().localPosition();
  }
  static void Describe(TypeBuilder<PoseReader>& t) { SD_OPS(t, Read); }
};

// Exactly the pose "Plain" and "WithEvent" in loops.json give at `time`.
Vec3 LooperPose(const Animator& a, float time) { return a.states().front().tracks.front().Sample(time); }
}  // namespace

// A looping state that only counts time is left out of the frame's pass and
// brought up to date when something reads it: whenever that is, it must
// show exactly the time, passes and pose of a clock stepped every frame,
// through changes of pace and of frame rate and while others come and go.
TEST_F(AnimatorTest, ClocksLeftOutOfThePassKeepTheTimeOfClocksSteppedEveryFrame) {
  GameObject* stepped = Spawn("loops.json");  // its events keep it in every pass
  auto* ref = stepped->GetComponent<Animator>();
  ref->Play("WithEvent");
  struct Looper {
    int every;  // read every so many frames
    bool pose;  // the pose, or only the clock
    Animator* anim = nullptr;
  };
  std::vector<Looper> loopers = {{1, false}, {1, true}, {7, false}, {7, true}, {40, true}, {333, false}, {333, true}};
  std::vector<GameObject*> crowd;  // figures that come and go among them
  for (Looper& l : loopers) {
    for (int i = 0; i < 30; ++i) crowd.push_back(Spawn("loops.json"));
    l.anim = Spawn("loops.json")->GetComponent<Animator>();
    l.anim->Play("Plain");
  }
  auto* engine = &w.engine();
  int frame = 0;
  auto run = [&](int frames) {
    for (int f = 0; f < frames; ++f, ++frame) {
      w.Frames(1);
      for (const Looper& l : loopers) {
        if (frame % l.every) continue;
        SCOPED_TRACE(::testing::Message() << "frame " << frame << ", read every " << l.every);
        if (l.pose) {
          ASSERT_EQ(l.anim->gameObject().Find("Body")->transform().localPosition(), LooperPose(*ref, ref->stateTime()));
        }
        ASSERT_EQ(l.anim->stateTime(), ref->stateTime());
        ASSERT_EQ(l.anim->completedLoops(), ref->completedLoops());
      }
    }
  };
  auto pace = [&](float p) {
    ref->SetFloat("Pace", p);
    for (const Looper& l : loopers) l.anim->SetFloat("Pace", p);
  };
  run(400);
  pace(1.7f);
  run(350);
  for (GameObject* c : crowd) Destroy(c);  // enough gone to close the gaps
  run(120);
  for (int i = 0; i < 40; ++i) Spawn("loops.json")->GetComponent<Animator>()->Play("Plain");
  pace(5000);  // too fast for the plain loop: stepped in the pass
  run(30);
  pace(1.7f);
  run(100);
  engine->SetTargetFrameRate(60);
  run(500);
  pace(30);
  engine->SetTargetFrameRate(30);
  run(700);
  pace(0.4f);
  run(1000);
  EXPECT_GT(ref->completedLoops(), 1000);
}

// An animation event that reads a figure left out of the pass sees it as the
// pass leaves it: already stepped this frame when its animator came earlier
// than the reader's, not yet when it came later.
TEST_F(AnimatorTest, ReadersInThePassSeeFiguresInTheOrderTheirAnimatorsCame) {
  if (!TypeRegistry::Get().Find("PoseReader")) SD_REGISTER(TypeRegistry::Get(), PoseReader);
  GameObject* early = Spawn("reader.json");
  GameObject* looper = Spawn("loops.json");
  GameObject* late = Spawn("reader.json");
  auto* anim = looper->GetComponent<Animator>();
  anim->Play("Plain");
  for (GameObject* r : {early, late}) {
    SCOPED_TRACE(r == early ? "a reader that came earlier" : "a reader that came later");
    w.Frames(50);  // long left out of the pass
    auto* reader = r->GetComponent<PoseReader>();
    reader->target = looper;
    r->GetComponent<Animator>()->Play("Once");
    for (int f = 0; f < 10 && !reader->reads; ++f) {
      const float before = anim->stateTime();
      w.Frames(1);
      if (!reader->reads) continue;
      const float seen = r == early ? before : anim->stateTime();
      EXPECT_NE(before, anim->stateTime());
      EXPECT_EQ(reader->time, seen);
      EXPECT_EQ(reader->pose, LooperPose(*anim, seen));
    }
    EXPECT_EQ(reader->reads, 1);
  }
}

// What the pass visits: figures whose poses wait for a reader drop out, a
// read or a change brings one back for a frame, and removals are forgotten.
TEST_F(AnimatorTest, FiguresThatOnlyCountTimeLeaveThePass) {
  auto& system = w.engine().Get<AnimationSystem>();
  std::vector<GameObject*> figures;
  for (int i = 0; i < 100; ++i) {
    figures.push_back(Spawn("loops.json"));
    figures.back()->GetComponent<Animator>()->Play("Plain");
  }
  ASSERT_EQ(system.animatorCount(), figures.size());
  w.Frames(3);
  EXPECT_EQ(system.listedCount(), 0u);
  (void)figures[10]->Find("Body")->transform().position();     // a reader
  figures[20]->GetComponent<Animator>()->SetFloat("Pace", 2);  // a change
  figures[30]->GetComponent<Animator>()->Play("WithEvent");    // a state with events stays
  EXPECT_EQ(system.listedCount(), 3u);
  w.Frames(2);
  EXPECT_EQ(system.listedCount(), 1u);
  for (GameObject* f : figures) Destroy(f);
  w.Frames(2);
  EXPECT_EQ(system.animatorCount(), 0u);
  EXPECT_EQ(system.listedCount(), 0u);
}
