/*
 * Keeps one shared list of canvases and derives draw order and hit testing from it. Awake adds
 * each canvas to the list; queries filter it for live outermost canvases, sort them and walk their
 * trees depth first into one bottom-to-top list. RaycastScreen reads that same list backwards, so
 * what is drawn last is hit first.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>

#include "platform/scene/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Input.h"
#include "platform/ui/RectTransform.h"

namespace sd {

namespace {
Canvas::WorldToScreenFn& Projection() {
  static Canvas::WorldToScreenFn fn;
  return fn;
}

// An inactive object cuts off its whole subtree, while a disabled graphic drops only itself and
// its children are still visited.
void Collect(const GameObject& obj, std::vector<Graphic*>& out) {
  if (!obj.activeInHierarchy()) return;
  for (const auto& c : obj.components())
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->isActiveAndEnabled()) out.push_back(g);
  for (int i = 0; i < obj.childCount(); ++i) Collect(*obj.GetChild(i), out);
}

}  // namespace

std::vector<Ref<Canvas>>& Canvas::Registry() {
  static std::vector<Ref<Canvas>> all;
  return all;
}

void Canvas::Describe(TypeBuilder<Canvas>& t) { SD_FIELDS(t, sortOrder, worldSpace); }

void Canvas::Awake() {
  auto& reg = Registry();
  // Dead references are removed only here, so readers of the registry must check each one for
  // null.
  reg.erase(std::remove_if(reg.begin(), reg.end(), [](const Ref<Canvas>& r) { return !r; }), reg.end());
  reg.emplace_back(this);
  if (worldSpace || !isRootCanvas()) return;
  // A screen canvas covers the logical screen, its pivot at the centre.
  Transform& tr = transform();
  tr.SetPositionAndRotation({kScreenWidth * 0.5f, kScreenHeight * 0.5f, 0}, Quat(1, 0, 0, 0));
  tr.SetLocalScale({1, 1, 1});
  if (auto* rt = GetComponent<RectTransform>()) {
    rt->sizeDelta = {kScreenWidth, kScreenHeight};
    rt->pivot = {0.5f, 0.5f};
  }
}

Canvas* Canvas::RootOf(const GameObject& obj) {
  Canvas* found = nullptr;
  // The walk has no early exit: each canvas found higher up replaces the last, so the outermost
  // wins.
  for (const GameObject* o = &obj; o; o = o->parent())
    if (auto* c = o->GetComponent<Canvas>()) found = c;
  return found;
}

bool Canvas::isRootCanvas() const { return RootOf(gameObject()) == this; }

std::vector<Graphic*> Canvas::Graphics() const {
  std::vector<Graphic*> out;
  Collect(gameObject(), out);
  return out;
}

namespace {
std::vector<Canvas*> LiveRoots(std::vector<Ref<Canvas>>& reg, bool world) {
  std::vector<Canvas*> out;
  for (const Ref<Canvas>& r : reg) {
    Canvas* c = r.get();
    // A nested canvas is left out, since the walk from its root already collects its graphics.
    if (c && c->isActiveAndEnabled() && c->worldSpace == world && c->isRootCanvas()) out.push_back(c);
  }
  // Stable, so equal orders keep registry order: A, B, C with orders 1, 0, 1 come out as B, A, C.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
  return out;
}
}  // namespace

std::vector<Canvas*> Canvas::ScreenCanvases() { return LiveRoots(Registry(), false); }
std::vector<Canvas*> Canvas::WorldCanvases() { return LiveRoots(Registry(), true); }

std::vector<Graphic*> Canvas::ScreenDrawList() {
  std::vector<Graphic*> out;
  for (Canvas* c : ScreenCanvases()) Collect(c->gameObject(), out);
  return out;
}

Graphic* Canvas::RaycastScreen(Vec2 screenPoint) {
  const std::vector<Graphic*> list = ScreenDrawList();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if ((*it)->Raycast(screenPoint)) return *it;
  return nullptr;
}

void Canvas::SetWorldToScreen(WorldToScreenFn fn) { Projection() = std::move(fn); }
const Canvas::WorldToScreenFn& Canvas::worldToScreen() { return Projection(); }

}  // namespace sd
