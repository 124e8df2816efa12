#include "platform/anim/AnimTypes.h"

#include "platform/anim/Animator.h"
#include "platform/anim/CrowdAnimationPlayer.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/ui/Graphic.h"

namespace sd {

void RegisterAnimTypes(TypeRegistry& r) {
  SD_REGISTER(r, Animator, CrowdAnimationPlayer);
  // "alpha" keys write the colour alpha of the UI graphics on the object; the
  // fade factor stays free for CrossFadeAlpha, and what is drawn is both.
  SetAnimAlphaSetter([](GameObject& target, float alpha) {
    bool any = false;
    for (Graphic* g : target.GetComponents<Graphic>()) {
      g->color.a = math::Clamp01(alpha);
      any = true;
    }
    return any;
  });
}

}  // namespace sd
