/*
 * Writes two counters from the shared Manager into HUD texts. Awake looks up the Text components
 * on the assigned objects, so it has to run before Setup fills in both numbers. After that,
 * UpdateCollected refreshes only the collected one.
 */
#include "ui/CollectedController.h"

#include <string>

#include "audio/AudioManager.h"
#include "core/Manager.h"
#include "platform/ui/Text.h"

namespace game {

void CollectedController::Describe(sd::TypeBuilder<CollectedController>& t) {
  SD_FIELDS(t, aboveCont, collected, plus, plusPrefab, toGo, slash, passedColor, standardColor, ySpacer);
  SD_OPS(t, Setup, UpdateCollected);
}

void CollectedController::Awake() {
  if (collected) collectedText = collected->GetComponent<sd::Text>();
  if (plus) plusText = plus->GetComponent<sd::Text>();
  if (toGo) toGoText = toGo->GetComponent<sd::Text>();
  if (slash) slashText = slash->GetComponent<sd::Text>();
  if (sd::Text* p = plusText.get()) {
    p->SetAlpha(0);
    origPlusScale = p->transform().localScale();
  }
}

void CollectedController::Setup() {
  const Manager& m = *Manager::instance;
  if (sd::Text* c = collectedText.get()) c->text = std::to_string(m.collectedRings);
  if (sd::Text* g = toGoText.get()) g->text = std::to_string(m.ringLimit);
}

// Reads the count from Manager instead of adding to it, so the caller must raise collectedRings
// first, and repeating the call can't count a ring twice.
void CollectedController::UpdateCollected(bool sound) {
  if (sound)
    if (AudioManager* audio = Audio()) audio->Play("Ring");
  if (sd::Text* c = collectedText.get()) c->text = std::to_string(Manager::instance->collectedRings);
}

}  // namespace game
