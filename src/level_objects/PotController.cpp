/*
 * Replaces a pane with a burst of particles. Awake looks up the two renderers, Start gives the
 * particles the pane's material, and BreakGlass hides the pane and plays the burst.
 */
#include "level_objects/PotController.h"

#include "platform/reflect/TypeRegistry.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"

namespace game {

void PotController::Describe(sd::TypeBuilder<PotController>& t) {
  SD_FIELDS(t, canvasObj, paneObj, particleSystem);
  SD_OPS(t, BreakGlass);
}

void PotController::Awake() {
  if (paneObj) paneMr = paneObj->GetComponent<sd::Renderer>();
  if (particleSystem) psr = particleSystem->renderer();
}

void PotController::Start() {
  // If either lookup failed, the particles keep their own material.
  if (psr && paneMr) psr->SetSharedMaterial(paneMr->sharedMaterial());
}

void PotController::BreakGlass() {
  if (canvasObj) canvasObj->SetActive(false);
  if (paneObj) paneObj->SetActive(false);
  if (particleSystem) particleSystem->Play();
}

}  // namespace game
