/*
 * Keeps one live copy of the shared game state, fills it from the preference store and clears its
 * per-level part. Awake claims the instance and seeds missing keys; Start then loads the stored
 * values, so the seeding has run before the first read. Progress made during play is not written
 * back here.
 */
#include "core/Manager.h"

#include <string>

#include "core/Globals.h"
#include "core/LevelManager.h"
#include "platform/Engine.h"
#include "platform/render/MeshRenderer.h"
#include "platform/services/Analytics.h"
#include "platform/services/Log.h"
#include "platform/services/Preferences.h"
#include "runner/CarPlayer.h"

namespace game {

// Built on the first call and shared afterwards. A key added here gets seeded by SetSaved, but
// reaches a field only if SetData reads it too.
const std::vector<Manager::SavedKey>& Manager::SavedKeys() {
  static const std::vector<SavedKey> keys = {
      {"sfx", 1},          {"vibe", 1},      {"bestScore", 0},  {"character", 0}, {"stars", 0},
      {"currentLevel", 0}, {"realLevel", 0}, {"interLevel", 0}, {"carLevel", 0},  {"starsCollected", 0},
  };
  return keys;
}

void Manager::Describe(sd::TypeBuilder<Manager>& t) {
  SD_FIELDS(t, level, interLevel, realLevel, starsCollected, starsLimit, starsPickedUp, starsInPlay, gamesInSession,
            score, bestTriggered, newLevelTriggered, levelUp);

  SD_FIELDS(t, race, controlType, vibeConfig, showHand, ringLimit, levelManager);

  SD_FIELDS(t, allowShot, cameraStarted, allowXcam, currentPercent, hasStarted, pickedUp, resetOrigs, loopComplete,
            currentLeadBall, currentLeadBallMr, colorPercent, regTap, tapReg, lockedColorPercent, isSearching,
            collectedRings, totalRings, blocksCount, blocksMatched);

  SD_FIELDS(t, carPlayer, allowYcam, camX, alignSection, beamDist, capsHit, startShapesTypes, currentShapeNum,
            totalShapes, shapesMade, percentIs, targetShapeSize, totalPlayerColliders, colliderCounter, firstCollide,
            boulderShapeSize, isTriggerBoulder, penScale, finishedLinePassed);

  SD_OPS(t, SetSaved, SetData, HideHand, ShowHand, ResetLevelState);
}

// The first copy to wake becomes the instance and survives scene changes; a copy that wakes later
// destroys itself, so the state of the run carries over.
void Manager::Awake() {
  Manager* current = instance.get();
  if (!current) {
    gameObject().MarkDontDestroyOnLoad();
    instance = this;
    sd::Log("--------- MANAGER AWAKE -------------");
    if (auto* engine = sd::Engine::CurrentOrNull())
      if (auto* analytics = engine->Find<sd::Analytics>()) analytics->Initialize();
    SetSaved();
  } else if (current != this) {
    // A second copy never touches the store.
    sd::Destroy(&gameObject());
  }
}

// A destroyed duplicate must not clear the reference to the live copy, hence the test.
void Manager::OnDestroy() {
  if (instance.get() == this) instance.Reset();
}

void Manager::Start() {
  if (instance.get() == this) SetData();
}

// Keys already present are left alone, so saved progress survives a new launch.
void Manager::SetSaved() {
  for (const SavedKey& k : SavedKeys())
    if (!sd::PlayerPrefs::HasKey(k.key)) sd::PlayerPrefs::SetInt(k.key, k.defaultValue);
}

void Manager::SetData() {
  level = sd::PlayerPrefs::GetInt("currentLevel");
  // Only 0..2 are ever stored by the game; a store written by something else
  // starts at the first template rather than indexing past the tables.
  if (level < 0 || level > 2) {
    sd::LogWarning("Manager SetData: stored \"currentLevel\" " + std::to_string(level) +
                   " is outside 0..2; starting at level 0");
    // Corrects the field alone: a stored 7 gives level 0 here while the preference still holds 7.
    level = 0;
  }
  interLevel = sd::PlayerPrefs::GetInt("interLevel");
  realLevel = sd::PlayerPrefs::GetInt("realLevel");
  starsCollected = sd::PlayerPrefs::GetInt("starsCollected");
  sd::Log("Manager SetData");
  sd::Log("Manager.instance.level ", level);
  sd::Log("Manager.instance.realLevel ", realLevel);
  if (Globals* g = Globals::instance.get()) g->currentLevel = g->LevelAt(level);
}

void Manager::HideHand() { levelManager->HideHand(); }

void Manager::ShowHand() { levelManager->ShowHand(); }

// Saved progress and run totals such as realLevel, gamesInSession and score are kept, and so is
// isTriggerBoulder, which the boulders raise and lower themselves. A new per-level field needs its
// own line here, or its last value carries into the next level.
void Manager::ResetLevelState() {
  allPpl.clear();
  penScale = 0;
  capsHit = 3;
  pickedUp = false;
  hasStarted = false;
  shapesMade = 0;
  percentIs = 0;
  targetShapeSize = 0;
  totalPlayerColliders = 0;
  firstCollide = true;
  allowShot = false;
  lockedColorPercent = 0;
  tapReg = 0;
  // A tap of an earlier level must not keep the HUD's colour flashing frozen.
  regTap = false;
  colorPercent = 0;
  finishedLinePassed = false;
  isSearching = false;
  collectedRings = 0;
  starsInPlay = 3;
  starsPickedUp = 0;
  loopComplete = false;
  blocksCount = 0;
  blocksMatched = 0;
  puzzleWon = false;
}

}  // namespace game
