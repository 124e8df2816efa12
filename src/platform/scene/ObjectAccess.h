#pragma once
// Internals for the template loader and the copier, which build object trees
// outside the scene without running any lifecycle.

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
    ref.type_ = type;
    ref.hookMask_ = hookMask;
    o.components_.push_back(std::move(c));
    return ref;
  }
  static void SetEnabledFlag(Component& c, bool on) { c.enabled_ = on; }
};

}  // namespace sd
