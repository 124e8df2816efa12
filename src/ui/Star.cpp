/*
 * Marks a star as collected and swaps its mesh for a sound and particles, until Reset brings the
 * mesh back.
 */
#include "ui/Star.h"

#include "audio/AudioManager.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"

namespace game {

void Star::Describe(sd::TypeBuilder<Star>& t) {
  SD_FIELDS(t, hasCollected);
  SD_OPS(t, Collect, Reset);
}

void Star::Awake() {
  mr = GetComponent<sd::MeshRenderer>();
  ps = GetComponent<sd::ParticleSystem>();
}

void Star::Collect() {
  hasCollected = true;
  // Only the renderer goes off; the object stays active, so its particle system can still play.
  if (sd::MeshRenderer* r = mr.get()) r->SetEnabled(false);
  if (AudioManager* audio = Audio()) audio->Play("Star");
  if (sd::ParticleSystem* p = ps.get()) p->Play();
}

void Star::Reset() {
  hasCollected = false;
  if (sd::MeshRenderer* r = mr.get()) r->SetEnabled(true);
}

}  // namespace game
