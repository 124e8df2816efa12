#pragma once
// Internals for the template loader and the copier, which build object trees
// outside the scene without running any lifecycle, and for the one-pass
// look-ups by type (ComponentKinds.h).

#include <memory>

#include "platform/scene/GameObject.h"

namespace sd {

struct ObjectAccess {
  static void SetActiveFlag(GameObject& o, bool active) {
    o.activeSelf_ = active;
    o.RecomputeActive(o.parent_ ? o.parent_->activeInHierarchy_ : true);
  }
  static GameObject& AppendChild(GameObject& parent, std::unique_ptr<GameObject> child) {
    GameObject& c = *child;
    c.parent_ = &parent;
    parent.children_.push_back(std::move(child));
    c.RecomputeActive(parent.activeInHierarchy_);
    return c;
  }
  static std::unique_ptr<GameObject> DetachChild(GameObject& parent, int index) {
    auto it = parent.children_.begin() + index;
    std::unique_ptr<GameObject> c = std::move(*it);
    parent.children_.erase(it);
    c->parent_ = nullptr;
    return c;
  }
  static Component& AppendComponent(GameObject& o, std::unique_ptr<Component> c, const TypeInfo* type,
                                    unsigned hookMask) {
    Component& ref = *c;
    ref.owner_ = &o;
    ref.type_ = TypeNumber(type);
    ref.hookMask_ = static_cast<uint16_t>(hookMask);
    o.components_.push_back(std::move(c));
    return ref;
  }
  static void SetEnabledFlag(Component& c, bool on) { c.enabled_ = on; }
  // Removed this frame: look-ups by type pass over it.
  static bool IsPendingDestroy(const Component& c) { return c.pendingDestroy_; }
  // A copy's name, tag and layer are the original's (the texts are shared, not copied).
  static void CopyIdentity(GameObject& dst, const GameObject& src) {
    dst.name_ = src.name_;
    dst.tag_ = src.tag_;
    dst.layer_ = src.layer_;
  }
  // Room for what a copy will hold, so building it allocates each list once.
  static void Reserve(GameObject& o, size_t components, size_t children) {
    o.components_.reserve(components);
    o.children_.reserve(children);
  }
};

}  // namespace sd
