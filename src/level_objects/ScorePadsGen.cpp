/*
 * Builds a row of score pads under this object and labels them. Awake takes the starting z from
 * startObj, so it has to run before Start, which calls Generate. Generate draws a template for
 * each pad, instantiates it at padZ and hands the pad's index and score to its ScorePadController.
 * Setup there paints the floor pieces and writes the score into object names and texts.
 */
#include "level_objects/ScorePadsGen.h"

#include <string>

#include "core/Globals.h"
#include "platform/assets/Instantiate.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/render/MeshRenderer.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"
#include "platform/ui/Text.h"

namespace game {

void ScorePadsGen::Describe(sd::TypeBuilder<ScorePadsGen>& t) {
  SD_FIELDS(t, scorePadPre, startObj, padSize, scorePool);
  SD_OPS(t, Generate);
}

void ScorePadsGen::Awake() {
  // Without startObj, padZ keeps the value it has, 0 by default.
  if (startObj) padZ = startObj->transform().localPosition().z;
}

void ScorePadsGen::Start() { Generate(); }

void ScorePadsGen::Generate() {
  std::vector<sd::GameObject*> looks;
  // Empty slots are dropped here, so the draw below picks among set templates only.
  for (const auto& p : scorePadPre)
    if (p) looks.push_back(p.get());
  if (looks.empty()) {
    sd::LogWarning("ScorePadsGen " + gameObject().path() + " has no pad templates (scorePadPre)");
    return;
  }
  // New looks at every level start; the seed comes from the game's generator
  // so that a replay stays the same game.
  sd::Random& rnd = sd::Random::Get();
  rnd.Reseed();
  // The shorter of the two counts wins: a pool of 15 scores gives 15 pads and a warning, and
  // scores past the 20th go unused.
  const int pads = std::min<int>(kPads, static_cast<int>(scorePool.size()));
  if (pads < kPads)
    sd::LogWarning("ScorePadsGen " + gameObject().path() + ": scorePool has " + std::to_string(scorePool.size()) +
                   " scores for " + std::to_string(kPads) + " pads");
  for (int i = 0; i < pads; ++i) {
    const sd::GameObject* look = looks[static_cast<size_t>(rnd.Range(0, static_cast<int>(looks.size())))];
    sd::GameObject* pad = sd::Instantiate(*look, &gameObject(), {0, 0, padZ}, sd::Quat{1, 0, 0, 0}, sd::Space::Self);
    if (ScorePadController* c = pad->GetComponent<ScorePadController>())
      c->Setup(i, scorePool[static_cast<size_t>(i)]);
    else
      sd::LogWarning("ScorePadsGen: pad " + pad->path() + " has no ScorePadController");
    // padZ is a member and is not reset: from 0 with padSize 195 the pads lie at 0, 195, 390 and
    // so on, and another Generate call would go on from 3900.
    padZ += padSize;
  }
}

// ------------------------------------------------------------------ ScorePadController

void ScorePadController::Describe(sd::TypeBuilder<ScorePadController>& t) { SD_OPS(t, Setup); }

void ScorePadController::Setup(int padId, int scoreNum) {
  sd::GameObject& o = gameObject();
  sd::GameObject* floors = o.GetChild(0);
  sd::GameObject* scores = o.GetChild(1);
  sd::GameObject* texts = o.GetChild(2);
  if (!floors || !scores || !texts) {
    sd::LogWarning("ScorePadController " + o.path() + " needs three children: floors, scores and texts");
    return;
  }
  // Stays null when padId has no material; the floors then keep the template's own look, but the
  // label is still written.
  std::shared_ptr<sd::Material> mat;
  const Globals* g = Globals::instance.get();
  if (g && padId >= 0 && padId < static_cast<int>(g->padMats.size()))
    mat = g->padMats[static_cast<size_t>(padId)];
  else
    sd::LogWarning("ScorePadController " + o.path() + ": no pad material (Globals.padMats) for pad " +
                   std::to_string(padId));
  const std::string label = std::to_string(scoreNum);
  // The number of floor pieces drives the loop, so scores or texts beyond that number are left as
  // they are.
  for (int i = 0; i < floors->childCount(); ++i) {
    if (mat)
      for (sd::MeshRenderer* r : floors->GetChild(i)->GetComponentsInChildren<sd::MeshRenderer>(true))
        r->SetMaterial(mat);
    if (sd::GameObject* s = scores->GetChild(i)) s->SetName(label);
    if (sd::GameObject* tx = texts->GetChild(i))
      if (sd::Text* text = tx->GetComponentInChildren<sd::Text>(true)) text->text = label;
  }
}

}  // namespace game
