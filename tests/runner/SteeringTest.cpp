// Steering: the drag pad's presses, drags and releases through the level
// director to the runner's lateral offset, and the pad's backing query.

#include <gtest/gtest.h>

#include "camera/LookAtController.h"
#include "platform/path/PathFollower.h"
#include "platform/path/PathOffset.h"
#include "platform/physics/Collider.h"
#include "runner/DragDirCreate.h"
#include "runner/RunnerWorld.h"

namespace game::test {
namespace {

class SteeringTest : public ::testing::Test {
 protected:
  RunnerWorld rw;
  CarPlayer& cp = rw.runner();
  DragDirCreate& pad = *rw.w.scene().Find("Canvas/DragPad")->GetComponent<DragDirCreate>();

  float X() { return cp.offset->GetOffset(0).x; }
  void Press(float x, float y = 500) {
    rw.w.Down({x, y});
    rw.Step();
  }
  void Drag(float x, float y = 500) {
    rw.w.Move({x, y});
    rw.Step();
  }
  void Release(float x, float y = 500) {
    rw.w.Up({x, y});
    rw.Step();
  }
};

TEST_F(SteeringTest, OffsetFollowsTheFingerWithinOnePressAndContinuesOnTheNext) {
  cp.StartPlayer();
  rw.Step();
  Press(300);
  Drag(633);
  EXPECT_NEAR(X(), 9.99f, 1e-4);                          // the first drag starts from offset 0
  EXPECT_NEAR(cp.transform().position().x, 9.99f, 1e-3);  // moved sideways in the same frame
  Drag(634);
  EXPECT_NEAR(X(), 9.99f, 1e-4);  // 10.02 is out of range: the last accepted offset stays
  EXPECT_NEAR(cp.offSetXCounter, 9.99f, 1e-4);
  Drag(500);
  EXPECT_NEAR(X(), 6, 1e-4);
  Release(500);
  EXPECT_NEAR(cp.lastOffSetCounter, 6, 1e-4);
  EXPECT_FALSE(pad.allowDraw);
  EXPECT_FLOAT_EQ(pad.finishX, 500);

  // A new press continues from the offset left at the release.
  Press(900);
  Drag(800);
  EXPECT_NEAR(X(), 3, 1e-4);
  Drag(900 - 434);  // -13 + 6 = -7.02
  EXPECT_NEAR(X(), -7.02f, 1e-4);
  Release(466);
}

TEST_F(SteeringTest, DragTurnsTheAimersAndFeedsOnlyTheVerticalCounter) {
  cp.StartPlayer();
  rw.Step();
  Press(300, 500);
  Drag(400, 800);
  EXPECT_NEAR(cp.carContAngleY, 3 * 3.4f, 1e-4);
  EXPECT_NEAR(cp.aimerCont->transform().eulerAngles().y, 360 - 10.2f, 1e-3);
  EXPECT_NEAR(cp.slingController->transform().eulerAngles().y, 360 - 10.2f, 1e-3);
  EXPECT_NEAR(cp.offSetYCounter, 3, 1e-4);
  EXPECT_FLOAT_EQ(cp.offset->GetOffset(0).y, 0);  // the height moves only in climbs and drops
  Release(400, 800);
  EXPECT_NEAR(cp.lastOffSetCounterY, 3, 1e-4);
}

TEST_F(SteeringTest, InputIsIgnoredUntilTheRunOpensIt) {
  Manager& m = rw.manager();
  // allowShot is still false: the press, its drags and its release do nothing.
  Press(300);
  Drag(500);
  Release(500);
  EXPECT_FALSE(m.hasStarted);
  EXPECT_FLOAT_EQ(X(), 0);

  cp.StartPlayer();
  Drag(600);  // no accepted press in this level yet
  EXPECT_FLOAT_EQ(X(), 0);
  Press(300);
  EXPECT_TRUE(m.hasStarted);
  Drag(400);
  EXPECT_NEAR(X(), 3, 1e-4);
  Release(400);

  // A press made while input is closed keeps the older origin for later drags.
  m.allowShot = false;
  Press(800);
  m.allowShot = true;
  Drag(500);
  EXPECT_NEAR(X(), 3 + 6, 1e-4);  // measured from 300, not 800
}

TEST_F(SteeringTest, PushingABlockIgnoresDragsAndAReleaseReBasesTheOrigin) {
  cp.StartPlayer();
  rw.Step();
  Press(300);
  Drag(400);
  ASSERT_NEAR(X(), 3, 1e-4);
  cp.onBlock = true;
  Drag(600);
  EXPECT_NEAR(X(), 3, 1e-4);

  // What the release of a block leaves: the offset stored, the next drag
  // re-based where the finger is.
  cp.lastOffSetCounter = cp.offSetXCounter;
  cp.onBlock = false;
  rw.manager().resetOrigs = true;
  Drag(650);
  EXPECT_NEAR(X(), 3, 1e-4);
  EXPECT_FALSE(rw.manager().resetOrigs);
  Drag(750);
  EXPECT_NEAR(X(), 6, 1e-4);
}

TEST_F(SteeringTest, ReleaseClearsTheHeldPickUp) {
  cp.StartPlayer();
  Press(300);
  rw.manager().pickedUp = true;
  Release(300);
  EXPECT_FALSE(rw.manager().pickedUp);
}

// The camera looks straight down from above the runner; the ray through the
// screen's centre meets whatever is put below it.
TEST_F(SteeringTest, BackingQueryPrefersTheFloorAndFollowsThePickUpState) {
  struct Row {
    std::vector<const char*> objects;  // top to bottom under the camera
    bool pickedUp;
    const char* want;  // "" for the empty hit
  } rows[] = {
      {{}, false, ""},
      {{"Backing"}, false, "Backing"},
      {{"Backing", "BackingFloor"}, false, "BackingFloor"},
      {{"BackingFloor", "Backing"}, false, "BackingFloor"},
      {{"BackingPickup", "BackingFloorPickup"}, false, ""},
      {{"Backing", "BackingPickup"}, true, "BackingPickup"},
      {{"BackingFloorPickup", "BackingPickup", "Backing"}, true, "BackingFloorPickup"},
  };
  for (const Row& r : rows) {
    std::vector<sd::GameObject*> made;
    float y = 150;
    for (const char* name : r.objects) {
      sd::GameObject* o = rw.w.scene().CreateObject(name);
      o->transform().SetPosition({0, y, 20});
      o->AddComponent<sd::BoxCollider>()->SetSize({60, 2, 60});
      made.push_back(o);
      y -= 30;
    }
    rw.manager().pickedUp = r.pickedUp;
    sd::PointerEventData e;
    e.position = {540, 960};
    const sd::RaycastHit hit = pad.GetPoint(e);
    if (*r.want == 0) {
      EXPECT_FALSE(hit.collider) << "row " << (&r - rows);
      EXPECT_EQ(hit.point, sd::Vec3(0));
    } else {
      ASSERT_TRUE(hit.collider) << "row " << (&r - rows);
      EXPECT_EQ(hit.gameObject()->name(), r.want) << "row " << (&r - rows);
    }
    for (sd::GameObject* o : made) sd::Destroy(o);
    rw.Step();
  }
}

TEST_F(SteeringTest, PickedUpMovesTheMarkerOntoTheBackingUnderTheLastPointer) {
  LookAtController& look = *rw.w.scene().Find("Marker")->GetComponent<LookAtController>();
  pad.PickedUp();  // no press yet: nothing to look under
  EXPECT_EQ(look.target->parent(), &look.gameObject());

  sd::GameObject* backing = rw.w.scene().CreateObject("Backing");
  backing->transform().SetPosition({0, 100, 20});
  backing->AddComponent<sd::BoxCollider>()->SetSize({60, 2, 60});
  cp.StartPlayer();
  Press(540, 960);
  pad.PickedUp();
  EXPECT_EQ(look.target->parent(), backing);
  EXPECT_NEAR(look.target->transform().position().y, 101, 0.01);
}

}  // namespace
}  // namespace game::test
