/*
 * Moves a person between the runner and the level. When a carried person touches spikes or a brick
 * it is marked as hit, hung under the level and taken out of the Manager's allPpl list; EndSeq
 * does the same on request. The hasHit flag makes the trigger handler work only once per person.
 * Dump and the move methods only change parent, pose or place, and leave the flag and the list
 * alone.
 */
#include "runner/MoveablePlayer.h"

#include <algorithm>

#include "audio/AudioManager.h"
#include "core/LevelData.h"
#include "core/Manager.h"
#include "level_objects/BrickController.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/services/Log.h"
#include "platform/tween/Tween.h"
#include "runner/CarPlayer.h"

namespace game {

void MoveablePlayer::Describe(sd::TypeBuilder<MoveablePlayer>& t) {
  SD_FIELDS(t, playerMats, charAni, rb, capsCol, mr, hasHit, pickedUp);
  SD_OPS(t, EndSeq, Dump, ReAlign, MoveToPoint, SetupBallPlayer);
}

void MoveablePlayer::Awake() {
  // People made by the container sit under the runner: look there first, so
  // two thousand copies do not each search the whole scene.
  for (sd::GameObject* o = gameObject().parent(); o; o = o->parent())
    if (o->name() == "CarPlayer")
      if (CarPlayer* cp = o->GetComponent<CarPlayer>()) {
        carPlayer = cp;
        return;
      }
  // People with no runner above them, such as those standing free in the level, search the scene
  // by name. If none is found, carPlayer stays empty.
  if (sd::GameObject* o = gameObject().scene() ? gameObject().scene()->Find("CarPlayer") : nullptr)
    carPlayer = o->GetComponent<CarPlayer>();
}

sd::GameObject* MoveablePlayer::AncestorUp(sd::GameObject& obj, int levels) {
  sd::GameObject* at = &obj;
  for (int i = 0; i < levels; ++i) {
    // Tested before each step up, so the object with LevelData is never passed. From four levels
    // below it with levels 5, four steps reach it and the fifth round breaks.
    if (at->GetComponent<LevelData>()) break;
    sd::GameObject* up = at->parent();
    if (!up) break;
    at = up;
  }
  return at;
}

void MoveablePlayer::LeaveList() {
  if (!Manager::instance) return;
  auto& list = Manager::instance->allPpl;
  // Removes every entry for this person, keeps the order of the others, and does nothing if it
  // isn't listed.
  list.erase(
      std::remove_if(list.begin(), list.end(), [this](const sd::Ref<MoveablePlayer>& p) { return p.get() == this; }),
      list.end());
}

void MoveablePlayer::KnockOff() {
  // Set first so that further contacts are ignored by OnTriggerEnter.
  hasHit = true;
  gameObject().SetParent(AncestorUp(gameObject(), 5), true);
}

void MoveablePlayer::OnTriggerEnter(sd::Collider& other) {
  if (hasHit) return;
  sd::GameObject& o = other.gameObject();
  if (o.CompareTag("Spikes")) {
    KnockOff();
    sd::Vec3 p = transform().position();
    // Spikes pull the person 3 units down and make its collider solid, but unlike bricks they
    // don't touch the body's kinematic setting.
    p.y -= 3;
    transform().SetPosition(p);
    if (capsCol) capsCol->SetTrigger(false);
    LeaveList();
  } else if (o.CompareTag("Brick")) {
    if (AudioManager* a = Audio()) a->PlayWall("WallSmash");
    o.SetLayer(11);
    KnockOff();
    if (BrickController* brick = o.GetComponent<BrickController>()) brick->HitBrick();
    if (capsCol) capsCol->SetTrigger(false);
    // From here physics moves the body, so it can fall away from the wall.
    if (rb) rb->isKinematic = false;
    LeaveList();
    // Must follow LeaveList: only then does the last carried person see an empty list and tell the
    // runner.
    if (Manager::instance && Manager::instance->allPpl.empty() && carPlayer) carPlayer->SetBallZero();
  }
}

void MoveablePlayer::EndSeq() {
  KnockOff();
  if (capsCol) capsCol->SetTrigger(false);
  if (rb) rb->isKinematic = false;
  // This erases from allPpl, so a caller that goes through that list must loop over a copy.
  LeaveList();
}

void MoveablePlayer::Dump() {
  if (charAni) charAni->Play("Idle");
  // Under the level first, so the turn runs in the plank's final space.
  gameObject().SetParent(AncestorUp(gameObject(), 3), true);
  // Tips the person 90 degrees about its local x axis, from standing to lying, in 0.3 seconds.
  sd::Tween::RotateTo(&gameObject(), {90, 0, 0}).Local().Time(0.3f).Ease(sd::Ease::Linear);
}

void MoveablePlayer::ReAlign(sd::Vec3 moveToPoint) { MoveToPoint(moveToPoint); }

void MoveablePlayer::MoveToPoint(sd::Vec3 moveToPoint) {
  // The target is in the parent's space, so the person keeps its place in the formation while the
  // runner moves during the half second.
  sd::Tween::MoveTo(&gameObject(), moveToPoint).Local().Time(0.5f).Ease(sd::Ease::Linear);
}

void MoveablePlayer::SetupBallPlayer() {
  // With an empty list or an empty first slot the person keeps its present material.
  if (mr && !playerMats.empty() && playerMats[0]) mr->SetMaterial(playerMats[0]);
}

}  // namespace game
