#pragma once
// The rule for global components: the first copy becomes the instance; a
// second copy removes its own scene object on creation.

#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Scene.h"

namespace sd {

// Call from Awake. True when `self` is (now) the instance; false when another
// copy already was, in which case `self`'s object has been marked for removal.
template <class T>
bool ClaimSingleton(Ref<T>& instance, T& self) {
  T* current = instance.get();
  if (!current) {
    instance = &self;
    return true;
  }
  if (current == &self) return true;
  Destroy(&self.gameObject());
  return false;
}

}  // namespace sd
