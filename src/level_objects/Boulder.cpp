/*
 * Lets boulders count the shape cells they touch and sounds the first landing. Boulders marked
 * isTriggerBoulder share one open count, and Manager's flag stays raised while it is above zero.
 * That flag gates the counting in OnTriggerEnter.
 */
#include "level_objects/Boulder.h"

#include "audio/AudioManager.h"
#include "core/Manager.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Haptics.h"

namespace game {

void Boulder::Describe(sd::TypeBuilder<Boulder>& t) { SD_FIELDS(t, hasHitGround, isTriggerBoulder, isGrid); }

namespace {
int openBoulders = 0;  // active boulders that keep the count open
}  // namespace

void Boulder::OnEnable() {
  if (!isTriggerBoulder || opensCount_) return;
  opensCount_ = true;
  ++openBoulders;
  if (Manager::instance) Manager::instance->isTriggerBoulder = true;
}

void Boulder::OnDisable() { CloseCount(); }
void Boulder::OnDestroy() { CloseCount(); }

// Disabling and destroying both lead here; opensCount_ lets each boulder give up its place once.
// With two open, the first close leaves 1 and the flag raised, the second clears it.
void Boulder::CloseCount() {
  if (!opensCount_) return;
  opensCount_ = false;
  --openBoulders;
  // A level rebuilt after a restart may have opened its own boulders first.
  if (openBoulders == 0 && Manager::instance) Manager::instance->isTriggerBoulder = false;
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
  // Switched off before counting, so a cell adds one however many boulders reach it.
  other.SetEnabled(false);
  if (m->firstCollide) m->firstCollide = false;
  ++m->colliderCounter;
}

}  // namespace game
