#include "level_objects/StartBucketController.h"

#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/tween/Tween.h"

namespace game {

void StartBucketController::Describe(sd::TypeBuilder<StartBucketController>& t) {
  SD_FIELDS(t, tipRotate, tipping, freeMode);
  SD_OPS(t, TipBucket, FreeBucket);
}

void StartBucketController::Awake() { rb = GetComponent<sd::Rigidbody>(); }

void StartBucketController::FixedUpdate() {
  if (tipping) transform().Rotate(tipRotate, sd::Space::Self);
}

void StartBucketController::TipBucket() {
  sd::Ref<sd::GameObject> self(&gameObject());
  // "UnloadSlice" is offered to whatever the bucket carries; nobody needs to
  // answer it, so an unanswered one stays quiet.
  sd::Tween::RotateTo(self, tipRotate).Local().Time(0.6f).OnComplete([self] {
    if (sd::GameObject* o = self.get(); o && !o->isPendingDestroy()) sd::SendMessage(*o, "UnloadSlice");
  });
}

void StartBucketController::FreeBucket() {
  if (freeMode && rb) rb->constraints = sd::kFreezeNone;
}

}  // namespace game
