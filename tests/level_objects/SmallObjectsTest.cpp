// The small level objects: roll strips, resettable objects, trolley blocks,
// wave lines and their end zone, the bucket, scissors, turning wheels and the
// winch, the wandering target, the chain cutter and the physics rate, in the
// puzzle fixture's scene.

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
#include "platform/Engine.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/assets/Instantiate.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/tween/Tween.h"
#include "runner/RunnerWorld.h"
#include "tools/NetLine.h"

namespace game::test {
namespace {

const char* kFixture = "level_objects/fixtures/puzzle";

sd::GameObject* Obj(RunnerWorld& rw, const std::string& name, sd::Vec3 at = {0, 500, 0}) {
  sd::GameObject* o = rw.w.scene().CreateObject(name);
  o->transform().SetPosition(at);
  return o;
}

sd::GameObject* FromObjects(const std::string& child) {
  return sd::AssetDatabase::Current().LoadTemplate("objects.json")->Find(child);
}

TEST(SmallObjects, ASectionLays20RollsThreeToFiveApartNearItsLeftX) {
  RunnerWorld rw(kFixture);
  sd::GameObject* o = Obj(rw, "Section", {0, 0, 0});
  auto* s = o->AddComponent<Section>();
  s->rollPre = FromObjects("Roll");
  s->Awake();  // made in code: filled in after it is added
  rw.Step();
  ASSERT_EQ(o->childCount(), 20);
  float lastZ = -1e9f;
  for (int i = 0; i < 20; ++i) {
    const sd::Vec3 p = o->GetChild(i)->transform().position();
    EXPECT_NEAR(p.x, -4, 0.3f + 1e-5f) << i;
    EXPECT_FLOAT_EQ(p.y, -0.4f);
    if (i == 0)
      EXPECT_FLOAT_EQ(p.z, 0.3f);
    else {
      EXPECT_GE(p.z - lastZ, 3 - 1e-4f) << i;
      EXPECT_LE(p.z - lastZ, 5 + 1e-4f) << i;
    }
    lastZ = p.z;
  }
}

TEST(SmallObjects, ResettableObjectsAndTrolleyBlocksGoBackToTheirStart) {
  RunnerWorld rw(kFixture);
  sd::GameObject* o = Obj(rw, "Crate", {1, 50, 2});
  o->transform().SetEulerAngles({0, 30, 0});
  o->AddComponent<sd::BoxCollider>();
  auto* rb = o->AddComponent<sd::Rigidbody>();
  auto* set = o->AddComponent<Set>();
  set->Awake();
  rw.w.Seconds(0.5);  // it falls and turns
  rb->SetAngularVelocity({0, 3, 0});
  rw.Step();
  EXPECT_LT(o->transform().position().y, 49);
  rb->isKinematic = true;
  set->ResetSet();
  EXPECT_EQ(o->transform().position(), (sd::Vec3{1, 50, 2}));
  EXPECT_NEAR(o->transform().eulerAngles().y, 30, 1e-3);
  EXPECT_FALSE(rb->isKinematic);
  rw.Step();
  EXPECT_NEAR(rb->velocity().y, -9.81f / 30, 0.2f) << "falls afresh from rest";

  sd::GameObject* t = Obj(rw, "Trolley");
  auto* mr = t->AddComponent<sd::MeshRenderer>();
  t->transform().SetLocalPosition({3, 4, 5});
  auto* tb = t->AddComponent<TrolleyBlock>();
  tb->Awake();
  EXPECT_FALSE(mr->enabled());
  tb->ChangeColor(2);
  EXPECT_EQ(tb->trolleyBlockId, 2);
  EXPECT_TRUE(mr->enabled());
  EXPECT_EQ(mr->sharedMaterial()->name, "Block1") << "colour numbers start at 1";
  t->transform().SetLocalPosition({0, 0, 0});
  tb->Reset();
  EXPECT_EQ(t->transform().localPosition(), (sd::Vec3{3, 4, 5}));
  EXPECT_FALSE(mr->enabled());
  tb->ChangeColor(0);  // no colour 0: nothing shows
  tb->ChangeColor(9);
  EXPECT_FALSE(mr->enabled());
}

TEST(SmallObjects, WaveLinesDriftUntilFoundAndTheEndZoneRemovesThemOnce) {
  RunnerWorld rw(kFixture);
  sd::GameObject* proto = FromObjects("Wave");
  sd::GameObject* holder = Obj(rw, "Waves", {0, 300, 0});
  sd::GameObject* wave = sd::Instantiate(*proto, holder);
  WaveNode& node = *wave->GetComponent<WaveNode>();
  node.Setup(2.5f, sd::Color{1, 0, 0, 1});
  EXPECT_EQ(node.spot1->transform().localPosition(), (sd::Vec3{0, 2.5f, 0}));
  EXPECT_TRUE(node.moving);
  rw.Step(10);
  EXPECT_NEAR(wave->transform().localPosition().z, 0.05f, 1e-5);
  node.FoundSeq();
  rw.Step(10);
  EXPECT_NEAR(wave->transform().localPosition().z, 0.05f, 1e-5);
  node.Restart();
  EXPECT_EQ(node.spot1->transform().localPosition(), (sd::Vec3{0, 0.01f, 0}));
  rw.Step();
  EXPECT_NEAR(wave->transform().localPosition().z, 0.055f, 1e-5);

  // Both spots reach the end zone in the same step: the node goes once.
  sd::GameObject* end = Obj(rw, "End", wave->transform().position());
  auto* box = end->AddComponent<sd::BoxCollider>();
  box->isTrigger = true;
  box->size = {10, 10, 10};
  end->AddComponent<EndTrigger>();
  rw.Step(2);
  EXPECT_EQ(holder->childCount(), 0);
  EXPECT_EQ(rw.w.trace.Of("log", "level", "error").size(), 0u);
}

TEST(SmallObjects, TheBucketTipsInSixTenthsAndItsFreeModeLetsItGo) {
  RunnerWorld rw(kFixture);
  sd::GameObject* o = Obj(rw, "Bucket");
  auto* rb = o->AddComponent<sd::Rigidbody>();
  rb->constraints = sd::kFreezeAll;
  auto* b = o->AddComponent<StartBucketController>();
  b->Awake();
  b->tipRotate = {0, 0, 90};
  const size_t warned = rw.w.trace.Of("log", "level", "warning").size();
  b->TipBucket();
  rw.w.Seconds(0.7);
  EXPECT_NEAR(o->transform().localEulerAngles().z, 90, 1e-2);
  EXPECT_EQ(rw.w.trace.Of("log", "level", "warning").size(), warned) << "nobody answers UnloadSlice, quietly";
  EXPECT_TRUE(rw.w.trace.Of("log", "level", "error").empty());
  b->FreeBucket();
  EXPECT_EQ(rb->constraints, sd::kFreezeNone);
  rb->constraints = sd::kFreezeAll;
  b->freeMode = false;
  b->FreeBucket();
  EXPECT_EQ(rb->constraints, sd::kFreezeAll);
}

TEST(SmallObjects, ScissorsPulseEveryFourSecondsWithTheTopOnTheLastBlade) {
  RunnerWorld rw(kFixture);
  sd::GameObject* o = Obj(rw, "Scissors", {0, 0, 0});
  sd::GameObject* blade = Obj(rw, "LastBlade", {0, 0, 0});
  blade->SetParent(o, false);
  blade->transform().SetLocalPosition({0, 10, 0});
  sd::GameObject* top = Obj(rw, "Top", {3, 0, 7});
  auto* s = o->AddComponent<Scizzor>();
  s->lastScizzor = blade;
  s->top = top;
  rw.Step();
  const double t0 = rw.w.time();
  rw.w.Seconds(2 - (rw.w.time() - t0) - 1e-9);
  EXPECT_NEAR(o->transform().localScale().y, 0.2f, 0.05f) << "2 s out";
  EXPECT_NEAR(top->transform().position().y, blade->transform().position().y, 1e-4);
  EXPECT_FLOAT_EQ(top->transform().position().x, 3);
  EXPECT_FLOAT_EQ(top->transform().position().z, 7);
  rw.w.Seconds(2);
  EXPECT_NEAR(o->transform().localScale().y, 1, 0.05f) << "and 2 s back";
  EXPECT_NEAR(top->transform().position().y, 10, 0.5f);
}

TEST(SmallObjects, TheWinchSpinsTheRunnersWheelsBackward) {
  RunnerWorld rw(kFixture);
  CarPlayer& cp = rw.runner();
  sd::GameObject* holder = Obj(rw, "Wheels");
  auto* wc = holder->AddComponent<WheelsController>();
  Rotate* wheels[4];
  for (int i = 0; i < 4; ++i) {
    sd::GameObject* w = Obj(rw, "Wheel" + std::to_string(i));
    wheels[i] = w->AddComponent<Rotate>();
  }
  wc->wheelLF = wheels[0];
  wc->wheelRF = wheels[1];
  wc->wheelLR = wheels[2];
  wc->wheelRR = wheels[3];
  cp.wheelsCont = wc;
  cp.WinchBack();
  for (Rotate* r : wheels) EXPECT_EQ(r->rotation, (sd::Vec3{-45, 0, 0}));
  const sd::Quat q0 = wheels[0]->transform().rotation();
  rw.w.Seconds(1);
  EXPECT_NEAR(glm::degrees(glm::angle(wheels[0]->transform().rotation() * glm::inverse(q0))), 45, 0.5);
  CarPlayer& other = rw.second();
  other.WinchBack();  // no wheels: nothing to spin
}

TEST(SmallObjects, AWanderingTargetClosesItsSpeedOfTheGapEachStep) {
  RunnerWorld rw(kFixture);
  sd::GameObject* body = Obj(rw, "Body", {0, 400, 0});
  auto* rb = body->AddComponent<sd::Rigidbody>();
  rb->isKinematic = true;
  sd::GameObject* o = Obj(rw, "Target", {10, 400, 0});
  auto* rp = o->AddComponent<RandomPos>();
  rp->targetBody = rb;
  rp->speed = 0.25f;
  rp->radius = 3;
  rw.Step();  // before its first frame it takes its start
  const float fixed = sd::Time::fixedDeltaTime();
  const sd::Vec3 before = rb->position();
  rw.Step();
  const int steps = static_cast<int>(std::lround((1.0 / 30) / fixed));
  const float expect = 10 - (10 - before.x) * std::pow(0.75f, static_cast<float>(steps));
  EXPECT_NEAR(rb->position().x, expect, 0.2f);
  // Once it gets there the point jumps somewhere within its radius of the start.
  rp->speed = 1;
  rw.Step(3);
  EXPECT_LE(glm::distance(o->transform().position(), rp->initPos), 3 + 1e-4f);
  EXPECT_GT(glm::distance(o->transform().position(), sd::Vec3{10, 400, 0}), 0);
}

TEST(SmallObjects, TheChainCutterLightsTheLinkUnderThePointerAndAPressBreaksIt) {
  RunnerWorld rw(kFixture);
  sd::Camera* cam = sd::Camera::main();
  ASSERT_TRUE(cam);
  cam->transform().SetPosition({0, 100, 0});
  cam->transform().SetEulerAngles({90, 0, 0});  // straight down
  const auto link = [&](const std::string& name, float y, bool withJoint) {
    sd::GameObject* l = Obj(rw, name, {0, y, 0});
    l->AddComponent<sd::BoxCollider>()->size = {1, 1, 1};
    l->AddComponent<sd::MeshRenderer>();
    l->AddComponent<sd::Rigidbody>()->isKinematic = true;
    if (withJoint) l->AddComponent<sd::FixedJoint>();
    return l;
  };
  sd::GameObject* far = link("FarLink", 80, true);  // 20 down: out of reach
  sd::GameObject* breaker = Obj(rw, "Breaker");
  breaker->AddComponent<JointBreaker>();
  const auto pin = [&] {  // the follow camera moves it; hold it over the chain
    cam->transform().SetPosition({0, 100, 0});
    cam->transform().SetEulerAngles({90, 0, 0});
  };
  rw.w.Move({540, 960});
  pin();
  rw.Step();
  pin();
  rw.Step();
  auto* farMr = far->GetComponent<sd::MeshRenderer>();
  EXPECT_FALSE(farMr->material()->IsKeywordEnabled("_EMISSION")) << "beyond 10 units";

  sd::GameObject* near = link("NearLink", 94, true);
  pin();
  rw.Step();
  pin();
  rw.Step();
  auto* nearMr = near->GetComponent<sd::MeshRenderer>();
  EXPECT_TRUE(nearMr->material()->IsKeywordEnabled("_EMISSION"));
  EXPECT_EQ(nearMr->material()->GetColor("_EmissionColor"), (sd::Color{1, 0.92f, 0.016f, 1}));
  // A link without a joint in front of it leaves the highlight as it was.
  sd::GameObject* bare = link("Bare", 96, false);
  pin();
  rw.Step();
  EXPECT_EQ(nearMr->material()->GetColor("_EmissionColor"), (sd::Color{1, 0.92f, 0.016f, 1}));
  EXPECT_FALSE(bare->GetComponent<sd::MeshRenderer>()->material()->IsKeywordEnabled("_EMISSION"));
  rw.w.scene().Destroy(bare);
  pin();
  rw.Step();

  auto* joint = near->GetComponent<sd::FixedJoint>();
  rw.w.Down({540, 960});
  pin();
  rw.Step();
  EXPECT_EQ(joint->breakForce, 0) << "a press breaks the link on the next step";
  rw.w.Up({540, 960});
  rw.Step(2);

  // Off the chain: the light goes out.
  rw.w.Move({60, 60});
  pin();
  rw.Step();
  EXPECT_EQ(nearMr->material()->GetColor("_EmissionColor"), (sd::Color{0, 0, 0, 1}));
}

TEST(SmallObjects, ThePhysicsRateGives200StepsASecondAndIsRestoredWhenItGoes) {
  RunnerWorld rw(kFixture);
  const float before = sd::Time::fixedDeltaTime();
  ASSERT_NEAR(before, 0.02f, 1e-6);
  sd::GameObject* o = Obj(rw, "Rate");
  o->AddComponent<FixedDeltaTime>();
  rw.Step();
  EXPECT_NEAR(sd::Time::fixedDeltaTime(), 0.005f, 1e-7);
  EXPECT_NEAR(1 / sd::Time::fixedDeltaTime(), 200, 1e-3);
  rw.w.Seconds(1);
  rw.w.scene().Destroy(o);
  rw.Step();
  EXPECT_NEAR(sd::Time::fixedDeltaTime(), before, 1e-7) << "the level's step outlives nothing";
  sd::GameObject* bad = Obj(rw, "BadRate");
  bad->AddComponent<FixedDeltaTime>()->fixedDeltaTimeValue = 0;
  rw.Step();
  EXPECT_NEAR(sd::Time::fixedDeltaTime(), before, 1e-7);
}

TEST(SmallObjects, ATestLineTiesItsTwoEndsAndFollowsChangedOnes) {
  RunnerWorld rw(kFixture);
  sd::GameObject* a = Obj(rw, "A", {0, 0, 0});
  sd::GameObject* b = Obj(rw, "B", {0, 5, 0});
  sd::GameObject* c = Obj(rw, "C", {9, 0, 0});
  sd::GameObject* o = Obj(rw, "Tie", {2, 3, 4});
  auto* tl = o->AddComponent<TestLine>();
  tl->obj1 = a;
  tl->obj2 = b;
  tl->line = sd::AssetDatabase::Current().LoadTemplate("testline.json");
  rw.Step();
  ASSERT_TRUE(tl->lineSc);
  EXPECT_EQ(tl->lineSc->gameObject().parent(), o);
  EXPECT_EQ(tl->lineSc->transform().position(), (sd::Vec3{2, 3, 4}));
  EXPECT_EQ(tl->lineSc->go1.get(), a);
  EXPECT_EQ(tl->lineSc->go2.get(), b);
  tl->obj2 = c;
  rw.Step();
  EXPECT_EQ(tl->lineSc->go2.get(), c);
}

TEST(SmallObjects, MissingReferencesSkipTheirStep) {
  RunnerWorld rw(kFixture);
  Obj(rw, "Scissors")->AddComponent<Scizzor>();
  Obj(rw, "Target")->AddComponent<RandomPos>();
  Obj(rw, "Stretch")->AddComponent<StretchTest>();  // no children, no joints
  Obj(rw, "Wheels")->AddComponent<WheelsController>()->SetWheelsAngle(-45);
  Obj(rw, "Spot")->AddComponent<SpotController>()->Kill();  // no wave node above it
  Obj(rw, "Rolls")->AddComponent<Section>();
  Obj(rw, "Tie")->AddComponent<TestLine>();
  rw.w.Seconds(0.5);
  EXPECT_TRUE(rw.w.trace.Of("log", "level", "error").empty());
}

}  // namespace
}  // namespace game::test
