#pragma once
// Ref<T>: a generation-checked handle to a scene object or a component. It
// resolves to the live object, or to null once that object has been removed.
// Every stored reference in the engine and the game is a Ref; raw pointers
// never outlive the call that obtained them.

#include <string>
#include <type_traits>

#include "platform/scene/Object.h"

namespace sd {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : handle_(p ? static_cast<const Object*>(p)->handle() : Handle{}) {}
  Ref(T& p) : Ref(&p) {}
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  // A reference to a base type narrowed to T; null when the object is not a T.
  template <class U>
  static Ref Cast(const Ref<U>& other) {
    return Ref(dynamic_cast<T*>(other.get()));
  }
  static Ref FromHandle(Handle h) {
    Ref r;
    r.handle_ = h;
    return r;
  }

  T* get() const {
    Object* o = Object::Resolve(handle_);
    return o ? static_cast<T*>(o) : nullptr;
  }
  T* operator->() const { return &deref(); }
  T& operator*() const { return deref(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }

  // The generation-checked handle it holds.
  Handle handle() const { return handle_; }
  // Makes it null.
  void Reset() { handle_ = {}; }

 private:
  friend struct RefAccess;  // loaders fill references in place (RefAccess.h)
  T& deref() const {
    T* p = get();
    if (!p) throw NullReferenceError("null reference");
    return *p;
  }
  Handle handle_;
};

}  // namespace sd
