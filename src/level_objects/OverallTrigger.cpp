/*
 * Switches a crowd member's animation as it enters or leaves the volume. Both events go through
 * PlayOn, which finds the player on the collider's parent and plays the index it is given.
 */
#include "level_objects/OverallTrigger.h"

#include "platform/anim/CrowdAnimationPlayer.h"
#include "platform/physics/Collider.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Log.h"

namespace game {

void OverallTrigger::PlayOn(sd::Collider& other, int animation) {
  // Other colliders are expected here and pass silently; a tagged one without a player gets a
  // warning.
  if (!other.gameObject().CompareTag("OnCrowdTrigger")) return;
  sd::GameObject* member = other.gameObject().parent();
  sd::CrowdAnimationPlayer* player = member ? member->GetComponent<sd::CrowdAnimationPlayer>() : nullptr;
  if (!player) {
    sd::LogWarning("OverallTrigger: \"OnCrowdTrigger\" " + other.gameObject().path() +
                   " has no crowd player on its parent");
    return;
  }
  player->Play(animation);
}

void OverallTrigger::OnTriggerEnter(sd::Collider& other) { PlayOn(other, 0); }
void OverallTrigger::OnTriggerExit(sd::Collider& other) { PlayOn(other, 1); }

}  // namespace game
