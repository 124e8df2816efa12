#include "platform/anim/AnimTypes.h"

#include "platform/anim/Animator.h"
#include "platform/anim/CrowdAnimationPlayer.h"
#include "platform/reflect/TypeRegistry.h"

namespace sd {

void RegisterAnimTypes() {
  TypeRegistry& r = TypeRegistry::Get();
  r.Register<Animator>("Animator");
  r.Register<CrowdAnimationPlayer>("CrowdAnimationPlayer");
}

}  // namespace sd
