/*
 * Dresses a breakable plate and later breaks it. Setup stores the factor that Triggered hands
 * back, so Setup comes first.
 */
#include "ui/Multiplier.h"

#include <string>

#include "audio/AudioManager.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Text.h"

namespace game {

void Multiplier::Describe(sd::TypeBuilder<Multiplier>& t) {
  SD_FIELDS(t, ps, text, mr, multiAm);
  SD_OPS(t, Setup);
  // The lambda drops the returned factor, so a call by name gets only the effects.
  t.Op("Triggered", [](Multiplier& self) { self.Triggered(); });
}

void Multiplier::Awake() {
  if (ps) psr = ps->gameObject().GetComponent<sd::ParticleSystemRenderer>();
}

void Multiplier::Setup(const std::shared_ptr<sd::Material>& matIs, int multi) {
  // Without a material the present look stays, but factor and text still change.
  if (matIs) {
    if (sd::MeshRenderer* plate = mr.get()) plate->SetMaterial(matIs);
    if (sd::ParticleSystemRenderer* shards = psr.get()) shards->SetMaterial(matIs);
  }
  multiAm = multi;
  if (sd::Text* t = text.get()) t->text = "X" + std::to_string(multi);
}

int Multiplier::Triggered() {
  // Only the components are disabled; the object stays active.
  if (sd::Text* t = text.get()) t->SetEnabled(false);
  if (sd::MeshRenderer* plate = mr.get()) plate->SetEnabled(false);
  if (sd::ParticleSystem* shards = ps.get()) shards->Play();
  if (AudioManager* audio = Audio()) audio->Play("DestructGlass");
  return multiAm;
}

}  // namespace game
