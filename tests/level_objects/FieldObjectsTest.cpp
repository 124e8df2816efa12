// Further level objects: the hoop net's rings, springs and lines; the dancer
// field's creation, placement, dancing and removal.

#include <gtest/gtest.h>

#include <cmath>

#include "level_objects/EnemyGen.h"
#include "level_objects/Net.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/scene/Scene.h"
#include "support/TestWorld.h"
#include "tools/NetLine.h"

namespace game::test {
namespace {

class FieldWorld {
 public:
  FieldWorld() : w(sd::test::Fixture("level_objects/fixtures/field")) { w.LoadScene("scene.json"); }
  sd::test::TestWorld w;
  Net& net(const char* name) { return *w.scene().Find(name)->GetComponent<Net>(); }
  sd::GameObject& level() { return *w.scene().Find("Level"); }
  std::vector<Enemy*> Dancers() { return level().GetComponentsInChildren<Enemy>(); }
  int Warnings() const { return static_cast<int>(w.trace.Of("log", "level", "warning").size()); }
};

// ------------------------------------------------------------------ net

TEST(NetTest, SixRingsOfTwelveTiedByTwoSpringsAPointWithALineEach) {
  FieldWorld fw;
  Net& net = fw.net("Hoop");
  net.Build();  // before any physics step moves the points
  ASSERT_EQ(net.midDots.size(), 6u);
  ASSERT_EQ(net.topDots.size(), 12u);
  const float radius[] = {0.55f, 0.30f, 0.10f, 0.10f, 0.10f, 0.10f};
  int points = 0;
  for (int ring = 0; ring < 6; ++ring) {
    ASSERT_EQ(net.midDots[ring].size(), 12u);
    for (int i = 0; i < 12; ++i) {
      sd::GameObject& dot = *net.midDots[ring][i];
      EXPECT_EQ(dot.parent(), &net.gameObject());
      ++points;
      // Ring 0 starts at angle 0; the lower rings are half a step (15 degrees) round.
      const float a = 2 * sd::kPi * (ring == 0 ? i : 0.5f + i) / 12;
      const sd::Vec3 p = dot.transform().localPosition();
      EXPECT_NEAR(p.x, radius[ring] * std::cos(a), 1e-4) << ring << "/" << i;
      EXPECT_NEAR(p.z, radius[ring] * std::sin(a), 1e-4) << ring << "/" << i;
      EXPECT_NEAR(p.y, -0.5f * ring, 1e-5) << ring << "/" << i;
      const std::vector<sd::SpringJoint*> springs = dot.GetComponents<sd::SpringJoint>();
      if (ring == 5) {
        EXPECT_TRUE(springs.empty());  // the lowest ring hangs from ring 4's springs
        continue;
      }
      ASSERT_EQ(springs.size(), 2u);
      // Diagonal to the next point of the ring below (11 wraps to 0), then straight down.
      EXPECT_EQ(&springs[0]->connectedBody->gameObject(), net.midDots[ring + 1][(i + 1) % 12].get());
      EXPECT_EQ(&springs[1]->connectedBody->gameObject(), net.midDots[ring + 1][i].get());
      for (sd::SpringJoint* s : springs) {
        EXPECT_EQ(s->spring, 10);
        EXPECT_FALSE(s->autoConfigureConnectedAnchor);
        EXPECT_EQ(s->anchor, sd::Vec3(0));
        EXPECT_EQ(s->connectedAnchor, sd::Vec3(0));
      }
    }
  }
  EXPECT_EQ(points, 72);
  const std::vector<NetLine*> lines = net.gameObject().GetComponentsInChildren<NetLine>();
  ASSERT_EQ(lines.size(), 120u);
  EXPECT_EQ(net.gameObject().GetComponentsInChildren<sd::SpringJoint>().size(), 120u);
  const sd::Material* shared = lines[0]->lineRenderer->sharedMaterial().get();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->shader().name, "Mobile/Particles/Additive");
  for (size_t i = 0; i < lines.size(); ++i) {
    const NetLine& l = *lines[i];
    EXPECT_EQ(l.lineRenderer->sharedMaterial().get(), shared);  // one material for the whole net
    EXPECT_EQ(l.lineRenderer->startColor, sd::Color::White());
    EXPECT_EQ(l.lineRenderer->endColor, sd::Color::White());
    // Lines in link order: from point a of ring n to b = a + 1 of ring n + 1, then to a.
    const int n = static_cast<int>(i) / 24, a = (static_cast<int>(i) % 24) / 2;
    EXPECT_EQ(l.go1.get(), net.midDots[n][a].get());
    EXPECT_EQ(l.go2.get(), net.midDots[n + 1][i % 2 == 0 ? (a + 1) % 12 : a].get());
  }
  // The line template starts its lines: they follow their points.
  fw.w.Frames(2);
  EXPECT_EQ(lines[0]->lineRenderer->GetPosition(1), lines[0]->go2->transform().position());
  net.Build();  // once only
  EXPECT_EQ(net.gameObject().GetComponentsInChildren<NetLine>().size(), 120u);
  EXPECT_EQ(fw.Warnings(), 1);  // the bad hoop's, below
}

TEST(NetTest, PointsWithoutABodyGetNoSprings) {
  FieldWorld fw;
  fw.w.Frames(1);
  Net& bad = fw.net("BadHoop");
  EXPECT_TRUE(bad.gameObject().GetComponentsInChildren<sd::SpringJoint>().empty());
  EXPECT_EQ(bad.gameObject().GetComponentsInChildren<NetLine>().size(), 120u);
  EXPECT_EQ(bad.gameObject().GetComponentsInChildren<NetLine>()[0]->lineRenderer->startColor, (sd::Color{1, 0, 0, 1}));
  EXPECT_TRUE(fw.w.Logged("Net BadHoop: 120 springs skipped: their lower points have no Rigidbody"));
  EXPECT_EQ(fw.Warnings(), 1);
}

// ------------------------------------------------------------------ dancer field

TEST(DancerFieldTest, ThreeSecondsInOneFrameMakesEveryRowInRange) {
  FieldWorld fw;
  int64_t frames = 0;
  while (fw.Dancers().empty() && frames < 200) {
    fw.w.Frames(1);
    ++frames;
  }
  // Start runs on the first frame; three seconds later, on the 91st.
  EXPECT_EQ(frames, 91);
  const std::vector<Enemy*> dancers = fw.Dancers();
  ASSERT_EQ(dancers.size(), 5600u);
  const sd::Vec3 top = fw.w.scene().Find("Level/Top")->transform().position();
  for (int row = 0; row < 140; ++row) {
    for (int i = 0; i < 40; ++i) {
      const Enemy& e = *dancers[row * 40 + i];
      EXPECT_EQ(e.gameObject().parent(), &fw.level());  // the generator's grandparent
      const sd::Vec3 p = e.transform().position();
      ASSERT_FLOAT_EQ(p.z, top.z - 30.0f * row);
      ASSERT_FLOAT_EQ(p.y, top.y);
      if (i == 0) {
        ASSERT_GE(p.x, top.x - 150 - 1e-3);
        ASSERT_LE(p.x, top.x - 100 + 1e-3);
      } else {
        const float dx = p.x - dancers[row * 40 + i - 1]->transform().position().x;
        ASSERT_GE(dx, 20 - 1e-3);
        ASSERT_LE(dx, 80 + 1e-3);
      }
    }
  }
  fw.w.Frames(1);
  float lo = 10, hi = 0;
  for (Enemy* e : dancers) {
    ASSERT_TRUE(e->charAnimator->IsInState("HipHopSway"));
    const float s = e->charAnimator->GetFloat("DanceSpeed");
    lo = std::min(lo, s), hi = std::max(hi, s);
  }
  EXPECT_GE(lo, 0.4f);
  EXPECT_LE(hi, 2.0f);
  EXPECT_GT(hi - lo, 1.0f);  // each its own speed
}

TEST(DancerFieldTest, OnlyABoxTriggerRemovesAFigureAndTwoAtOnceRemoveItOnce) {
  FieldWorld fw;
  fw.w.Seconds(3.1);
  std::vector<Enemy*> dancers = fw.Dancers();
  ASSERT_EQ(dancers.size(), 5600u);
  const sd::Vec3 a = dancers[0]->transform().position(), b = dancers[41]->transform().position();
  auto sweeper = [&](const char* tag, sd::Vec3 at) {
    sd::GameObject* o = fw.w.scene().CreateObject("Sweeper");
    o->SetTag(tag);
    o->transform().SetPosition(at + sd::Vec3(0, 1, 0));
    auto* rb = o->AddComponent<sd::Rigidbody>();
    rb->isKinematic = true;
    o->AddComponent<sd::BoxCollider>()->SetSize({2, 2, 2});
    return o;
  };
  const sd::Ref<Enemy> first = dancers[0], second = dancers[41];
  sweeper("Untagged", a);
  sweeper("BoxTrigger", b);
  sweeper("BoxTrigger", b);
  fw.w.Frames(2);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(fw.Dancers().size(), 5599u);
  EXPECT_EQ(fw.Warnings(), 1);  // only the bad hoop's

  // A rebuild of the level takes the field with it.
  fw.w.scene().Destroy(&fw.level());
  fw.w.Frames(1);
  EXPECT_FALSE(first);
}

TEST(DancerFieldTest, AGeneratorRemovedBeforeThreeSecondsMakesNone) {
  FieldWorld fw;
  fw.w.Seconds(2.9);
  fw.w.scene().Destroy(fw.w.scene().Find("Level/Props"));
  fw.w.Seconds(1);
  EXPECT_TRUE(fw.Dancers().empty());
}

}  // namespace
}  // namespace game::test
