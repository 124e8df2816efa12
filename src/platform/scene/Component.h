#pragma once
// Component: behaviour and state attached to a scene object. Hooks run only
// while the component is enabled and its object is active in hierarchy.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/scene/Object.h"
#include "platform/scene/Ref.h"

namespace sd {

class GameObject;
class Transform;
class Collider;
struct Collision;
struct PointerEventData;
struct TypeInfo;
class Routine;

// Per-frame hooks that a type overrides; the scene keeps dispatch lists only
// for these, so a component without Update costs nothing per frame.
enum HookBits : unsigned {
  kHookUpdate = 1u << 0,
  kHookLateUpdate = 1u << 1,
  kHookFixedUpdate = 1u << 2,
  kHookStart = 1u << 3,
  // Contact hooks: the physics world asks only the components that have them.
  kHookTriggerEnter = 1u << 4,
  kHookTriggerStay = 1u << 5,
  kHookTriggerExit = 1u << 6,
  kHookCollisionEnter = 1u << 7,
};

namespace component_detail {
// Every type a component has been given, by number less one: a component
// keeps its type's number (4 bytes) instead of a pointer.
inline std::vector<const TypeInfo*> typesByNumber;
}  // namespace component_detail

// The number a component keeps for its type (0: none), given on first use.
uint32_t TypeNumber(const TypeInfo* t);

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  // ---------------------------------------------------------------- identity and state
  // The object it is on, its transform, and the object's name.
  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  const std::string& name() const;

  // Whether it is switched on; SetEnabled switches it (OnEnable / OnDisable).
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Enabled, on an object that is active in hierarchy and not being removed.
  bool isActiveAndEnabled() const;

  // The registered description of this component's type (null for a type
  // that was added in code without registration).
  const TypeInfo* typeInfo() const { return type_ ? component_detail::typesByNumber[type_ - 1] : nullptr; }
  std::string typeName() const;

  // ---------------------------------------------------------------- look-ups, routines and delayed calls
  // Look-ups on the own object.
  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInParent() const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

  // Timed routines owned by this component (see platform/time/Routine.h).
  Routine StartRoutine(Routine routine);
  void StopRoutine(const Routine& routine);
  void StopAllRoutines();

  // Delayed calls of a registered operation by name.
  void Invoke(std::string_view op, float delaySeconds);
  void CancelInvoke(std::string_view op = {});
  bool IsInvoking(std::string_view op = {}) const;

  // ---------------------------------------------------------------- hooks
  // Hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& other) {}
  virtual void OnTriggerStay(Collider& other) {}
  virtual void OnTriggerExit(Collider& other) {}
  virtual void OnCollisionEnter(Collision& collision) {}
  virtual void OnPointerDown(const PointerEventData& e) {}
  virtual void OnPointerDrag(const PointerEventData& e) {}
  virtual void OnPointerUp(const PointerEventData& e) {}
  // True for components that take pointer events (the event system looks for them).
  virtual bool HandlesPointer() const { return false; }

  // Which per-frame and contact hooks (HookBits) its type overrides.
  unsigned hookMask() const { return hookMask_; }

 private:
  friend class GameObject;
  friend class Scene;
  friend struct ObjectAccess;

  GameObject* owner_ = nullptr;
  uint32_t type_ = 0;      // TypeNumber of its registered type
  uint16_t hookMask_ = 0;  // HookBits; narrow, so the flags below share its word
  bool enabled_ : 1 = true;
  bool awoken_ : 1 = false;
  bool enableCalled_ : 1 = false;  // OnEnable ran and OnDisable has not since
  bool started_ : 1 = false;
  bool startQueued_ : 1 = false;
  bool pendingDestroy_ : 1 = false;
};

// The registered description of a C++ component type, or null.
const TypeInfo* LookupTypeInfo(const std::type_info& t);

// Which per-frame and contact hooks a component type overrides, found from the types of
// its member functions: an inherited hook names Component's own function.
template <class T>
constexpr unsigned HookMaskOf() {
  unsigned m = 0;
  if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kHookUpdate;
  if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= kHookLateUpdate;
  if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= kHookFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::Start), void (Component::*)()>) m |= kHookStart;
  using ContactHook = void (Component::*)(Collider&);
  if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), ContactHook>) m |= kHookTriggerEnter;
  if constexpr (!std::is_same_v<decltype(&T::OnTriggerStay), ContactHook>) m |= kHookTriggerStay;
  if constexpr (!std::is_same_v<decltype(&T::OnTriggerExit), ContactHook>) m |= kHookTriggerExit;
  if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnter), void (Component::*)(Collision&)>)
    m |= kHookCollisionEnter;
  return m;
}

}  // namespace sd
