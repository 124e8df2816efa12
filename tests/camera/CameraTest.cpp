/*
 * Checks the camera through a live scene: which camera counts as the main one, how world points
 * map to a 1080 by 1920 screen and back, how the lens is read from a template, and how world
 * canvases depend on the main camera. Tests that need a camera in the scene place it through one
 * helper, then compare its answers with values that follow from the geometry. Each test builds its
 * own world, so no camera carries over from one to the next.
 */
#include <gtest/gtest.h>

#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "support/TestWorld.h"

using namespace sd;

namespace {

// The position is set before LookAt because the direction to the target depends on where the
// object stands. The scene holds the object, and the returned pointer is only borrowed from it.
Camera* MakeCamera(Scene& s, const char* name, const char* tag, Vec3 pos, Vec3 lookAt) {
  GameObject* o = s.CreateObject(name);
  o->SetTag(tag);
  o->transform().SetPosition(pos);
  o->transform().LookAt(lookAt);
  return o->AddComponent<Camera>();
}

}  // namespace

TEST(Camera, MainCameraIsTheEnabledOneTaggedMainCamera) {
  test::TestWorld w;
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* ui = MakeCamera(w.scene(), "UICamera", "Untagged", {0, 0, 0}, {0, 0, 1});
  Camera* first = MakeCamera(w.scene(), "Main", "MainCamera", {0, 0, 0}, {0, 0, 1});
  Camera* second = MakeCamera(w.scene(), "Spare", "MainCamera", {0, 0, 0}, {0, 0, 1});
  EXPECT_EQ(Camera::main(), first);
  // Two cameras carry the tag and the one created first wins. Disabling the component passes the
  // role to the second, and deactivating the second's object then leaves no main camera, although
  // the untagged one is still listed in allCameras.
  first->SetEnabled(false);
  EXPECT_EQ(Camera::main(), second);
  second->gameObject().SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_EQ(Camera::allCameras(), std::vector<Camera*>{ui});
}

TEST(Camera, LookAtPointIsTheScreenCentreAndRaysGoBackThroughProjectedPoints) {
  test::TestWorld w;
  const Vec3 eye{4, 12, -20}, target{0, 1, 30};
  Camera* cam = MakeCamera(w.scene(), "Main", "MainCamera", eye, target);
  cam->fieldOfView = 50;
  const Vec3 centre = cam->WorldToScreenPoint(target);
  EXPECT_NEAR(centre.x, 540, 1e-2f);
  EXPECT_NEAR(centre.y, 960, 1e-2f);
  EXPECT_NEAR(centre.z, glm::distance(eye, target), 1e-3f);  // depth along the view

  // All four points lie in front of the eye, at different depths and off the view axis, so an
  // error in either axis or in the depth would show.
  const Vec3 points[] = {{5, 0, 25}, {-8, 3, 40}, {0, 20, 10}, {2, -1, 0}};
  for (const Vec3& p : points) {
    SCOPED_TRACE(ToString(p));
    const Vec3 screen = cam->WorldToScreenPoint(p);
    const Ray ray = cam->ScreenPointToRay(screen);
    // The dot product is the distance along the ray to the point nearest p, which holds only while
    // the ray's direction has length 1.
    const Vec3 closest = ray.GetPoint(glm::dot(p - ray.origin, ray.direction));
    EXPECT_NEAR(glm::distance(closest, p), 0, 1e-3f);
    // The z of the screen point carries the depth, so this round trip needs the whole vector and
    // not just x and y.
    EXPECT_NEAR(glm::distance(cam->ScreenToWorldPoint(screen), p), 0, 1e-3f);
    // The ray starts on the near plane.
    EXPECT_NEAR(glm::dot(ray.origin - eye, cam->transform().forward()), cam->nearClipPlane, 1e-4f);
  }
}

TEST(Camera, LeftHandedPortraitProjection) {
  test::TestWorld w;
  Camera* cam = MakeCamera(w.scene(), "Main", "MainCamera", {0, 0, 0}, {0, 0, 1});
  EXPECT_FLOAT_EQ(cam->aspect(), 1080.0f / 1920.0f);
  // Looking along +z: +x is to the right of the centre and +y above it.
  const Vec3 right = cam->WorldToScreenPoint({1, 0, 10});
  const Vec3 up = cam->WorldToScreenPoint({0, 1, 10});
  EXPECT_GT(right.x, 540);
  EXPECT_NEAR(right.y, 960, 1e-3f);
  EXPECT_GT(up.y, 960);
  // The vertical field of view spans the screen's height.
  const float edge = 10 * std::tan(30 * kDeg2Rad);
  // The check relies on a default field of view of 60 degrees: at depth 10 the half height is 10 *
  // tan 30 = 5.77, which lands on the top edge. Times the aspect of 0.5625 it is 3.25, which lands
  // on the right edge.
  EXPECT_NEAR(cam->WorldToScreenPoint({0, edge, 10}).y, 1920, 1e-2f);
  EXPECT_NEAR(cam->WorldToScreenPoint({edge * cam->aspect(), 0, 10}).x, 1080, 1e-2f);
  // The near and far planes land on the ends of the depth range.
  const Mat4 vp = cam->viewProjectionMatrix();
  // Clip coordinates become depth only after the division by w, and the expected range runs from
  // -1 at the near plane to 1 at the far plane.
  auto depth = [&](float z) {
    const Vec4 c = vp * Vec4(0, 0, z, 1);
    return c.z / c.w;
  };
  EXPECT_NEAR(depth(cam->nearClipPlane), -1, 1e-4f);
  EXPECT_NEAR(depth(cam->farClipPlane), 1, 1e-3f);
}

TEST(Camera, TemplatesCheckTheLens) {
  test::TempFolder dir;
  test::WriteFile(dir / "cam.json", R"({"tag": "MainCamera", "components": [{"type": "Camera", "fieldOfView": 40,
    "clearFlags": "SolidColor", "backgroundColor": "#102030"}]})");
  test::WriteFile(dir / "bad.json", R"({"components": [{"type": "Camera", "fieldOfView": 0}]})");
  test::TestWorld w(dir.path());
  GameObject* proto = w.engine().assets().LoadTemplate("cam.json");
  const Camera* cam = proto->GetComponent<Camera>();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->fieldOfView, 40);
  EXPECT_EQ(cam->clearFlags, CameraClearFlags::SolidColor);
  // Caught by hand so that the full message can be compared: the file, the path to the value
  // inside the JSON, then the reason. A load that succeeds reaches ADD_FAILURE.
  try {
    w.engine().assets().LoadTemplate("bad.json");
    ADD_FAILURE() << "loaded";
  } catch (const LoadError& e) {
    EXPECT_STREQ(e.what(), "bad.json: /components/0/fieldOfView: a field of view is between 0 and 180 degrees");
  }
}

TEST(Camera, WorldCanvasesAreProjectedByTheMainCamera) {
  test::TestWorld w;
  GameObject* board = w.scene().CreateObject("Board");
  board->AddComponent<Canvas>()->worldSpace = true;
  board->transform().SetPosition({0, 0, 10});
  GameObject* label = w.scene().CreateObject("Label", board);
  label->AddComponent<RectTransform>()->sizeDelta = {2, 1};
  EXPECT_TRUE(label->GetComponent<RectTransform>()->screenRect() == Rect{});  // no camera yet

  MakeCamera(w.scene(), "Main", "MainCamera", {0, 0, 0}, {0, 0, 1});
  const Vec2 c = label->GetComponent<RectTransform>()->screenCenter();
  EXPECT_NEAR(c.x, 540, 0.5f);
  EXPECT_NEAR(c.y, 960, 0.5f);
  // No frame runs between the move and the next read, so the rectangle has to follow the board's
  // transform at once.
  board->transform().SetPosition({0, 0, -10});  // behind the camera: nowhere on the screen
  EXPECT_TRUE(label->GetComponent<RectTransform>()->screenRect() == Rect{});
}
