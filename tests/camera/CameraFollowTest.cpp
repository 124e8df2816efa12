// The follow camera rig and the look-at marker, in the runner's test scene.

#include <gtest/gtest.h>

#include "camera/CameraFollow.h"
#include "camera/LookAtController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "runner/RunnerWorld.h"

namespace game::test {
namespace {

// Runs the camera rig inside a full runner world. The references are bound from the scene while
// the fixture is being constructed, so rw must stay declared first and cam before rig and lens.
// Tests either call Follow with a chosen time step or let rw.Step drive whole frames, then compare
// the rig with Desired.
class CameraFollowTest : public ::testing::Test {
 protected:
  RunnerWorld rw;
  CameraFollow& cam = *rw.w.scene().Find("CameraRig")->GetComponent<CameraFollow>();
  sd::Transform& rig = cam.transform();
  sd::Transform& lens = cam.mainCamGO->transform();

  // The point the rig closes on: y and z come from the target, but x starts from the rig's own
  // position. The result therefore changes when the rig moves, so take it after placing the rig
  // and before the step under test.
  sd::Vec3 Desired() const {
    const sd::Vec3 t = cam.target->transform().position();
    return {rig.position().x + cam.offsetIs.x, t.y + cam.offsetIs.y, t.z + cam.offsetIs.z};
  }
};

// Checks are per component and non-fatal, so one call can report up to three failures and the test
// goes on.
void ExpectVec(sd::Vec3 a, sd::Vec3 b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(CameraFollowTest, SetUpOnTheRunnerAndPlacedAtOnce) {
  // The level director pointed the rig at the new runner during setup.
  EXPECT_EQ(cam.currentScene, "gameplay");
  EXPECT_EQ(cam.target.get(), rw.runner().stickman.get());
  EXPECT_EQ(cam.lookAtTarget.get(), rw.runner().carCont.get());
  ExpectVec(cam.offsetIs, {0, 200, 20});
  // No frame is stepped in this test, so the rig must have been put in place by the setup, not
  // eased there.
  ExpectVec(rig.position(), Desired());
}

// Each step covers the fraction k = smoothSpeed x dt of the remaining way, capped at 1. So 1.5 at
// 1/30 s gives 0.05, while 1.5 at 1 s and 60 at 1/30 s would give 1.5 and 2 and both become 1.
// Without the cap the rig would overshoot its goal.
TEST_F(CameraFollowTest, ClosesOnTheFollowedPointByTheSmoothingRate) {
  struct Row {
    float smoothSpeed, dt, k;
  } rows[] = {{1.5f, 1.0f / 30, 0.05f}, {4, 1.0f / 30, 4.0f / 30}, {1.5f, 1.0f, 1}, {60, 1.0f / 30, 1}};
  for (const Row& r : rows) {
    cam.smoothSpeed = r.smoothSpeed;
    const sd::Vec3 p0{7, 150, -40};
    rig.SetPosition(p0);
    const sd::Vec3 d = Desired();
    cam.Follow(r.dt);
    ExpectVec(rig.position(), p0 + (d - p0) * r.k);
    EXPECT_FLOAT_EQ(rig.position().x, 7);  // the rig keeps its own x
  }
  // The frame's own step at 30 frames per second with the default rate.
  cam.smoothSpeed = 1.5f;
  const sd::Vec3 p0{0, 100, 0};
  rig.SetPosition(p0);
  // Taken before the frame runs, so the comparison relies on the target standing still.
  // StartPlayer is not called here.
  const sd::Vec3 d = Desired();
  rw.Step();
  ExpectVec(rig.position(), p0 + (d - p0) * 0.05f);
}

TEST_F(CameraFollowTest, HoldsWhileTheCameraIsStoppedOrOutOfPlay) {
  const sd::Vec3 p0{0, 50, -30};
  rig.SetPosition(p0);
  rw.manager().cameraStarted = false;
  // The runner is set going so that the followed point moves away, and a rig that still followed
  // would show it.
  rw.runner().StartPlayer();
  rw.Step(10);
  ExpectVec(rig.position(), p0);
  rw.manager().cameraStarted = true;
  // cameraStarted is true again, so only the scene name holds the rig now.
  cam.ChangeScene("menu");
  rw.Step(5);
  ExpectVec(rig.position(), p0);
}

TEST_F(CameraFollowTest, FramingsSetTheOffsetAndEaseTheLens) {
  const sd::Quat startRot = lens.localRotation();
  cam.ChangeCamBack();
  ExpectVec(cam.offsetIs, {500, 800, 500});
  EXPECT_TRUE(cam.changeRote);
  rw.Step();
  // One frame moves the lens by 5 x frame time towards the back rotation.
  const sd::Quat expect = glm::slerp(startRot, cam.climbRote, 5.0f / 30);
  // A quaternion and its negative are the same rotation, so the absolute dot product is compared
  // with 1.
  EXPECT_NEAR(std::fabs(glm::dot(lens.localRotation(), expect)), 1, 1e-5);
  rw.Step(60);
  // After 61 frames about (5/6)^61, or 0.000015, of the turn is left. That is well inside the
  // tolerance, so the easing has ended and cleared its flag.
  EXPECT_FALSE(cam.changeRote);
  EXPECT_TRUE(CameraFollow::isApproximate(lens.localRotation(), cam.climbRote, 0.0015f));

  // Back to normal: the offset returns, the lens stays turned.
  const sd::Quat turned = lens.localRotation();
  cam.ChangeCamNormal();
  ExpectVec(cam.offsetIs, {0, 200, 20});
  rw.Step(5);
  EXPECT_NEAR(std::fabs(glm::dot(lens.localRotation(), turned)), 1, 1e-6);

  cam.ChangeCamFall();
  ExpectVec(cam.offsetIs, {0, 500, -100});
  // climbRote is the shared goal of the lens easing. The fall framing overwrites it, so it no
  // longer holds the back rotation.
  EXPECT_TRUE(CameraFollow::isApproximate(cam.climbRote, sd::math::Euler({57.62f, 0, 0}), 1e-6f));
  EXPECT_TRUE(cam.changeRote);

  // The next set-up restores the lens and the rig's rotation.
  cam.SetCameraPosStatic(false, &rw.runner());
  EXPECT_TRUE(CameraFollow::isApproximate(lens.rotation(), cam.mainCameraRote, 1e-6f));
  ExpectVec(rig.eulerAngles(), cam.origRote);
}

// The goal's x is the rig's x plus 500, so it moves on with the rig and is never reached. Each
// frame adds 500 x 0.05 = 25, which makes 50 after two frames.
TEST_F(CameraFollowTest, BackFramingDriftsSidewaysFromTheRigsOwnX) {
  cam.ChangeCamBack();
  const float x0 = rig.position().x;
  rw.Step();
  EXPECT_NEAR(rig.position().x, x0 + 500 * 0.05f, 1e-3);
  rw.Step();
  EXPECT_NEAR(rig.position().x, x0 + 2 * 500 * 0.05f, 1e-3);
}

TEST_F(CameraFollowTest, AlignSectionFreezesTheFollowedPoint) {
  cam.AlignSection();
  EXPECT_TRUE(cam.aligningSection);
  EXPECT_FLOAT_EQ(cam.posIsX, 21.1f);
  EXPECT_FLOAT_EQ(rw.manager().camX, 21.1f);
  // Saved before the runner starts. While aligning, these must stay put although the target moves
  // on.
  const float y = cam.posIsY, z = cam.posIsZ;
  rw.runner().StartPlayer();
  rw.Step(10);
  EXPECT_FLOAT_EQ(cam.posIsY, y);
  EXPECT_FLOAT_EQ(cam.posIsZ, z);
  EXPECT_GT(rig.position().x, 0);  // closing on x = 21.1
  cam.AlignSection();
  // Each call adds another 21.1 to the section's x. SetCameraPosStatic must clear the sum, the
  // manager's copy and the counter, or the next alignment would start from the old section.
  EXPECT_FLOAT_EQ(cam.posIsX, 42.2f);
  cam.SetCameraPosStatic(false, &rw.runner());
  EXPECT_FALSE(cam.aligningSection);
  EXPECT_FLOAT_EQ(rw.manager().camX, 0);
  EXPECT_FLOAT_EQ(cam.sectionCounter, 0);
}

TEST_F(CameraFollowTest, UpdateSmoothSpeedOnlyRaisesInTenthsPerFrame) {
  cam.smoothSpeed = 1.5f;
  cam.StartRoutine(cam.UpdateSmoothSpeed(1.5f));
  rw.Step(3);
  EXPECT_FLOAT_EQ(cam.smoothSpeed, 1.5f);
  // A target below the current speed is ignored as well, so this routine cannot slow the camera.
  // ChangeSmoothSpeed sets the value directly.
  cam.StartRoutine(cam.UpdateSmoothSpeed(1));
  rw.Step(3);
  EXPECT_FLOAT_EQ(cam.smoothSpeed, 1.5f);

  cam.StartRoutine(cam.UpdateSmoothSpeed(1.75f));
  rw.Step(10);
  // Steps of 0.1 go 1.6, 1.7, 1.8 and stop once 1.75 is passed, without a clamp back to the
  // target.
  EXPECT_NEAR(cam.smoothSpeed, 1.8f, 1e-5);  // may pass the target by up to 0.1
  cam.ChangeSmoothSpeed(4);
  EXPECT_FLOAT_EQ(cam.smoothSpeed, 4);
}

TEST_F(CameraFollowTest, ShakeAndJoltRestoreTheLens) {
  const sd::Vec3 pos = lens.localPosition();
  // A zero duration must leave the lens where it was.
  cam.StartRoutine(cam.Shake(0, 3));
  ExpectVec(lens.localPosition(), pos);

  cam.StartRoutine(cam.Shake(0.2f, 3));
  bool moved = false;
  for (int i = 0; i < 4; ++i) {
    const sd::Vec3 p = lens.localPosition();
    // Each axis is bounded by the magnitude 3 on its own, and the extra 0.0001 allows for
    // rounding. z stays at 0.
    EXPECT_LE(std::fabs(p.x), 3.0001f);
    EXPECT_LE(std::fabs(p.y), 3.0001f);
    EXPECT_FLOAT_EQ(p.z, 0);
    moved = moved || p != pos;
    rw.Step();
  }
  EXPECT_TRUE(moved);
  // With the four frames of the loop this makes nine, or 0.3 s, which outlasts the 0.2 s shake.
  rw.Step(5);
  ExpectVec(lens.localPosition(), pos);

  const sd::Vec3 euler = lens.eulerAngles();
  cam.StartRoutine(cam.Rotate(0.2f, 10));
  EXPECT_NEAR(lens.eulerAngles().x, euler.x, 1e-3);
  rw.Step(10);
  ExpectVec(lens.eulerAngles(), euler);
}

TEST_F(CameraFollowTest, ResetCameraAndApproximateRotations) {
  cam.ResetCamera();
  ExpectVec(rig.position(), {0, 20, 0});
  const sd::Quat q = sd::math::Euler({10, 20, 30});
  EXPECT_TRUE(CameraFollow::isApproximate(q, q, 0));
  EXPECT_TRUE(CameraFollow::isApproximate(q, -q, 1e-6f));  // the same rotation
  // Ten degrees of difference in a single angle must already exceed the tolerance that ends the
  // lens easing.
  EXPECT_FALSE(CameraFollow::isApproximate(q, sd::math::Euler({10, 30, 30}), 0.0015f));
}

TEST_F(CameraFollowTest, MarkerMovesOntoAHitAndBack) {
  LookAtController& look = *rw.w.scene().Find("Marker")->GetComponent<LookAtController>();
  sd::GameObject& marker = *look.target;
  ExpectVec(look.origTargetPos, {1, 2, -47});
  ExpectVec(look.origTargetScale, {2, 2, 2});

  sd::GameObject* wall = rw.w.scene().CreateObject("Wall");
  wall->transform().SetPosition({0, 40, 25});
  wall->AddComponent<sd::BoxCollider>()->SetSize({10, 1, 10});
  sd::RaycastHit hit;
  ASSERT_TRUE(sd::Physics::Raycast({0, 80, 25}, {0, -1, 0}, hit, 100));
  // Makes sure that the ray met the new wall and not some other collider of the runner scene,
  // since the checks below depend on that parent.
  ASSERT_EQ(hit.gameObject(), wall);
  EXPECT_EQ(look.PointerDown(hit), &marker);
  EXPECT_EQ(marker.parent(), wall);
  ExpectVec(marker.transform().position(), hit.point);

  look.PointerDrag({2, 3});
  // The drag is added to the world x and y, and the depth z is kept.
  ExpectVec(marker.transform().position(), hit.point + sd::Vec3(2, 3, 0));

  // An empty hit leaves the marker where it is.
  const sd::Vec3 before = marker.transform().position();
  EXPECT_EQ(look.PointerDown(sd::RaycastHit{}), &marker);
  EXPECT_EQ(marker.parent(), wall);
  ExpectVec(marker.transform().position(), before);

  // Undoes the re-parenting as well as the move: the marker returns under the controller's object
  // with its original world position and scale.
  look.Reset();
  EXPECT_EQ(marker.parent(), &look.gameObject());
  ExpectVec(marker.transform().position(), {1, 2, -47});
  ExpectVec(marker.transform().localScale(), {2, 2, 2});
}

}  // namespace
}  // namespace game::test
