/*
 * Fills an area with copies of a figure template and removes single figures on contact. Start
 * takes the origin from a marker object and starts a routine, which waits and then calls Generate.
 * Generate uses startX, startY and startZ as a cursor that moves along each row and then back to
 * the next. In a figure, the trigger component finds its Enemy on the parent and passes a tagged
 * contact on to Remove.
 */
#include "level_objects/EnemyGen.h"

#include "platform/anim/Animator.h"
#include "platform/assets/Instantiate.h"
#include "platform/physics/Collider.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Scene.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"

namespace game {

namespace {
// The random offset staggers the row starts: with the marker at x = 20, a row begins between -130
// and -80.
float RowStartX(const sd::GameObject& top) {
  return top.transform().position().x + sd::Random::Get().Range(-150.0f, -100.0f);
}
}  // namespace

// ------------------------------------------------------------------ EnemyGen

void EnemyGen::Describe(sd::TypeBuilder<EnemyGen>& t) { SD_FIELDS(t, startPosTop, enemySmall); }

void EnemyGen::Start() {
  if (!startPosTop || !enemySmall) {
    sd::LogWarning("EnemyGen " + gameObject().path() + ": needs startPosTop and enemySmall; no dancers");
    return;
  }
  startX = RowStartX(*startPosTop);
  const sd::Vec3 top = startPosTop->transform().position();
  startY = top.y;
  startZ = top.z;
  StartRoutine(GenRout());
}

sd::Routine EnemyGen::GenRout() {
  co_await sd::Wait(3);
  Generate();
}

void EnemyGen::Generate() {
  if (!startPosTop || !enemySmall) return;
  // Inside the level copy (the generator's grandparent, else its parent), so
  // that a rebuild of the level takes the field with it.
  sd::GameObject* parent = gameObject().parent();
  if (parent && parent->parent()) parent = parent->parent();
  const sd::Quat none(1, 0, 0, 0);
  for (int row = 0; row < kRows; ++row) {
    for (int i = 0; i < kPerRow; ++i) {
      sd::Instantiate(*enemySmall, parent, {startX, startY, startZ}, none, sd::Space::World);
      // The 39 gaps in a row of 40 add up to between 780 and 3120 units.
      startX += sd::Random::Get().Range(20.0f, 80.0f);
    }
    // The cursor is not put back after the last row: startZ ends 4200 below the marker (140 rows
    // of 30), so another call lays its rows beyond the first field.
    startZ -= 30;
    startX = RowStartX(*startPosTop);
  }
}

// ------------------------------------------------------------------ Enemy

void Enemy::Describe(sd::TypeBuilder<Enemy>& t) { SD_FIELDS(t, charAnimator); }

void Enemy::Start() {
  if (!charAnimator) return;
  charAnimator->Play("HipHopSway");
  charAnimator->SetFloat("DanceSpeed", sd::Random::Get().Range(0.4f, 2.0f));
}

void Enemy::Remove() {
  if (hasDestroyed || gameObject().isPendingDestroy()) return;
  sd::Destroy(&gameObject());
}

// ------------------------------------------------------------------ EnemyTrigger

void EnemyTrigger::Awake() {
  if (sd::GameObject* p = gameObject().parent()) enemy = p->GetComponent<Enemy>();
}

void EnemyTrigger::OnTriggerEnter(sd::Collider& other) {
  if (enemy && other.gameObject().CompareTag("BoxTrigger")) enemy->Remove();
}

}  // namespace game
