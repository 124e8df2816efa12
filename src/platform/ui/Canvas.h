#pragma once
// Canvas: the root of a user-interface tree. A screen canvas covers the logical
// screen: on creation its object is placed at the screen's centre (540, 960)
// with no rotation and unit scale, and its rect (when it has one) covers the
// screen, so its children's local positions are pixels from the centre and
// their world positions are screen pixels. A world canvas (`worldSpace`) stays
// where the scene puts it, measures in world units and draws with the scene;
// it takes no pointer events.
//
// Order: a canvas draws its subtree in tree order, parents before children and
// later siblings on top; hit tests go the other way. Root canvases stack by
// `sortOrder` (higher on top; equal orders in creation order). A canvas inside
// another one is part of that one's tree and draws in place.

#include <functional>
#include <optional>
#include <vector>

#include "platform/math/Math.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"

namespace sd {

class Graphic;

class Canvas : public Component {
 public:
  int sortOrder = 0;
  bool worldSpace = false;

  static void Describe(TypeBuilder<Canvas>& t);
  void Awake() override;

  // The outermost canvas above `obj` (itself included), or null.
  static Canvas* RootOf(const GameObject& obj);
  bool isRootCanvas() const;

  // Graphics of this canvas's tree that are drawn (enabled, active in
  // hierarchy), bottom first.
  std::vector<Graphic*> Graphics() const;

  // Live root canvases, active and enabled, bottom first (by sortOrder).
  static std::vector<Canvas*> ScreenCanvases();
  static std::vector<Canvas*> WorldCanvases();
  // Every drawn graphic of the screen canvases, bottom first.
  static std::vector<Graphic*> ScreenDrawList();
  // The topmost drawn pointer-target graphic of the screen canvases under the
  // point, or null.
  static Graphic* RaycastScreen(Vec2 screenPoint);

  // World-to-screen projection for world canvases; the camera installs it.
  // It returns nothing for points behind the camera.
  using WorldToScreenFn = std::function<std::optional<Vec2>(Vec3)>;
  static void SetWorldToScreen(WorldToScreenFn fn);
  static const WorldToScreenFn& worldToScreen();

 private:
  static std::vector<Ref<Canvas>>& Registry();
};

}  // namespace sd
