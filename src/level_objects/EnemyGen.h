#pragma once
// The dancer field: EnemyGen fills a large area with dancing figures 3 s
// after its level copy is made (140 rows of 40, random spacing); each figure
// (Enemy) dances at its own speed, and goes as soon as a collider tagged
// "BoxTrigger" enters the volume of its EnemyTrigger child.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace sd {
class Animator;
class Collider;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class EnemyGen : public sd::Component {
 public:
  static constexpr int kRows = 140;
  static constexpr int kPerRow = 40;

  sd::Ref<sd::GameObject> startPosTop;  // marks the first row
  sd::Ref<sd::GameObject> enemySmall;   // the figure template (carries an Enemy)
  float startX = 0, startY = 0, startZ = 0;

  void Start() override;
  sd::Routine GenRout();
  // Creates the whole field now (the routine does it 3 s in).
  void Generate();

  static void Describe(sd::TypeBuilder<EnemyGen>& t);
};

class Enemy : public sd::Component {
 public:
  sd::Ref<sd::Animator> charAnimator;
  bool hasDestroyed = false;

  void Start() override;
  // Removes the figure, once.
  void Remove();

  static void Describe(sd::TypeBuilder<Enemy>& t);
};

class EnemyTrigger : public sd::Component {
 public:
  sd::Ref<Enemy> enemy;  // found on creation on the parent

  void Awake() override;
  void OnTriggerEnter(sd::Collider& other) override;

  static void Describe(sd::TypeBuilder<EnemyTrigger>& t) {}
};

}  // namespace game
