/*
 * Bursts a ring once: the trigger and torus go at once, the particles play for a second, then
 * everything is destroyed.
 */
#include "ui/Ring.h"

#include "platform/reflect/TypeRegistry.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Scene.h"

namespace game {

void Ring::Describe(sd::TypeBuilder<Ring>& t) {
  SD_FIELDS(t, torusRing, ringTrigger, particleSystem);
  SD_OPS(t, BurstRing, ringLetGo);
}

void Ring::BurstRing(sd::GameObject*) {
  // The flag is never cleared, so further hits during that second do nothing.
  if (bursting_) return;
  bursting_ = true;
  if (ringTrigger) ringTrigger->SetActive(false);
  StartRoutine(BurstRout());
}

sd::Routine Ring::BurstRout() {
  if (torusRing) torusRing->SetActive(false);
  if (sd::ParticleSystem* burst = particleSystem.get()) burst->Play();
  co_await sd::Wait(1);
  if (sd::ParticleSystem* burst = particleSystem.get()) sd::Destroy(&burst->gameObject());
  // Comes last because this routine runs on the object.
  sd::Destroy(&gameObject());
}

}  // namespace game
