/*
 * Answers a component's questions through its owner and passes enable changes on to the scene.
 */
#include "platform/scene/Component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneAccess.h"

namespace sd {

Transform& Component::transform() const { return owner_->transform(); }

const std::string& Component::name() const { return owner_->name(); }

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Without an owner in a scene, as in a template, the flag changes alone.
  if (owner_ && owner_->scene()) SceneAccess::SyncComponent(*owner_->scene(), *this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !pendingDestroy_ && owner_ && owner_->activeInHierarchy();
}

std::string Component::typeName() const {
  // Unregistered types fall back to the demangled C++ name. __cxa_demangle returns malloc'd
  // memory, hence std::free as the deleter.
  if (const TypeInfo* t = typeInfo()) return t->name;
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status),
                                           std::free);
  return status == 0 && d ? std::string(d.get()) : std::string(typeid(*this).name());
}

}  // namespace sd
