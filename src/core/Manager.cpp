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

const std::vector<Manager::SavedKey>& Manager::SavedKeys() {
  static const std::vector<SavedKey> keys = {
      {"sfx", 1},          {"vibe", 1},       {"bestScore", 0},  {"character", 0},
      {"stars", 0},        {"currentLevel", 0}, {"realLevel", 0}, {"interLevel", 0},
      {"carLevel", 0},     {"starsCollected", 0},
  };
  return keys;
}

void Manager::Describe(sd::TypeBuilder<Manager>& t) {
  t.Field("level", &Manager::level);
  t.Field("interLevel", &Manager::interLevel);
  t.Field("realLevel", &Manager::realLevel);
  t.Field("starsCollected", &Manager::starsCollected);
  t.Field("starsLimit", &Manager::starsLimit);
  t.Field("starsPickedUp", &Manager::starsPickedUp);
  t.Field("starsInPlay", &Manager::starsInPlay);
  t.Field("gamesInSession", &Manager::gamesInSession);
  t.Field("score", &Manager::score);
  t.Field("bestTriggered", &Manager::bestTriggered);
  t.Field("newLevelTriggered", &Manager::newLevelTriggered);
  t.Field("levelUp", &Manager::levelUp);

  t.Field("race", &Manager::race);
  t.Field("controlType", &Manager::controlType);
  t.Field("vibeConfig", &Manager::vibeConfig);
  t.Field("showHand", &Manager::showHand);
  t.Field("ringLimit", &Manager::ringLimit);
  t.Field("levelManager", &Manager::levelManager);

  t.Field("allowShot", &Manager::allowShot);
  t.Field("cameraStarted", &Manager::cameraStarted);
  t.Field("allowXcam", &Manager::allowXcam);
  t.Field("currentPercent", &Manager::currentPercent);
  t.Field("hasStarted", &Manager::hasStarted);
  t.Field("pickedUp", &Manager::pickedUp);
  t.Field("resetOrigs", &Manager::resetOrigs);
  t.Field("loopComplete", &Manager::loopComplete);
  t.Field("currentLeadBall", &Manager::currentLeadBall);
  t.Field("currentLeadBallMr", &Manager::currentLeadBallMr);
  t.Field("colorPercent", &Manager::colorPercent);
  t.Field("regTap", &Manager::regTap);
  t.Field("tapReg", &Manager::tapReg);
  t.Field("lockedColorPercent", &Manager::lockedColorPercent);
  t.Field("isSearching", &Manager::isSearching);
  t.Field("collectedRings", &Manager::collectedRings);
  t.Field("totalRings", &Manager::totalRings);
  t.Field("blocksCount", &Manager::blocksCount);
  t.Field("blocksMatched", &Manager::blocksMatched);

  t.Field("carPlayer", &Manager::carPlayer);
  t.Field("allowYcam", &Manager::allowYcam);
  t.Field("camX", &Manager::camX);
  t.Field("alignSection", &Manager::alignSection);
  t.Field("beamDist", &Manager::beamDist);
  t.Field("capsHit", &Manager::capsHit);
  t.Field("startShapesTypes", &Manager::startShapesTypes);
  t.Field("currentShapeNum", &Manager::currentShapeNum);
  t.Field("totalShapes", &Manager::totalShapes);
  t.Field("shapesMade", &Manager::shapesMade);
  t.Field("percentIs", &Manager::percentIs);
  t.Field("targetShapeSize", &Manager::targetShapeSize);
  t.Field("totalPlayerColliders", &Manager::totalPlayerColliders);
  t.Field("colliderCounter", &Manager::colliderCounter);
  t.Field("firstCollide", &Manager::firstCollide);
  t.Field("boulderShapeSize", &Manager::boulderShapeSize);
  t.Field("isTriggerBoulder", &Manager::isTriggerBoulder);
  t.Field("penScale", &Manager::penScale);
  t.Field("finishedLinePassed", &Manager::finishedLinePassed);

  t.Op("SetSaved", &Manager::SetSaved);
  t.Op("SetData", &Manager::SetData);
  t.Op("HideHand", &Manager::HideHand);
  t.Op("ShowHand", &Manager::ShowHand);
}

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

void Manager::OnDestroy() {
  if (instance.get() == this) instance.Reset();
}

void Manager::Start() {
  if (instance.get() == this) SetData();
}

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

}  // namespace game
