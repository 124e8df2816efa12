#include "platform/ui/EventSystem.h"

#include <cmath>

#include "platform/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"

namespace sd {

EventSystem* EventSystem::GetOrNull() {
  Engine* e = Engine::CurrentOrNull();
  return e ? e->Find<EventSystem>() : nullptr;
}

EventSystem& EventSystem::Get() {
  EventSystem* s = GetOrNull();
  if (!s) throw NullReferenceError("no EventSystem is running (AddStandardSystems)");
  return *s;
}

namespace {
bool TakesPointer(const Component& c) { return c.isActiveAndEnabled() && c.HandlesPointer(); }

// The handlers of an object, collected before any runs: a handler may add or
// remove components.
std::vector<Ref<Component>> HandlersOf(const GameObject& obj) {
  std::vector<Ref<Component>> out;
  for (const auto& c : obj.components())
    if (TakesPointer(*c)) out.emplace_back(c.get());
  return out;
}

// From the object hit upwards, the first object with a pointer handler. This
// walk lets a press on a button's label or icon reach the button, as a player
// expects; an object with its own handler keeps the press to itself.
GameObject* HandlerObject(GameObject* hit) {
  for (GameObject* o = hit; o; o = o->parent())
    for (const auto& c : o->components())
      if (TakesPointer(*c)) return o;
  return nullptr;
}

template <class Hook>
void Deliver(GameObject* target, const PointerEventData& e, const char* name, Hook hook) {
  if (!target) return;
  for (const Ref<Component>& r : HandlersOf(*target)) {
    Component* c = r.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    Scene::Guard(*c, name, [&] { (c->*hook)(e); });
  }
}
}  // namespace

Graphic* EventSystem::RaycastGraphic(Vec2 screenPoint) { return Canvas::RaycastScreen(screenPoint); }

GameObject* EventSystem::Raycast(Vec2 screenPoint) {
  Graphic* g = RaycastGraphic(screenPoint);
  return g ? &g->gameObject() : nullptr;
}

GameObject* EventSystem::PressTargetAt(Vec2 screenPoint) { return HandlerObject(Raycast(screenPoint)); }

void EventSystem::OnInput(float) {
  Engine* e = Engine::CurrentOrNull();
  Input* input = e ? e->Find<Input>() : nullptr;
  if (!input) return;
  // Copied: a handler may queue samples of its own (a scripted tap).
  const std::vector<PointerSample> samples = input->frameSamples();
  for (const PointerSample& s : samples) Process(s);
}

void EventSystem::Process(const PointerSample& s) {
  switch (s.action) {
    case PointerAction::Down:
      if (held_) Up(lastPos_, false);
      Down(s.position);
      break;
    case PointerAction::Move:
      if (held_) Move(s.position);
      lastPos_ = s.position;
      break;
    case PointerAction::Up:
      if (held_) Up(s.position, true);
      lastPos_ = s.position;
      break;
  }
}

void EventSystem::Down(Vec2 p) {
  held_ = true;
  lastPos_ = p;
  GameObject* hit = Raycast(p);
  GameObject* target = HandlerObject(hit);
  lastHit_ = hit;
  lastTarget_ = target;
  data_ = PointerEventData{};
  data_.position = p;
  data_.pressPosition = p;
  data_.pointerPress = target;
  data_.hitObject = hit;
  Deliver(target, data_, "OnPointerDown", &Component::OnPointerDown);
}

void EventSystem::Move(Vec2 p) {
  const Vec2 delta = p - lastPos_;
  if (delta.x == 0 && delta.y == 0) return;
  data_.delta = delta;
  data_.position = p;
  lastPos_ = p;
  if (!data_.dragging && glm::length(p - data_.pressPosition) >= dragThreshold_) data_.dragging = true;
  if (!data_.dragging) return;
  data_.hitObject = Raycast(p);
  Deliver(data_.pointerPress.get(), data_, "OnPointerDrag", &Component::OnPointerDrag);
}

void EventSystem::Up(Vec2 p, bool allowClick) {
  held_ = false;
  data_.delta = p - lastPos_;
  data_.position = p;
  lastPos_ = p;
  GameObject* target = data_.pointerPress.get();
  GameObject* hit = Raycast(p);
  data_.hitObject = hit;
  Deliver(target, data_, "OnPointerUp", &Component::OnPointerUp);
  // A click: released over the object that took the press.
  if (allowClick && target && HandlerObject(hit) == target && target->activeInHierarchy()) {
    std::vector<Ref<Button>> buttons;
    for (Button* b : target->GetComponents<Button>()) buttons.emplace_back(b);
    for (const Ref<Button>& r : buttons)
      if (Button* b = r.get()) Scene::Guard(*b, "Click", [&] { b->Click(); });
  }
  data_.dragging = false;
}

}  // namespace sd
