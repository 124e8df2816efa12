/*
 * Converts points between world, viewport and screen space and keeps the list of enabled cameras.
 * OnEnable and OnDisable maintain that list, which main() and allCameras() read in order. World
 * points go through the matrices to the viewport, where 0 to 1 spans the picture, and are then
 * scaled to pixels. The way back uses the field of view and the transform directly, without
 * inverting a matrix.
 */
#include "platform/render/Camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/reflect/FieldCheck.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Input.h"

namespace sd {

namespace {
// Enabled cameras in the order they were enabled; a camera leaves on OnDisable.
std::vector<Ref<Camera>>& Enabled() {
  static std::vector<Ref<Camera>> cameras;
  return cameras;
}

Vec3 Project(const Mat4& m, Vec3 p, float& w) {
  const Vec4 clip = m * Vec4(p, 1);
  w = clip.w;
  // Keeps the divisor away from zero but preserves its sign; the caller still gets the unmodified
  // w.
  const float safe = std::abs(clip.w) < 1e-7f ? (clip.w < 0 ? -1e-7f : 1e-7f) : clip.w;
  return Vec3(clip) / safe;
}
}  // namespace

// With several tagged cameras, the one enabled earliest wins.
Camera* Camera::main() {
  for (const Ref<Camera>& r : Enabled())
    if (Camera* c = r.get(); c && c->isActiveAndEnabled() && c->gameObject().CompareTag("MainCamera")) return c;
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  for (const Ref<Camera>& r : Enabled())
    if (Camera* c = r.get(); c && c->isActiveAndEnabled()) out.push_back(c);
  return out;
}

void Camera::OnEnable() {
  auto& list = Enabled();
  // Removing this camera before adding it prevents duplicates and moves a re-enabled camera to the
  // end. Dead references are dropped in the same pass.
  std::erase_if(list, [this](const Ref<Camera>& r) { return !r || r.get() == this; });
  list.emplace_back(this);
}

void Camera::OnDisable() {
  std::erase_if(Enabled(), [this](const Ref<Camera>& r) { return !r || r.get() == this; });
}

float Camera::pixelWidth() const { return kScreenWidth; }
float Camera::pixelHeight() const { return kScreenHeight; }
float Camera::aspect() const { return kScreenWidth / kScreenHeight; }

Mat4 Camera::worldToCameraMatrix() const {
  const Transform& t = transform();
  // Built from position and rotation alone, so the object's scale does not distort the view.
  const Mat4 camToWorld = glm::translate(Mat4(1), t.position()) * glm::mat4_cast(t.rotation());
  return glm::inverse(camToWorld);
}

Mat4 Camera::projectionMatrix() const {
  const float fov = std::clamp(fieldOfView, 1e-3f, 179.0f) * kDeg2Rad;
  const float nearZ = std::max(nearClipPlane, 1e-4f);
  // Far must stay beyond near, or the projection would divide by zero: near 0.3 with far 0.1 gives
  // a far plane of 0.30003.
  const float farZ = std::max(farClipPlane, nearZ * 1.0001f);
  return glm::perspectiveLH_NO(fov, aspect(), nearZ, farZ);
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
  float w = 0;
  const Vec3 ndc = Project(viewProjectionMatrix(), world, w);
  // The camera looks along +z, so the clip w is the depth in front of it.
  return Vec3(ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, w);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  const Vec3 v = WorldToViewportPoint(world);
  return Vec3(v.x * pixelWidth(), v.y * pixelHeight(), v.z);
}

Vec3 Camera::ViewportToWorldPoint(Vec3 viewport) const {
  // tanHalf is half the picture's height at depth 1. With a 90 degree field of view it is 1, so
  // viewport (0.5, 1, 10) lands 10 units ahead and 10 up. The z is depth along the view axis, not
  // distance from the camera.
  const float tanHalf = std::tan(std::clamp(fieldOfView, 1e-3f, 179.0f) * kDeg2Rad * 0.5f);
  const float x = (viewport.x * 2 - 1) * tanHalf * aspect();
  const float y = (viewport.y * 2 - 1) * tanHalf;
  const Transform& t = transform();
  return t.position() + t.rotation() * (Vec3(x, y, 1) * viewport.z);
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  return ViewportToWorldPoint(Vec3(screen.x / pixelWidth(), screen.y / pixelHeight(), screen.z));
}

Ray Camera::ViewportPointToRay(Vec2 viewport) const {
  // The ray starts on the near plane, and the floor on its depth keeps that point apart from the
  // camera; at depth 0 the direction would be a zero vector.
  const Vec3 onNear = ViewportToWorldPoint(Vec3(viewport, std::max(nearClipPlane, 1e-4f)));
  return Ray(onNear, onNear - transform().position());
}

std::vector<RaycastHit> Camera::RaycastAllFromScreen(Vec2 screenPoint, float maxDistance, LayerMask layerMask) {
  Camera* cam = main();
  // Without an enabled main camera there is no ray to cast, so the result is empty.
  if (!cam) return {};
  return Physics::RaycastAll(cam->ScreenPointToRay(screenPoint), maxDistance, layerMask);
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
  return ViewportPointToRay(Vec2(screen.x / pixelWidth(), screen.y / pixelHeight()));
}

void Camera::Describe(TypeBuilder<Camera>& t) {
  SD_FIELDS(t, fieldOfView, nearClipPlane, farClipPlane, clearFlags, backgroundColor, depth);
}

void RegisterCameraType(TypeRegistry& r) {
  TypeInfo& info = SD_REGISTER_TYPE(r, Camera);
  // Each check returns null for a good value and the message for a bad one. Both limits are
  // exclusive, so 0 and 180 are refused. Code that sets the members directly does not pass through
  // here, but projectionMatrix clamps what it reads.
  CheckField(info, "fieldOfView", &Camera::fieldOfView,
             [](float f) { return f > 0 && f < 180 ? nullptr : "a field of view is between 0 and 180 degrees"; });
  CheckField(info, "nearClipPlane", &Camera::nearClipPlane,
             [](float n) { return n > 0 ? nullptr : "the near clip plane must be in front of the camera (above 0)"; });
}

}  // namespace sd
