#pragma once
// Camera: a perspective view of the scene. Left-handed, looking along its
// object's +z with +y up. Screen points are logical pixels of the portrait
// screen (1080 x 1920, origin bottom left); a screen point's z is the
// distance in front of the camera along its forward axis.
//
// The main camera is the first enabled camera, on an active object, whose
// object carries the tag "MainCamera".

#include <vector>

#include "platform/math/Math.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Ray.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"

namespace sd {

class TypeRegistry;

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };
template <>
struct EnumNames<CameraClearFlags> {
  static constexpr std::pair<const char*, int> items[] = {
      {"Skybox", 0}, {"SolidColor", 1}, {"Depth", 2}, {"Nothing", 3}};
};

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.192f, 0.302f, 0.475f, 1.0f};
  int depth = 0;  // cameras draw in increasing depth

  // The main camera (see above), or null.
  static Camera* main();
  // Enabled cameras on active objects, in the order they were enabled.
  static std::vector<Camera*> allCameras();

  float aspect() const;  // width / height of the logical screen
  // The logical screen's size in pixels.
  float pixelWidth() const;
  float pixelHeight() const;

  // World to camera space (no scale); camera space looks along +z.
  Mat4 worldToCameraMatrix() const;
  // Camera space to clip space, depth -1..1 (OpenGL convention).
  Mat4 projectionMatrix() const;
  Mat4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

  // A world point on the screen; z is its distance in front of the camera.
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 WorldToViewportPoint(Vec3 world) const;  // x, y in 0..1 across the screen
  // The world point at a screen point and distance, or a viewport point.
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Vec3 ViewportToWorldPoint(Vec3 viewport) const;
  // From the near plane through the screen point.
  Ray ScreenPointToRay(Vec2 screen) const;
  Ray ScreenPointToRay(Vec3 screen) const { return ScreenPointToRay(Vec2(screen)); }
  Ray ViewportPointToRay(Vec2 viewport) const;
  // All hits of the main camera's ray through a point of the logical screen
  // (see Physics::RaycastAll). Nothing without a main camera.
  static std::vector<RaycastHit> RaycastAllFromScreen(Vec2 screenPoint, float maxDistance = kInfinity,
                                                      LayerMask layerMask = LayerMask::Everything());

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<Camera>& t);
};

// Registers Camera with the type registry.
void RegisterCameraType(TypeRegistry& r);

}  // namespace sd
