#pragma once
// DiamondShower: counts a bonus of collectibles into the HUD, one per frame,
// with a gem sound for every four.

#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace sd {
class ParticleSystem;
}

namespace game {

class LevelManager;

class DiamondShower : public sd::Component {
 public:
  sd::Ref<sd::GameObject> diamondPre;
  sd::Ref<sd::ParticleSystem> particleSystem;
  sd::Ref<LevelManager> levelManager;

  static void Describe(sd::TypeBuilder<DiamondShower>& t);

  sd::Routine GemIncrease(int bonusAm);
  sd::Routine GemSound(int bonusAm);

 private:
};

}  // namespace game
