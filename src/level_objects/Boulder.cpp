#include "level_objects/Boulder.h"

#include "audio/AudioManager.h"
#include "core/Manager.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Haptics.h"

namespace game {

void Boulder::Describe(sd::TypeBuilder<Boulder>& t) { SD_FIELDS(t, hasHitGround, isTriggerBoulder, isGrid); }

void Boulder::OnEnable() {
  if (isTriggerBoulder && Manager::instance) Manager::instance->isTriggerBoulder = true;
}

void Boulder::OnDisable() {
  if (isTriggerBoulder && Manager::instance) Manager::instance->isTriggerBoulder = false;
}

void Boulder::OnCollisionEnter(sd::Collision& c) {
  if (hasHitGround) return;
  const sd::GameObject* other = c.gameObject();
  if (!other || !other->CompareTag("Ground")) return;
  hasHitGround = true;
  if (AudioManager* a = Audio()) a->Play("GroundLand");
  AudioManager::Vibrate(sd::HapticType::Medium);
}

void Boulder::OnTriggerEnter(sd::Collider& other) {
  Manager* m = Manager::instance.get();
  if (!m || !m->isTriggerBoulder || !other.gameObject().CompareTag("NewShapeColliders")) return;
  other.SetEnabled(false);
  if (m->firstCollide) m->firstCollide = false;
  ++m->colliderCounter;
}

}  // namespace game
