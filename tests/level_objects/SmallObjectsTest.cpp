// The small level objects made in code: the roll strip, trolley block,
// resettable object, wave lines and their end zone, scissors, bucket,
// wandering target, stretch test, chain cutter, physics rate, and the
// runner's winch wheels.

#include <gtest/gtest.h>

#include <cmath>

#include "core/Globals.h"
#include "level_objects/FixedDeltaTime.h"
#include "level_objects/JointBreaker.h"
#include "level_objects/RandomPos.h"
#include "level_objects/Rotate.h"
#include "level_objects/Scizzor.h"
#include "level_objects/Section.h"
#include "level_objects/Set.h"
#include "level_objects/StartBucketController.h"
#include "level_objects/StretchTest.h"
#include "level_objects/TestLine.h"
#include "level_objects/TrolleyBlock.h"
#include "level_objects/WaveNode.h"
#include "level_objects/WheelsController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/services/Random.h"
#include "runner/CarPlayer.h"
#include "runner/RunnerWorld.h"
#include "support/TestWorld.h"
#include "tools/NetLine.h"

namespace game::test {
namespace {

using sd::Vec3;

// Builds small scenes by hand, runs them for a number of frames or seconds, and checks what the
// components did to transforms, renderers, bodies, joints and the physics step. Small rigs create
// the objects that a test needs. Where start-up must see its fields, the object is switched off,
// given its components and values, and then switched on. Results are read from the live objects
// and from the trace of log messages. Where speed depends on physics steps, probe components count
// or record the steps that ran, so those checks do not assume a fixed number of steps per frame.
constexpr float kEps = 1e-4f;

// Lets a test scale its expectation by the physics steps that really ran, since one frame may hold
// a varying number of them.
struct StepCounter : sd::Component {
  int steps = 0;
  void FixedUpdate() override { ++steps; }
};

// Keeps one position per physics step, so jumps between two steps of the same frame are not lost.
// It has to be added after the component it watches to see that step's result.
struct PosProbe : sd::Component {
  std::vector<Vec3> seen;
  void FixedUpdate() override { seen.push_back(transform().position()); }
};

// Owns the scene for one test or one seed. A fresh World starts with an empty trace, so counts do
// not leak from one case into the next.
struct World {
  sd::test::TestWorld w;
  // The place is set after parenting and in world space. A child made without a place therefore
  // lands on the world origin, not on its parent: under a parent at z 50 its local z would be -50.
  sd::GameObject* Make(const std::string& name, sd::GameObject* parent = nullptr, Vec3 at = Vec3{0}) {
    sd::GameObject* o = w.scene().CreateObject(name, parent);
    o->transform().SetPosition(at);
    return o;
  }
  // Counts warnings over the whole trace, not since the last call, so a test that expects 1 at its
  // end also proves that its earlier parts were quiet.
  int Warnings() const { return static_cast<int>(w.trace.Of("log", "level", "warning").size()); }
};

TEST(SmallObjectsTest, SectionStrewsTwentyRollsWithinItsRanges) {
  // The placing is random, so the ranges are checked for several seeds, each in its own World.
  for (uint64_t seed : {1u, 7u, 99u}) {
    World s;
    // Seeded before the section wakes, which makes a failing layout repeatable.
    sd::Random::Get().InitState(seed);
    sd::GameObject* roll = s.Make("Roll");
    roll->SetActive(false);
    sd::GameObject* o = s.Make("Section", nullptr, {0, 5, 200});  // rolls go to world places, not local ones
    // Kept off until rollPre and leftX are set, so the section does not start without its
    // template.
    o->SetActive(false);
    auto* sec = o->AddComponent<Section>();
    sec->rollPre = roll;
    sec->leftX = 4;
    o->SetActive(true);
    s.w.Frames(1);
    ASSERT_EQ(o->childCount(), Section::kRolls);
    // Holds the z of the roll before. The first roll sits at 0.3 and each later one 3 to 5 further
    // on, so the second lies between 3.3 and 5.3. Sideways, leftX 4 allows 3.7 to 4.3.
    float lastZ = 0;
    for (int i = 0; i < o->childCount(); ++i) {
      const Vec3 p = o->GetChild(i)->transform().position();
      EXPECT_NEAR(p.y, -0.4f, kEps);
      EXPECT_GE(p.x, 4 - 0.3f - kEps);
      EXPECT_LE(p.x, 4 + 0.3f + kEps);
      if (i == 0) {
        EXPECT_NEAR(p.z, 0.3f, kEps);
      } else {
        EXPECT_GE(p.z - lastZ, 3 - kEps) << "roll " << i;
        EXPECT_LE(p.z - lastZ, 5 + kEps) << "roll " << i;
      }
      lastZ = p.z;
    }
  }
  // The same component with no rollPre: it has to report that once and carry on.
  World s;
  s.Make("Section")->AddComponent<Section>();
  s.w.Frames(1);
  EXPECT_EQ(s.Warnings(), 1) << "a strip without a roll template says so";
}

TEST(SmallObjectsTest, TrolleyBlockShowsAColourFromOneAndHidesOnReset) {
  World s;
  auto* g = s.Make("Globals")->AddComponent<Globals>();
  // The instance is static and outlives this World, so the test sets it by hand and clears it at
  // the end.
  Globals::instance = g;
  for (int i = 0; i < 3; ++i) g->blockMats.push_back(std::make_shared<sd::Material>());
  sd::GameObject* trolley = s.Make("Trolley", nullptr, {10, 0, 0});
  sd::GameObject* o = s.Make("Block", trolley);
  o->transform().SetLocalPosition({0, 1, 2});
  o->SetActive(false);
  auto* mr = o->AddComponent<sd::MeshRenderer>();
  auto* tb = o->AddComponent<TrolleyBlock>();
  o->SetActive(true);
  EXPECT_FALSE(mr->enabled()) << "hidden on creation";
  // Colours count from one while blockMats counts from zero, so colour 2 takes blockMats[1].
  tb->ChangeColor(2);
  EXPECT_EQ(tb->trolleyBlockId, 2);
  EXPECT_EQ(mr->sharedMaterial(), g->blockMats[1]);
  EXPECT_TRUE(mr->enabled());
  // With three materials the valid colours are 1 to 3. These two lie just outside each end, and
  // both must leave the earlier material in place.
  for (int bad : {0, 4}) {
    tb->ChangeColor(bad);
    EXPECT_EQ(mr->sharedMaterial(), g->blockMats[1]) << "colour " << bad << " has no material";
  }
  // The whole text is matched, including the object's path, and exactly one entry is expected per
  // bad colour.
  EXPECT_EQ(static_cast<int>(
                s.w.trace.Of("log", "text", "TrolleyBlock Trolley/Block: no block material for colour 0").size()),
            1);
  EXPECT_EQ(static_cast<int>(
                s.w.trace.Of("log", "text", "TrolleyBlock Trolley/Block: no block material for colour 4").size()),
            1);
  // Moved away first, so Reset has something to undo. What comes back is the local place the block
  // had when it was switched on; the trolley stands at x 10, so a world place would differ.
  o->transform().SetLocalPosition({3, 3, 3});
  tb->Reset();
  EXPECT_NEAR(glm::distance(o->transform().localPosition(), Vec3(0, 1, 2)), 0, kEps);
  EXPECT_FALSE(mr->enabled());
  // Shown again first, so that the hidden state checked afterwards comes from DisableMr and not
  // from the Reset before it.
  tb->ChangeColor(1);
  tb->DisableMr();
  EXPECT_FALSE(mr->enabled());
  Globals::instance = nullptr;
}

TEST(SmallObjectsTest, ResetSetPutsAFallenBodyBackStillAndFree) {
  World s;
  sd::GameObject* o = s.Make("Crate", nullptr, {1, 5, 2});
  o->transform().SetEulerAngles({0, 30, 0});
  // The pose is set before the object wakes, because that pose is the one ResetSet must bring
  // back.
  o->SetActive(false);
  o->AddComponent<sd::BoxCollider>();
  auto* rb = o->AddComponent<sd::Rigidbody>();
  auto* set = o->AddComponent<Set>();
  o->SetActive(true);
  s.w.Seconds(0.5);
  EXPECT_LT(o->transform().position().y, 4.5f) << "it falls";
  // Set by hand to give ResetSet a flag to clear. If it stayed true, the body would hang at its
  // start and the later fall check would fail.
  rb->isKinematic = true;
  set->ResetSet();
  EXPECT_NEAR(glm::distance(o->transform().position(), Vec3(1, 5, 2)), 0, kEps);
  EXPECT_NEAR(o->transform().eulerAngles().y, 30, 0.01f);
  EXPECT_EQ(rb->velocity(), Vec3(0));
  EXPECT_FALSE(rb->isKinematic);
  // One frame is enough to show that gravity acts again, while the lower bound of 4.9 shows that
  // the fall began from the restored height.
  s.w.Frames(1);
  EXPECT_LT(o->transform().position().y, 5.0f) << "and falls again from its start";
  EXPECT_GT(o->transform().position().y, 4.9f);
}

// A wave node under a holder, with its two tagged spots as children. The tests drive it through
// Setup, FoundSeq and Restart.
struct WaveRig {
  World s;
  sd::GameObject* node;
  sd::GameObject *spot0, *spot1;
  WaveNode* wave;
  sd::LineRenderer* lr;
  WaveRig() {
    sd::GameObject* holder = s.Make("Waves", nullptr, {0, 0, 50});
    node = s.Make("WaveNode", holder);
    // Make put the node at the world origin, which is local z -50 under this holder. Zeroing the
    // local place gives the drift checks a simple start.
    node->transform().SetLocalPosition(Vec3{0});
    node->SetActive(false);
    lr = node->AddComponent<sd::LineRenderer>();
    // Off at first, so that finding it enabled later proves Setup did it.
    lr->SetEnabled(false);
    wave = node->AddComponent<WaveNode>();
    spot0 = s.Make("Spot0", node);
    spot1 = s.Make("Spot1", node);
    for (sd::GameObject* sp : {spot0, spot1}) {
      sp->SetTag("Wave");
      sp->AddComponent<SpotController>();
    }
    wave->spot0 = spot0;
    wave->spot1 = spot1;
    // Switched on last, once the line, the wave and both spots are in place and linked.
    node->SetActive(true);
  }
};

TEST(SmallObjectsTest, WaveNodeDriftsWhileMovingAndSetupShowsTheLine) {
  WaveRig r;
  r.s.w.Frames(3);
  EXPECT_EQ(r.node->transform().localPosition().z, 0) << "still until set up";
  r.wave->Setup(2.5f, sd::Color(1, 0, 0, 1));
  EXPECT_NEAR(r.spot1->transform().localPosition().y, 2.5f, kEps);
  EXPECT_TRUE(r.lr->enabled());
  EXPECT_EQ(r.lr->startColor, sd::Color(1, 0, 0, 1));
  EXPECT_EQ(r.lr->endColor, sd::Color(1, 0, 0, 1));
  // Placed off the axis on purpose: the drift must drop x and y to 0 but go on from the z of 1.
  r.node->transform().SetLocalPosition({3, 4, 1});
  r.s.w.Frames(10);
  const Vec3 p = r.node->transform().localPosition();
  // The drift is 0.005 per frame, so ten frames take z from 1 to 1.05.
  EXPECT_NEAR(p.z, 1 + 10 * 0.005f, kEps);
  EXPECT_EQ(p.x, 0) << "the drift holds the line on its local z axis";
  EXPECT_EQ(p.y, 0);
  // FoundSeq stops the drift, so five more frames leave z at 1.05.
  r.wave->FoundSeq();
  r.s.w.Frames(5);
  EXPECT_NEAR(r.node->transform().localPosition().z, 1 + 10 * 0.005f, kEps);
  // Restart lowers the upper spot to 0.01 and lets the node move again from where it stopped. Two
  // more frames make twelve moving frames in all: 1 + 12 * 0.005 = 1.06.
  r.wave->Restart();
  EXPECT_NEAR(r.spot1->transform().localPosition().y, 0.01f, kEps);
  r.s.w.Frames(2);
  EXPECT_NEAR(r.node->transform().localPosition().z, 1 + 12 * 0.005f, kEps);
}

TEST(SmallObjectsTest, WaveNodeStartsItsBeamLineBetweenItsSpots) {
  WaveRig r;
  // Switched off again so the beam has both its ends before it wakes.
  r.node->SetActive(false);
  auto* beam = r.node->AddComponent<NetLine>();
  beam->go1 = r.spot0;
  beam->go2 = r.spot1;
  r.node->SetActive(true);
  r.wave->Awake();  // finds the beam line added after it
  ASSERT_EQ(r.wave->netLine.get(), beam);
  r.s.w.Frames(1);
  r.wave->Setup(3, sd::Color::White());
  EXPECT_TRUE(beam->started);
  // Gives the beam time to write its ends to the line renderer. Point 0 belongs to spot0 and point
  // 1 to spot1, so their difference in height is the 3 passed to Setup.
  r.s.w.Frames(2);
  EXPECT_NEAR(glm::distance(r.lr->GetPosition(1), r.spot1->transform().position()), 0, kEps);
  EXPECT_NEAR(r.lr->GetPosition(1).y - r.lr->GetPosition(0).y, 3, kEps);
}

TEST(SmallObjectsTest, EndZoneRemovesAWaveNodeOnceForBothItsSpots) {
  WaveRig r;
  sd::GameObject* zone = r.s.Make("End");
  auto* end = zone->AddComponent<EndTrigger>();
  sd::GameObject* other = r.s.Make("Other");
  auto* otherCol = other->AddComponent<sd::BoxCollider>();
  auto* c0 = r.spot0->AddComponent<sd::BoxCollider>();
  auto* c1 = r.spot1->AddComponent<sd::BoxCollider>();
  // The trigger calls are made directly, so the test needs no overlapping bodies or physics
  // contact.
  end->OnTriggerEnter(*otherCol);
  EXPECT_FALSE(r.node->isPendingDestroy()) << "an untagged collider is no wave";
  end->OnTriggerEnter(*c0);
  // The second spot reports the same node, which is already marked for removal. This must neither
  // fail nor log a warning.
  end->OnTriggerEnter(*c1);
  EXPECT_TRUE(r.node->isPendingDestroy());
  // Destruction is deferred: the node is only marked until a frame has run, and then leaves its
  // holder's child list.
  r.s.w.Frames(1);
  EXPECT_EQ(r.s.w.scene().Find("Waves")->childCount(), 0);
  EXPECT_EQ(r.s.Warnings(), 0);
}

TEST(SmallObjectsTest, ScissorsStretchAndReturnEveryFourSecondsWithTheTopRiding) {
  World s;
  sd::GameObject* o = s.Make("Scissors", nullptr, {0, 0, 0});
  sd::GameObject* blade = s.Make("Blade", o);
  blade->transform().SetLocalPosition({0, 10, 0});
  sd::GameObject* top = s.Make("Top", nullptr, {2, 10, 3});
  auto* sc = o->AddComponent<Scizzor>();
  sc->lastScizzor = blade;
  sc->top = top;
  // Half a cycle: the y scale goes from 1 to 0.2, which brings the blade from height 10 to 10 *
  // 0.2 = 2. The top is not a child of the scissors, so it gets there only by having its y copied;
  // its x and z must stay.
  s.w.Seconds(2.0);
  EXPECT_NEAR(o->transform().localScale().y, 0.2f, 0.02f) << "out in 2 s";
  EXPECT_NEAR(o->transform().localScale().x, 1, kEps) << "only y stretches";
  EXPECT_NEAR(top->transform().position().y, blade->transform().position().y, kEps);
  EXPECT_NEAR(top->transform().position().y, 2.0f, 0.25f) << "the top rides the shrunk blade";
  EXPECT_EQ(top->transform().position().x, 2);
  EXPECT_EQ(top->transform().position().z, 3);
  s.w.Seconds(2.0);
  EXPECT_NEAR(o->transform().localScale().y, 1, 0.02f) << "back in 4 s";
  // Six seconds is one and a half cycles, so the scissors are at the small end again, which proves
  // that the motion repeats.
  s.w.Seconds(2.0);
  EXPECT_NEAR(o->transform().localScale().y, 0.2f, 0.02f) << "and again";
  sc->top = nullptr;  // a missing top skips the ride
  s.w.Frames(2);
}

TEST(SmallObjectsTest, BucketTipsInSixTenthsQuietlyAndFreesByMode) {
  World s;
  sd::GameObject* o = s.Make("Bucket");
  o->SetActive(false);
  auto* rb = o->AddComponent<sd::Rigidbody>();
  // Fully frozen at first, so that FreeBucket has constraints to lift.
  rb->constraints = sd::kFreezeAll;
  auto* b = o->AddComponent<StartBucketController>();
  b->tipRotate = {0, 0, 80};
  o->SetActive(true);
  b->TipBucket();
  // Halfway through the tip the angle must already be well under way, so a jump at the very end
  // would fail. The next 0.4 s runs past the 0.6 s end, where the angle must rest at 80.
  s.w.Seconds(0.3);
  EXPECT_GT(o->transform().localEulerAngles().z, 20);
  s.w.Seconds(0.4);
  EXPECT_NEAR(o->transform().localEulerAngles().z, 80, 0.01f);
  EXPECT_EQ(s.Warnings(), 0) << "an unanswered \"UnloadSlice\" stays quiet";
  b->freeMode = false;
  // With freeMode off the call has to leave the constraints alone; only the second call, with it
  // on, lifts them.
  b->FreeBucket();
  EXPECT_EQ(rb->constraints, sd::kFreezeAll);
  b->freeMode = true;
  b->FreeBucket();
  EXPECT_EQ(rb->constraints, sd::kFreezeNone);
  // While tipping it turns by tipRotate every physics step (0.02 s).
  auto* spinning = s.Make("Spinning")->AddComponent<StartBucketController>();
  spinning->tipRotate = {0, 1, 0};
  spinning->tipping = true;
  // At one degree per step the angle in degrees equals the number of steps, however many fall into
  // the 0.2 s.
  auto* steps = spinning->gameObject().AddComponent<StepCounter>();
  s.w.Seconds(0.2);
  EXPECT_NEAR(spinning->transform().localEulerAngles().y, steps->steps, 0.01f);
  // Guards against an empty pass, where no step ran and 0 degrees matched 0 steps.
  EXPECT_GE(steps->steps, 9);
}

// A point 10 units from a kinematic body. RandomPos sits on the point and pulls the body towards
// it; once the body arrives, the point moves to a new place.
struct Wander {
  World s;
  sd::GameObject* point;
  sd::GameObject* target;
  sd::Rigidbody* body;
  RandomPos* rp;
  explicit Wander(float speed) {
    target = s.Make("Target", nullptr, {0, 0, 0});
    body = target->AddComponent<sd::Rigidbody>();
    body->isKinematic = true;
    point = s.Make("Point", nullptr, {10, 0, 0});
    rp = point->AddComponent<RandomPos>();
    rp->targetBody = body;
    rp->speed = speed;
    rp->radius = 2;
  }
};

TEST(SmallObjectsTest, RandomPosClosesItsShareOfTheGapEachStep) {
  {
    Wander w(0.25f);
    auto* steps = w.point->AddComponent<StepCounter>();
    // Lets the components start, so the measuring begins with the motion already running.
    w.s.w.Frames(1);
    for (int i = 0; i < 4; ++i) {
      const float gapBefore = 10 - w.body->position().x;
      const int n0 = steps->steps;
      w.s.w.Frames(1);
      const int n = steps->steps - n0;
      // Each step leaves three quarters of the gap: 10 becomes 7.5, then 5.625. A frame with n
      // steps multiplies it by 0.75 to the power n.
      EXPECT_NEAR(10 - w.body->position().x, gapBefore * std::pow(0.75f, n), 0.01f) << "frame " << i;
    }
    EXPECT_EQ(w.point->transform().position(), Vec3(10, 0, 0)) << "the point waits until the body arrives";
  }
  {
    // Speed 1 closes the whole gap in one step, so the body arrives at once and the point must
    // pick a new place each time.
    Wander one(1.0f);
    auto* probe = one.point->AddComponent<PosProbe>();  // runs after RandomPos in each step
    one.s.w.Frames(6);
    // Makes sure the loop below has samples to compare.
    ASSERT_GE(probe->seen.size(), 6u);
    for (size_t i = 1; i < probe->seen.size(); ++i) {
      EXPECT_NE(probe->seen[i], probe->seen[i - 1]) << "with speed 1 the point jumps every step (" << i << ")";
      // The distance is taken from the point's first place. Measured from its latest place, the
      // jumps could add up and carry it away.
      EXPECT_LE(glm::length(probe->seen[i] - Vec3(10, 0, 0)), 2 + kEps) << "within radius of its start";
    }
  }
  {
    Wander stalled(0.0f);  // a speed of 0 would never arrive: it still creeps
    stalled.s.w.Seconds(0.5);
    EXPECT_GT(stalled.body->position().x, 0);
    stalled.rp->targetBody = nullptr;  // no body: the step is skipped
    stalled.s.w.Frames(2);
  }
}

TEST(SmallObjectsTest, StretchTestSwingsItsPointsInOppositePhase) {
  World s;
  sd::GameObject* o = s.Make("Stretch", nullptr, {0, 0, 10});
  sd::GameObject* a = s.Make("A", o);
  sd::GameObject* b = s.Make("B", o);
  sd::GameObject* ja = s.Make("JointA");
  sd::GameObject* jb = s.Make("JointB");
  auto* st = o->AddComponent<StretchTest>();
  st->Joint_A = ja;
  st->Joint_B = jb;
  st->range = 0.5f;
  st->offset = 2;
  st->speed = 3;
  s.w.Seconds(1.0);
  // The swing's clock starts with the first frame, so one frame time is taken off the world time.
  const float t = static_cast<float>(s.w.time() - s.w.engine().frameTime());  // since the first frame
  // Half of the offset goes to each side, so the points rest at 1 and -1. The same sine is added
  // to one and taken from the other, which keeps them mirror images.
  EXPECT_NEAR(a->transform().localPosition().z, 0.5f * std::sin(t * 3) + 1, 1e-3f);
  EXPECT_NEAR(b->transform().localPosition().z, -1 - 0.5f * std::sin(t * 3), 1e-3f);
  // The joints are not children of the swinging object, which stands at z 10, so they have to
  // follow the points in world space.
  EXPECT_NEAR(glm::distance(ja->transform().position(), a->transform().position()), 0, kEps);
  EXPECT_NEAR(glm::distance(jb->transform().position(), b->transform().position()), 0, kEps);

  // Fewer than two points: nothing moves.
  sd::GameObject* o2 = s.Make("Lone");
  s.Make("A", o2);
  o2->AddComponent<StretchTest>();
  s.w.Seconds(0.2);
  EXPECT_EQ(o2->GetChild(0)->transform().localPosition(), Vec3(0));
}

TEST(SmallObjectsTest, TestLineMakesItsLineAndHandsItTheEndsEveryFrame) {
  World s;
  sd::GameObject* proto = s.Make("LineTemplate");  // a live object serves as the template
  proto->AddComponent<sd::LineRenderer>();
  // Started on the template, because nothing in this test starts the copy by hand.
  proto->AddComponent<NetLine>()->started = true;
  sd::GameObject* a = s.Make("A", nullptr, {1, 2, 3});
  sd::GameObject* b = s.Make("B", nullptr, {4, 5, 6});
  sd::GameObject* c = s.Make("C", nullptr, {-4, 0, 9});
  sd::GameObject* o = s.Make("Tether", nullptr, {0, 1, 0});
  auto* tl = o->AddComponent<TestLine>();
  tl->obj1 = a;
  tl->obj2 = b;
  tl->line = proto;
  s.w.Frames(2);
  // Stops here if no line was made, as the checks below reach through lineSc.
  ASSERT_TRUE(tl->lineSc);
  EXPECT_EQ(tl->lineSc->gameObject().parent(), o);
  EXPECT_TRUE(tl->lineSc->gameObject().activeInHierarchy());
  auto* lr = tl->lineSc->GetComponent<sd::LineRenderer>();
  EXPECT_NEAR(glm::distance(lr->GetPosition(1), Vec3(4, 5, 6)), 0, kEps);
  tl->obj2 = c;  // an end changed while it runs
  s.w.Frames(2);
  EXPECT_NEAR(glm::distance(lr->GetPosition(1), Vec3(-4, 0, 9)), 0, kEps);
  EXPECT_NEAR(glm::distance(lr->GetPosition(0), Vec3(1, 2, 3)), 0, kEps);

  o->AddComponent<TestLine>();  // no template: says so and draws nothing
  s.w.Frames(1);
  EXPECT_EQ(s.Warnings(), 1);
}

// A main camera at the origin, a JointBreaker, and a maker for links to point at.
struct Chain {
  World s;
  // The collider gives the pointer something to hit and the renderer something to light. withJoint
  // decides whether there is anything to cut.
  sd::GameObject* link(const std::string& name, Vec3 at, bool withJoint) {
    sd::GameObject* o = s.Make(name, nullptr, at);
    o->SetActive(false);
    o->AddComponent<sd::SphereCollider>()->SetRadius(0.3f);
    o->AddComponent<sd::MeshRenderer>();
    o->AddComponent<sd::Rigidbody>();
    if (withJoint) o->AddComponent<sd::FixedJoint>();
    o->SetActive(true);
    return o;
  }
  sd::Color Emission(sd::GameObject* o) { return o->GetComponent<sd::MeshRenderer>()->material()->emissionColor; }
  JointBreaker* breaker;
  Chain() {
    sd::GameObject* cam = s.Make("Camera", nullptr, {0, 0, 0});
    cam->SetTag("MainCamera");
    cam->AddComponent<sd::Camera>();
    breaker = s.Make("Cutter")->AddComponent<JointBreaker>();
  }
};

TEST(SmallObjectsTest, JointBreakerLightsTheLinkUnderThePointerAndAPressCutsIt) {
  // At this screen point the pointer's ray runs straight ahead from the camera, through the link
  // at (0, 0, 5).
  const sd::Vec2 middle{540, 960};
  Chain c;
  sd::GameObject* near = c.link("Near", {0, 0, 5}, true);
  // Its centre is only 0.2 off the ray and its radius is 0.3, so the ray would meet it at about z
  // 11.8. Reach and the nearer link are what keep it dark.
  sd::GameObject* far = c.link("Far", {0, 0.2f, 12}, true);  // beyond the 10-unit reach
  sd::GameObject* bare = c.link("Bare", {0, 3, 5}, false);
  c.s.w.Move(middle);
  c.s.w.Frames(1);
  EXPECT_EQ(c.Emission(near), JointBreaker::kHighlight);
  EXPECT_TRUE(near->GetComponent<sd::MeshRenderer>()->material()->IsKeywordEnabled("_EMISSION"));
  EXPECT_EQ(c.breaker->joint.get(), near->GetComponent<sd::Joint>());

  // A link without a joint leaves the highlight where it was.
  const sd::Vec2 atBare = sd::Vec2(sd::Camera::main()->WorldToScreenPoint({0, 3, 5}));
  c.s.w.Move(atBare);
  c.s.w.Frames(1);
  EXPECT_EQ(c.Emission(near), JointBreaker::kHighlight);
  EXPECT_EQ(c.Emission(bare), sd::Color::Black());

  // Off the chain: the light goes out and a press cuts nothing.
  c.s.w.Move({100, 100});
  c.s.w.Frames(1);
  EXPECT_EQ(c.Emission(near), sd::Color::Black());
  // A full press and release away from the links, to show that a press needs a link under it.
  c.s.w.Down({100, 100});
  c.s.w.Frames(2);
  c.s.w.Up({100, 100});
  c.s.w.Frames(1);
  EXPECT_NE(near->GetComponent<sd::Joint>(), nullptr);

  // Back on the link it lights again; a press there breaks it.
  c.s.w.Down(middle);
  c.s.w.Frames(3);
  EXPECT_EQ(c.Emission(near), JointBreaker::kHighlight);
  EXPECT_EQ(near->GetComponent<sd::Joint>(), nullptr) << "the cut joint is gone";
  EXPECT_NE(far->GetComponent<sd::Joint>(), nullptr);
  EXPECT_EQ(c.Emission(far), sd::Color::Black());
}

TEST(SmallObjectsTest, FixedDeltaTimeGivesTwoHundredStepsASecondAndPutsTheStepBack) {
  World s;
  const float before = s.w.engine().fixedDeltaTime();
  ASSERT_NEAR(before, 0.02f, 1e-6f);
  auto* counter = s.Make("Counter")->AddComponent<StepCounter>();
  sd::GameObject* o = s.Make("Rate");
  o->AddComponent<FixedDeltaTime>();
  s.w.Frames(1);
  EXPECT_NEAR(s.w.engine().fixedDeltaTime(), 0.005f, 1e-7f);
  // Counted from after the change, so steps at the old rate stay out. One second at 0.005 s gives
  // 200 steps, with one either way for where the frames fall.
  const int from = counter->steps;
  s.w.Seconds(1.0);
  EXPECT_NEAR(counter->steps - from, 200, 1);
  s.w.scene().Destroy(o);
  s.w.Frames(1);
  EXPECT_FLOAT_EQ(s.w.engine().fixedDeltaTime(), before);

  // A rebuilt level's rate starts before the old copy goes: the newer one
  // rules until it goes too, then the first step comes back.
  sd::GameObject* oldCopy = s.Make("OldRate");
  oldCopy->AddComponent<FixedDeltaTime>()->fixedDeltaTimeValue = 0.005f;
  s.w.Frames(1);
  sd::GameObject* newCopy = s.Make("NewRate");
  newCopy->AddComponent<FixedDeltaTime>()->fixedDeltaTimeValue = 0.01f;
  s.w.Frames(1);
  // Removing the older copy must not touch the step while the newer one is alive.
  s.w.scene().Destroy(oldCopy);
  s.w.Frames(1);
  EXPECT_FLOAT_EQ(s.w.engine().fixedDeltaTime(), 0.01f);
  s.w.scene().Destroy(newCopy);
  s.w.Frames(1);
  EXPECT_FLOAT_EQ(s.w.engine().fixedDeltaTime(), before);

  sd::GameObject* bad = s.Make("BadRate");
  // A step of 0 is refused with one warning. Destroying the refused component must not alter the
  // step either.
  bad->AddComponent<FixedDeltaTime>()->fixedDeltaTimeValue = 0;
  s.w.Frames(1);
  EXPECT_FLOAT_EQ(s.w.engine().fixedDeltaTime(), before);
  EXPECT_EQ(s.Warnings(), 1);
  s.w.scene().Destroy(bad);
  s.w.Frames(1);
  EXPECT_FLOAT_EQ(s.w.engine().fixedDeltaTime(), before);
}

TEST(SmallObjectsTest, WinchBackSpinsTheRunnersFourWheelsBackward) {
  RunnerWorld rw;
  CarPlayer& cp = rw.runner();
  sd::GameObject* wheels = rw.w.scene().CreateObject("Wheels", &cp.gameObject());
  auto* wc = wheels->AddComponent<WheelsController>();
  Rotate* spins[4];
  for (int i = 0; i < 4; ++i) spins[i] = rw.w.scene().CreateObject("Wheel", wheels)->AddComponent<Rotate>();
  // Only three wheels are linked. The fourth still exists, so the test can check that its rotation
  // stays 0.
  wc->wheelLF = spins[0], wc->wheelRF = spins[1], wc->wheelLR = spins[2];  // wheelRR missing: skipped
  cp.wheelsCont = wc;
  cp.WinchBack();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(spins[i]->rotation, Vec3(-45, 0, 0)) << "wheel " << i;
  EXPECT_EQ(spins[3]->rotation, Vec3(0));
  rw.Step(30);  // one second: -45 degrees about x
  // Euler angles are read in the range 0 to 360, so a turn of -45 shows up as 315.
  EXPECT_NEAR(spins[0]->transform().localEulerAngles().x, 360 - 45, 0.5f);
}

}  // namespace
}  // namespace game::test
