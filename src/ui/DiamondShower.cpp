/*
 * Pays out a bonus through two independent coroutines, one raising the count and one playing
 * sounds; a caller wanting both must start both.
 */
#include "ui/DiamondShower.h"

#include "audio/AudioManager.h"
#include "core/LevelManager.h"
#include "platform/render/ParticleSystem.h"

namespace game {

void DiamondShower::Describe(sd::TypeBuilder<DiamondShower>& t) {
  SD_FIELDS(t, diamondPre, particleSystem, levelManager);
  SD_OPS(t, GemIncrease, GemSound);
}

sd::Routine DiamondShower::GemIncrease(int bonusAm) {
  for (int c = 0; c < bonusAm; ++c) {
    levelManager->UpdateCollected(false);
    co_await sd::NextFrame();
  }
}

// Integer division sets the number of sounds: a bonus of 10 gives two, and one below 4 gives none.
sd::Routine DiamondShower::GemSound(int bonusAm) {
  for (int c = 0; c < bonusAm / 4; ++c) {
    if (AudioManager* audio = Audio()) audio->PlayOneShot("GemPickup");
    co_await sd::Wait(0.1f);
  }
}

}  // namespace game
