#pragma once
// GameObject: a named node of the scene tree with a tag, a layer, an active
// flag, ordered children, owned components and one embedded Transform.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/ComponentCast.h"
#include "platform/scene/Interned.h"
#include "platform/scene/OwnedList.h"
#include "platform/scene/Transform.h"

namespace sd {

class Scene;
class GameObject;

namespace scene_detail {
// Live scenes by number, slot 0 null: an object keeps its scene's 2-byte
// number instead of an 8-byte pointer (Scene.cpp hands the numbers out).
extern Scene* const* g_scenes;
}  // namespace scene_detail

// A scene object's children and components (and the scene's roots), owned,
// in order (OwnedList.h).
using ChildList = OwnedList<GameObject>;
using ComponentList = OwnedList<Component>;

class GameObject : public Object {
 public:
  GameObject();
  explicit GameObject(std::string_view name);
  ~GameObject() override;

  // ---------------------------------------------------------------- name, tag, layer
  // The object's name ("GameObject" by default); SetName renames it.
  const std::string& name() const { return InternedText(name_); }
  void SetName(std::string_view n) { name_ = InternId(n); }
  // The tag ("Untagged" by default); CompareTag tests it.
  const std::string& tag() const { return InternedText(tag_); }
  void SetTag(std::string_view t) { tag_ = InternId(t); }
  bool CompareTag(std::string_view t) const { return InternedText(tag_) == t; }
  // The layer, 0 to 31, that physics pairs and ray masks read.
  int layer() const { return layer_; }
  void SetLayer(int layer);

  // ---------------------------------------------------------------- activity
  // Whether the object itself is switched on (its parents aside).
  bool activeSelf() const { return activeSelf_; }
  // Active self and every ancestor active, and not waiting for removal.
  bool activeInHierarchy() const { return activeInHierarchy_ && !pendingDestroy_; }
  // Switches the object on or off; components hear OnEnable or OnDisable.
  void SetActive(bool active);
  // Destroyed this frame and not yet freed.
  bool isPendingDestroy() const { return pendingDestroy_; }

  // ---------------------------------------------------------------- transform and hierarchy
  // Its transform: position, rotation and scale, local and world.
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  // The scene this object lives in; null for template prototypes.
  Scene* scene() const { return scene_detail::g_scenes[sceneId_]; }

  // The parent object; null for a root.
  GameObject* parent() const { return parent_; }
  // Moves this object under `parent` (null: to the scene root). keepWorld keeps
  // the world pose; otherwise the local pose is kept.
  void SetParent(GameObject* parent, bool keepWorld = true);
  // Bumped by every change of parent anywhere: whoever caches what lies above
  // an object (the physics world, a collider's body) checks it.
  static uint64_t hierarchyVersion();
  // The direct children, in order: how many, one by index, and this object's own index.
  int childCount() const { return static_cast<int>(children_.size()); }
  GameObject* GetChild(int i) const;
  int siblingIndex() const;
  void SetSiblingIndex(int index);
  // A descendant by relative path ("A/B"); ".." steps to the parent. Inactive
  // objects are found too.
  GameObject* Find(std::string_view path) const;
  // Path from the root, for messages ("Level/KeyArea/CarPlayer").
  std::string path() const;
  // The topmost ancestor (itself for a root).
  GameObject* root();
  bool IsChildOf(const GameObject& ancestor) const;  // itself counts

  // ---------------------------------------------------------------- components
  // Adds a component of type T and runs its lifecycle (Awake, OnEnable when active).
  template <class T>
  T* AddComponent();
  // Adds a component made elsewhere (by the type registry), running its
  // lifecycle as AddComponent does.
  Component* AddComponent(std::unique_ptr<Component> c, const TypeInfo* type, unsigned hookMask);

  // The first component of type T (or derived from it) on this object, all
  // of them, the first on it or an ancestor, and on it or its descendants.
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInParent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

  // Every component, in the order added.
  const ComponentList& components() const { return components_; }

  // Keeps the object across scene changes. The game never changes scene, so
  // nothing reads this beyond reporting it.
  void MarkDontDestroyOnLoad() { dontDestroyOnLoad_ = true; }
  bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }

 private:
  friend class Scene;
  friend class Transform;
  friend struct ObjectAccess;

  void RecomputeActive(bool parentActive);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const;

  // Shared texts (Interned.h): copies of a template name the same ones.
  TextId name_;
  TextId tag_;
  uint8_t layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool pendingDestroy_ = false;
  bool dontDestroyOnLoad_ = false;
  uint16_t sceneId_ = 0;  // its scene's number (Scene.cpp); 0: none
  GameObject* parent_ = nullptr;
  ChildList children_;
  ComponentList components_;
  Transform transform_;
};

// A Transform is only ever the member transform_ of a GameObject, so its
// object lies a fixed distance before it (every GameObject has the same
// layout; offsetof on it is supported by the compilers the project builds with).
inline GameObject& Transform::gameObject() const {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
  constexpr size_t kOffset = offsetof(GameObject, transform_);
#pragma GCC diagnostic pop
  return *reinterpret_cast<GameObject*>(reinterpret_cast<char*>(const_cast<Transform*>(this)) - kOffset);
}

// ------------------------------------------------------------------ templates

template <class T>
T* GameObject::AddComponent() {
  static_assert(std::is_base_of_v<Component, T>);
  return static_cast<T*>(AddComponent(std::make_unique<T>(), nullptr, HookMaskOf<T>()));
}

template <class T>
T* GameObject::GetComponent() const {
  for (const auto& c : components_)
    if (!c->pendingDestroy_)
      if (T* t = ComponentCast<T>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (!c->pendingDestroy_)
      if (T* t = ComponentCast<T>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (T* t = o->GetComponent<T>()) return t;
  return nullptr;
}

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return;
  for (const auto& c : components_)
    if (!c->pendingDestroy_)
      if (T* t = ComponentCast<T>(c.get())) out.push_back(t);
  for (const auto& ch : children_) ch->CollectInChildren(out, includeInactive);
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren(out, includeInactive);
  return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (const auto& ch : children_)
    if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInParent() const {
  return owner_->GetComponentInParent<T>();
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return owner_->GetComponentsInChildren<T>(includeInactive);
}

}  // namespace sd
