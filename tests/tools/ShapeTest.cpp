// Shape capture on a runner: the start point's order, the captured pattern,
// new and unloaded shapes, the percentage step, the hatch and the boulder.

#include <gtest/gtest.h>

#include "core/KeyArea.h"
#include "level_objects/Boulder.h"
#include "platform/anim/Animator.h"
#include "platform/path/PathFollower.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Image.h"
#include "tools/LasersController.h"
#include "tools/NetLine.h"
#include "tools/PenWorld.h"
#include "tools/ShapeTrigger.h"

namespace game::test {
namespace {

// Plays shape capture on a pen runner and checks the shape trigger, the cell grid, the manager's
// counters and the trace. A start point shows the current start shape; the grid cells it covers
// are copied into the trigger's pattern and set the target size. Boulders then count touched
// cells, and ShowPercent turns touched against target into the level's progress. Start must come
// first in the capture tests, since the shape number has to be set before the runner starts. A
// frame is 1/30 s here too.
class ShapeTest : public ::testing::Test {
 protected:
  PenWorld pw;
  CarPlayer& cp() { return pw.runner(); }
  ShapeTrigger& st() { return *cp().shapeTrigger; }
  PercentGridController& grid() { return *cp().pgc; }
  void Start(int shapeNum) {
    pw.manager().currentShapeNum = shapeNum;
    cp().StartPlayer();
    pw.Step();
  }
  // Tells the capture's state from the grid: 16 while nothing is captured, 8 while the test shape
  // covers half of the cells.
  int EnabledGridCells() {
    int n = 0;
    for (const auto& c : grid().percentCells) n += c->bc->enabled() ? 1 : 0;
    return n;
  }
};

TEST_F(ShapeTest, TheGridAndItsCellsAreFoundAndHidden) {
  ASSERT_EQ(grid().percentCells.size(), 16u);
  EXPECT_FALSE(grid().percentCells[0]->meshRenderer->enabled());
  EXPECT_EQ(st().startShapes.size(), 2u);  // startCont's children from index 2
  EXPECT_EQ(st().startShapes[0]->name(), "Shape0");
}

TEST_F(ShapeTest, AStartPointCapturesTheCellsTheStartShapeCovers) {
  Start(0);
  Manager& m = pw.manager();
  // These five values are set to the opposite of what the start point should leave, so that each
  // reset shows.
  m.colliderCounter = 4;
  m.firstCollide = false;
  m.boulderShapeSize = 2;
  m.allowShot = false;
  pw.levelManager().dragImage->raycastTarget = false;
  cp().EnterStartTrigger();
  // At once, in order: the capture is on, the beams are on, the runner slows,
  // the counters are reset and input is open.
  EXPECT_TRUE(st().capturingStart);
  EXPECT_TRUE(st().startCont->activeSelf());
  EXPECT_TRUE(st().startShapes[0]->activeSelf());
  EXPECT_FALSE(st().startShapes[1]->activeSelf());
  EXPECT_TRUE(grid().capturingStart);
  EXPECT_EQ(grid().startAm, 0);
  EXPECT_TRUE(cp().lasersController->netLineL->started);
  EXPECT_TRUE(cp().lasersController->netLineR->started);
  EXPECT_FLOAT_EQ(cp().charAnimator->GetFloat("RunSpeed"), 0.4f);
  // Slowed for the start point; the running speed in this scene is 70.
  EXPECT_EQ(cp().sp->followSpeed, 40);
  EXPECT_EQ(m.colliderCounter, 0);
  EXPECT_TRUE(m.firstCollide);
  EXPECT_EQ(m.boulderShapeSize, 0);
  EXPECT_TRUE(m.allowShot);
  EXPECT_TRUE(pw.levelManager().dragImage->raycastTarget);
  EXPECT_TRUE(pw.w.Logged("ShapeTrigger - CaptureStart 0"));
  EXPECT_TRUE(pw.w.Logged("Manager.instance.currentShapeNum 0"));
  EXPECT_TRUE(pw.w.Logged("startShapes.Count 2"));

  // The shape's two boxes cover the grid's two left columns: 8 cells, each once.
  pw.Step(2);
  EXPECT_EQ(m.targetShapeSize, 8);
  EXPECT_EQ(m.totalPlayerColliders, 8);
  ASSERT_EQ(st().triggerCells.size(), 8u);
  EXPECT_EQ(EnabledGridCells(), 8);
  for (const auto& c : st().triggerCells) {
    EXPECT_EQ(c->gameObject().parent(), st().triggerCont.get());
    EXPECT_TRUE(c->bc->enabled());
    // A copied cell must lie on a grid cell that was switched off, so the pattern matches the
    // cells covered and not merely their number.
    bool onACell = false;
    for (const auto& g : grid().percentCells)
      onACell |= !g->bc->enabled() && glm::length(g->transform().position() - c->transform().position()) < 1e-4f;
    EXPECT_TRUE(onACell);
  }
  // 0.4 s after the start point the capture ends and every grid cell is on again.
  pw.Step(9);
  EXPECT_TRUE(st().capturingStart);
  pw.Step(2);
  EXPECT_FALSE(st().capturingStart);
  EXPECT_FALSE(st().startCont->activeSelf());
  EXPECT_EQ(EnabledGridCells(), 16);
  EXPECT_EQ(st().triggerCells.size(), 8u);

  // A second start point removes the first pattern and captures afresh.
  std::vector<sd::Ref<PercentCell>> first = st().triggerCells;
  cp().EnterStartTrigger();
  EXPECT_TRUE(st().triggerCells.empty());
  pw.Step(2);
  for (const auto& c : first) EXPECT_FALSE(c);
  EXPECT_EQ(st().triggerCells.size(), 8u);
  EXPECT_EQ(m.targetShapeSize, 8);
  // Still 8 and not 16: the old pattern's objects are gone from the container too.
  EXPECT_EQ(st().triggerCont->childCount(), 8);
}

// With two start shapes the usable numbers are 0 and 1. The others must neither capture nor stop
// the runner for a new shape, and those besides -1 also leave a log line saying that they count as
// -1.
TEST(ShapeTablesTest, WithoutAStartShapeNothingIsCapturedAndNoShapeIsTaken) {
  for (int n : {-1, 2, -3}) {  // -1: none; 2 and -3 name no start shape
    PenWorld w;
    w.manager().currentShapeNum = n;
    CarPlayer& r = w.runner();
    r.StartPlayer();
    w.Step();
    r.EnterStartTrigger();
    w.Step(3);
    EXPECT_EQ(w.manager().targetShapeSize, 0) << n;
    for (const auto& s : r.shapeTrigger->startShapes) EXPECT_FALSE(s->activeSelf()) << n;
    sd::GameObject* shape = w.levelManager().levelObject->Find("NewShape");
    r.EnterNewShapeTrigger(shape);
    EXPECT_NE(r.sp->followSpeed, 0) << n;  // not stopped
    w.Step(3);
    EXPECT_NE(r.visualShapeHolder->visualShape.get(), shape) << n;
    EXPECT_EQ(w.Count("sound", "name", "PickupShape"), 0) << n;
    EXPECT_TRUE(w.w.Logged("Level Manager - EnterNewShapeTrigger ---- ")) << n;
    EXPECT_EQ(
        w.w.Logged("Manager.instance.currentShapeNum " + std::to_string(n) + " names no start shape; counted as -1"),
        n != -1)
        << n;
  }
}

// Once the runner has finished, a start point must not open input again, though the shape trigger
// still starts its capture.
TEST_F(ShapeTest, AStartPointAfterTheEndLeavesInputClosed) {
  Start(0);
  cp().hasFinished = true;
  pw.manager().allowShot = false;
  cp().EnterStartTrigger();
  EXPECT_FALSE(pw.manager().allowShot);
  EXPECT_FALSE(pw.w.Logged("Level Manager - EnterStartTrigger ---- "));
  EXPECT_TRUE(st().capturingStart);  // the capture itself still runs
}

// The new shape passes through stages that depend on each other: the runner stops, the shape is
// loaded a frame later and the runner goes on, it rises by 3, then moves under the holder and
// slides to visPos.
TEST_F(ShapeTest, ANewShapeRisesAndSettlesIntoTheSlot) {
  Start(0);
  VisualShapeHolder& holder = *cp().visualShapeHolder;
  EXPECT_EQ(holder.visualShape->name(), "Held");
  EXPECT_EQ(holder.visPos, sd::Vec3(0, 0.5f, 0));
  sd::GameObject* shape = pw.levelManager().levelObject->Find("NewShape");
  const float y0 = shape->transform().localPosition().y;
  cp().EnterNewShapeTrigger(shape);
  EXPECT_EQ(pw.Count("sound", "name", "PickupShape"), 1);
  EXPECT_EQ(cp().sp->followSpeed, 0);
  EXPECT_TRUE(pw.w.Logged("CarPlayer EnterNewShapeTrigger"));
  pw.Step();
  EXPECT_NE(holder.visualShape.get(), shape);
  pw.Step();  // a frame later the shape is loaded and the runner runs on
  EXPECT_EQ(holder.visualShape.get(), shape);
  EXPECT_EQ(cp().sp->followSpeed, 70);
  pw.Step(8);
  // Height is checked while the shape still has its old parent. A frame later its local position
  // is measured from the holder and can't be compared with y0.
  EXPECT_NEAR(shape->transform().localPosition().y, y0 + 3, 1e-4);  // +3 in 0.3 s
  EXPECT_NE(shape->parent(), &holder.gameObject());
  pw.Step();
  EXPECT_EQ(shape->parent(), &holder.gameObject());
  EXPECT_NEAR(shape->transform().localEulerAngles().y, 45, 1e-3);
  EXPECT_NEAR(shape->transform().localScale().x, 0.5f, 1e-5);
  pw.Step(9);  // to the slot's place in 0.3 s
  EXPECT_NEAR(glm::length(shape->transform().localPosition() - holder.visPos), 0, 1e-4);

  // Unloading slides it 5 back in the holder's depth in 1 s.
  cp().EnterUnloadShapeTrigger();
  EXPECT_EQ(pw.Count("sound", "name", "UnloadShape"), 1);
  EXPECT_TRUE(pw.w.Logged("CarPlayer EnterUnloadShapeTrigger"));
  pw.Step(30);
  EXPECT_NEAR(shape->transform().localPosition().z, holder.visPos.z - 5, 1e-4);
  // Unloading moves the shape away but leaves it as the holder's current one.
  EXPECT_EQ(holder.visualShape.get(), shape);
}

// The stop for a new shape must be lifted even when there is no shape to load, or the runner would
// stand still for good. The shape held before stays.
TEST_F(ShapeTest, AMissingNewShapeStillLetsTheRunnerRunOn) {
  Start(0);
  cp().EnterNewShapeTrigger(nullptr);
  pw.Step(2);
  EXPECT_EQ(cp().sp->followSpeed, 70);
  EXPECT_EQ(cp().visualShapeHolder->visualShape->name(), "Held");
}

// ------------------------------------------------------------------ the percentage

TEST(ShapeMatchTest, TheMatchIsOnTheBadgesScale) {
  struct Row {
    int touched, target;
    float match;
  } rows[] = {{8, 8, 70}, {4, 8, 35}, {0, 8, 0}, {12, 8, 70}, {3, 0, 0}, {-2, 8, 0}};
  for (const Row& r : rows)
    EXPECT_FLOAT_EQ(LevelManager::ShapeMatch(r.touched, r.target), r.match) << r.touched << "/" << r.target;
}

// Each shape adds its match as a share of 70, divided by the number of shapes. With 4, 8 and 0
// touches of 8 the progress runs 1/6, then 1/2, and stays at 1/2. The badge's hiding is scheduled
// with the third of three shapes and not before.
TEST_F(ShapeTest, EachFinishedShapeAddsItsMatchAndTheLastHidesTheBadge) {
  Manager& m = pw.manager();
  LevelManager& lm = pw.levelManager();
  ASSERT_EQ(m.totalShapes, 3);  // from the KeyArea
  m.targetShapeSize = 8;
  m.currentPercent = 0;
  const float adds[] = {4, 8, 0};  // touches of each shape
  float expected = 0;
  for (int i = 0; i < 3; ++i) {
    m.colliderCounter = static_cast<int>(adds[i]);
    lm.ShowPercent();
    expected += adds[i] / 8 * 70 / 70 / 3;
    EXPECT_FLOAT_EQ(m.percentIs, adds[i] / 8 * 70) << i;
    EXPECT_FLOAT_EQ(m.currentPercent, expected) << i;
    EXPECT_EQ(m.shapesMade, i + 1);
    EXPECT_EQ(lm.IsInvoking("HidePercentDel"), i == 2) << i;
  }
  EXPECT_EQ(pw.Count("sound", "name", "PassBarrier"), 3);
  EXPECT_TRUE(pw.w.Logged("LevelManager - ShowPercent 0.5"));
}

// With totalShapes at 0 there is no share to add, so the progress keeps its 0.25. The shape and
// its sound still count, and the badge isn't set to hide.
TEST_F(ShapeTest, NoShapesToMakeStillCountsTheShape) {
  Manager& m = pw.manager();
  m.totalShapes = 0;
  m.targetShapeSize = 8;
  m.colliderCounter = 8;
  m.currentPercent = 0.25f;
  pw.levelManager().ShowPercent();
  EXPECT_EQ(m.shapesMade, 1);
  EXPECT_FLOAT_EQ(m.currentPercent, 0.25f);
  EXPECT_EQ(pw.Count("sound", "name", "PassBarrier"), 1);
  EXPECT_FALSE(pw.levelManager().IsInvoking("HidePercentDel"));
}

// ------------------------------------------------------------------ the hatch

TEST_F(ShapeTest, TheHatchSlidesItsDepthAndHides) {
  KeyArea& ka = *pw.levelManager().keyArea;
  sd::GameObject& hatch = *ka.slider;
  const float z0 = hatch.transform().localPosition().z;
  ka.OpenKey();
  EXPECT_EQ(pw.Count("sound", "name", "HatchUnveil"), 1);
  pw.Step(14);
  EXPECT_TRUE(hatch.activeSelf());
  pw.Step(2);
  EXPECT_NEAR(hatch.transform().localPosition().z, z0 + 6, 1e-4);  // its z scale
  EXPECT_FALSE(hatch.activeSelf());
}

// ------------------------------------------------------------------ the boulder

TEST_F(ShapeTest, ABoulderThudsOnceAndCountsTheShapesCellsWhileOpen) {
  sd::GameObject* ground = pw.w.scene().CreateObject("Ground");
  ground->SetTag("Ground");
  ground->transform().SetPosition({0, -50, 0});
  ground->AddComponent<sd::BoxCollider>()->SetSize({20, 1, 20});
  sd::GameObject* rock = pw.w.scene().CreateObject("Boulder");
  rock->transform().SetPosition({0, -45, 0});
  rock->AddComponent<sd::SphereCollider>()->SetRadius(1);
  auto* rb = rock->AddComponent<sd::Rigidbody>();
  rb->mass = 1;
  auto* b = rock->AddComponent<Boulder>();
  // Three seconds, enough to fall 3.5 units onto the ground's top at -49.5 and come to rest. Later
  // touches in the bounce must not repeat the sound or the haptic, which hasHitGround marks as
  // done.
  pw.Step(90);  // falls, bounces, settles
  EXPECT_TRUE(b->hasHitGround);
  EXPECT_EQ(pw.Count("sound", "name", "GroundLand"), 1);
  EXPECT_EQ(pw.Count("haptic", "type", "medium"), 1);

  // Its volume counts "NewShapeColliders" once each, only while the count is open.
  auto* vol = rock->AddComponent<sd::SphereCollider>();
  vol->SetTrigger(true);
  vol->SetRadius(3);
  std::vector<sd::BoxCollider*> cells;
  for (int i = 0; i < 3; ++i) {
    sd::GameObject* c = pw.w.scene().CreateObject("Cell");
    c->SetTag(i == 2 ? "Other" : "NewShapeColliders");
    // The offsets -1, 0 and 1 keep all three cells inside the volume's radius of 3, so the tag
    // alone decides which of them count.
    c->transform().SetPosition(rock->transform().position() + sd::Vec3(i - 1.0f, 0, 0));
    auto* box = c->AddComponent<sd::BoxCollider>();
    box->SetTrigger(true);
    cells.push_back(box);
  }
  Manager& m = pw.manager();
  m.isTriggerBoulder = false;
  pw.Step(2);
  EXPECT_EQ(m.colliderCounter, 0);
  // The cells are already inside the volume, and an enter comes once. Switching the colliders off
  // and on makes them enter again, now with the count open.
  for (auto* c : cells) c->SetEnabled(false);
  for (auto* c : cells) c->SetEnabled(true);
  m.isTriggerBoulder = true;
  m.firstCollide = true;
  pw.Step(2);
  EXPECT_EQ(m.colliderCounter, 2);
  EXPECT_FALSE(m.firstCollide);
  // A counted cell's collider is switched off so that it can't count twice; the cell with the
  // other tag stays on.
  EXPECT_FALSE(cells[0]->enabled());
  EXPECT_TRUE(cells[2]->enabled());
}

}  // namespace
}  // namespace game::test
