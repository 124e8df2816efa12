/*
 * Keeps a tree of owned nodes: the parent's child list, or the scene's root list, holds the owning
 * pointer, while parent_ points back without owning. SetParent moves that pointer between lists,
 * then refreshes the pose and the activity flags. Both SetActive and SetParent recompute activity
 * down the subtree first and notify the scene afterwards, if this object's effective state
 * changed. Objects without a scene skip that notice.
 */
#include "platform/scene/GameObject.h"

#include <algorithm>

#include "platform/scene/Scene.h"
#include "platform/scene/SceneAccess.h"
#include "platform/services/Log.h"

namespace sd {

namespace {
TextId DefaultName() {
  static const TextId n = InternId("GameObject");
  return n;
}
TextId DefaultTag() {
  static const TextId t = InternId("Untagged");
  return t;
}
}  // namespace

GameObject::GameObject() : name_(DefaultName()), tag_(DefaultTag()) {}

GameObject::GameObject(std::string_view name) : name_(InternId(name)), tag_(DefaultTag()) {}

GameObject::~GameObject() {
  // Children first, then components, so that nothing outlives what it sits on.
  children_.clear();
  // Left to member destruction, which runs in reverse order of declaration, transform_ would go
  // first and components_ before children_.
  components_.clear();
}

void GameObject::SetLayer(int layer) {
  const int before = layer_;
  // Out-of-range layers are pulled in, not refused: 40 becomes 31 and -1 becomes 0.
  layer_ = static_cast<uint8_t>(std::clamp(layer, 0, 31));
  // The physics world pairs by layer: it looks at the object again.
  if (layer_ != before)
    if (Transform::MoveWatch* w = transform_.moveWatch()) w->Moved();
}

// Updates flags only and runs no hooks; callers keep the old value and use it to decide whether
// the scene must be told.
void GameObject::RecomputeActive(bool parentActive) {
  activeInHierarchy_ = parentActive && activeSelf_;
  for (auto& c : children_) c->RecomputeActive(activeInHierarchy_);
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  const bool was = activeInHierarchy_;
  activeSelf_ = active;
  // A root counts as having an active parent. Under an inactive parent the result stays false, so
  // the switch is stored without a notice.
  RecomputeActive(parent_ ? parent_->activeInHierarchy_ : true);
  if (sceneId_ && was != activeInHierarchy_) SceneAccess::SyncActivity(*scene(), *this, !activeInHierarchy_);
}

namespace {
uint64_t g_hierarchyVersion = 1;
}

uint64_t GameObject::hierarchyVersion() { return g_hierarchyVersion; }

void GameObject::SetParent(GameObject* newParent, bool keepWorld) {
  if (newParent == parent_) return;
  // IsChildOf counts the object itself, so this also refuses making an object its own parent.
  if (newParent && newParent->IsChildOf(*this)) {
    LogError("SetParent: " + name() + " cannot become a child of its own descendant");
    return;
  }
  if (newParent && newParent->sceneId_ != sceneId_) {
    LogError("SetParent: " + name() + " and " + newParent->name() + " are not in the same scene");
    return;
  }
  // Without a scene there is no root list to move from or to, and scene() below would be null.
  if (!sceneId_ && (!parent_ || !newParent)) {
    LogError("SetParent: " + name() + " is part of a template and cannot leave it");
    return;
  }
  // The world pose depends on the ancestors, so it is read before parent_ changes.
  const Vec3 worldPos = transform_.position();
  const Quat worldRot = transform_.rotation();
  const Vec3 worldScale = transform_.lossyScale();

  // Detach.
  std::unique_ptr<GameObject> self;
  auto& from = parent_ ? parent_->children_ : scene()->roots_;
  auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == this; });
  // The owning pointer is held here between the two lists; erasing the entry without moving it out
  // would destroy this object.
  self = std::move(*it);
  from.erase(it);

  parent_ = newParent;
  ++g_hierarchyVersion;
  auto& to = parent_ ? parent_->children_ : scene()->roots_;
  to.push_back(std::move(self));

  if (keepWorld) {
    if (newParent) {
      const Transform& pt = newParent->transform();
      transform_.localPosition_ = pt.InverseTransformPoint(worldPos);
      transform_.localRotation_ = glm::normalize(glm::inverse(pt.rotation()) * worldRot);
      const Vec3 ps = pt.lossyScale();
      // Per axis, a world scale of 6 under a parent scale of 2 becomes 3 locally; a parent scale
      // of 0 gives 0 instead of dividing by it.
      transform_.localScale_ = Vec3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                                    ps.z != 0 ? worldScale.z / ps.z : 0);
    } else {
      transform_.localPosition_ = worldPos;
      transform_.localRotation_ = worldRot;
      transform_.localScale_ = worldScale;
    }
  }
  transform_.dirty_ = false;
  transform_.Invalidate();

  const bool was = activeInHierarchy_;
  RecomputeActive(parent_ ? parent_->activeInHierarchy_ : true);
  if (sceneId_ && was != activeInHierarchy_) SceneAccess::SyncActivity(*scene(), *this, !activeInHierarchy_);
}

GameObject* GameObject::GetChild(int i) const {
  if (i < 0 || i >= childCount()) return nullptr;
  return children_[static_cast<size_t>(i)].get();
}

// A root without a scene searches its own children, does not find itself and so reports 0.
int GameObject::siblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : (sceneId_ ? scene()->roots_ : children_);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return 0;
}

void GameObject::SetSiblingIndex(int index) {
  // Roots keep their order; only objects with a parent can be moved among siblings.
  if (!parent_) return;
  auto& list = parent_->children_;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == this; });
  std::unique_ptr<GameObject> self = std::move(*it);
  list.erase(it);
  // Clamped after the removal: of four siblings three remain, so index 9 becomes 3, the end of the
  // list.
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, std::move(self));
}

GameObject* GameObject::Find(std::string_view path) const {
  const GameObject* cur = this;
  // An empty path gives this object. Empty parts and "." are skipped, so "A//B" equals "A/B",
  // while ".." above a root ends the search with null.
  while (!path.empty() && cur) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      cur = cur->parent_;
      continue;
    }
    const GameObject* next = nullptr;
    for (const auto& c : cur->children_)
      if (c->name() == part && !c->pendingDestroy_) {
        next = c.get();
        break;
      }
    cur = next;
  }
  return const_cast<GameObject*>(cur);
}

std::string GameObject::path() const { return parent_ ? parent_->path() + "/" + name() : name(); }

GameObject* GameObject::root() {
  GameObject* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

bool GameObject::IsChildOf(const GameObject& ancestor) const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (o == &ancestor) return true;
  return false;
}

Component* GameObject::AddComponent(std::unique_ptr<Component> c, const TypeInfo* type, unsigned hookMask) {
  Component* raw = c.get();
  // Owner, type and hook mask are set before the scene hears of the component, so they are in
  // place for whatever it runs then.
  raw->owner_ = this;
  // The templated AddComponent passes no type, so it is looked up from the object's dynamic type.
  raw->type_ = TypeNumber(type ? type : LookupTypeInfo(typeid(*raw)));
  raw->hookMask_ = static_cast<uint16_t>(hookMask);
  components_.push_back(std::move(c));
  if (Scene* s = scene()) SceneAccess::OnComponentAdded(*s, *raw);
  return raw;
}

}  // namespace sd
