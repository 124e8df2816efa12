/*
 * Runs a level from setup to ending. SetupLevel resets the shared state in Manager and has
 * BuildLevel replace the level copy; StartLevel then sets the runner going and opens the input. A
 * finish passes through LevelFinished and FinalRout to LevelComplete, which advances the counters
 * and hands over to GameController, while a failure passes through RestartLevel and RestartRout
 * back to SetupLevel. levelEnded_ and levelCounted_ keep a copy from ending or counting twice, and
 * BuildLevel clears both. The waits are coroutine suspensions, so other calls can arrive between
 * two steps.
 */
#include "core/LevelManager.h"

#include <string>

#include "audio/AudioManager.h"
#include "camera/CameraFollow.h"
#include "camera/LookAtController.h"
#include "core/GameController.h"
#include "core/Globals.h"
#include "core/KeyArea.h"
#include "core/LeaderControler.h"
#include "core/LevelContract.h"
#include "core/LevelData.h"
#include "core/Manager.h"
#include "core/NewPickerController.h"
#include "platform/Engine.h"
#include "platform/assets/Instantiate.h"
#include "platform/reflect/LoadContext.h"
#include "platform/render/Material.h"
#include "platform/render/RenderSettings.h"
#include "platform/services/Analytics.h"
#include "platform/services/Log.h"
#include "platform/services/Preferences.h"
#include "platform/services/Trace.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "runner/CarPlayer.h"
#include "runner/DragDirCreate.h"
#include "ui/HandController.h"
#include "ui/UIController.h"

namespace game {
namespace {

// Dereferences the shared instance without a test, so Manager must exist before anything here
// runs.
Manager& M() { return *Manager::instance; }

sd::Analytics* AnalyticsService() {
  sd::Engine* e = sd::Engine::CurrentOrNull();
  return e ? e->Find<sd::Analytics>() : nullptr;
}

void TraceEnd(const char* result) { sd::TraceEvent("level", {{"event", "end"}, {"result", result}}); }

}  // namespace

void LevelManager::Describe(sd::TypeBuilder<LevelManager>& t) {
  SD_FIELDS(t, spentCellsCont, lookAtController, cameraCont, newPicker, drag, levelProps, gameCont, uiCont,
            leaderControler, otherSkybox, joystickGO, joystickImage, joystickPaddle, skip, handController, tuteGames);

  SD_OPS(t, SetupLevel, SetupInstant, StartLevel, GenDel, HideHand, ShowHand, TuteSelect, UpdateCollected,
         ChangeCamBack, ChangeCamNormal, EnterStartTrigger, EnterNewShapeTrigger, ShowPercent, HidePercentDel,
         PointerDown, DragPlayerNew, PointerUp, ForceDownPlayer, StartDraw, LevelFinished, LevelComplete, RestartLevel,
         LevelSkip, FinishedSetLean, ShowFail, Fall);
  SD_OPS(t, GetStartLasersPos, FollowOnLasers, MoveLasers);
}

void LevelManager::Awake() {
  if (gameCont) gameController = gameCont->GetComponent<GameController>();
  if (drag) {
    dragDirCreate = drag->GetComponent<DragDirCreate>();
    dragImage = drag->GetComponent<sd::Image>();
  }
  if (cameraCont) cameraFollow = cameraCont->GetComponent<CameraFollow>();
  if (uiCont) uiController = uiCont->GetComponent<UIController>();

  // --level: one template plays for every level index.
  if (sd::Engine* e = sd::Engine::CurrentOrNull()) {
    const std::string& rel = e->options().levelOverride;
    if (!rel.empty()) {
      // A template that fails to load is logged and overrideTemplate_ stays empty, so TemplateFor
      // falls back to levelProps.
      try {
        overrideTemplate_ = e->assets().LoadTemplate(rel);
      } catch (const sd::LoadError& err) {
        sd::LogError(std::string("LevelManager: the level ") + rel + " cannot be played: " + err.what());
      }
    }
  }
}

void LevelManager::Start() {
  if (otherSkybox) sd::RenderSettings::SetSkybox(otherSkybox);
  if (sd::EventSystem* es = sd::EventSystem::GetOrNull()) es->SetDragThreshold(10);
  level = sd::PlayerPrefs::GetInt("currentLevel");
  if (gameController) gameController->setupLevel = level;
  StartRoutine(SetupLevel(0.1f));
  SetJoystickTarget(false);
}

void LevelManager::SetJoystickTarget(bool on) {
  if (sd::Image* img = joystickImage.get()) img->raycastTarget = on;
}

// Turns a level index into its template. The override wins for every index; otherwise an index
// outside levelProps gives null, as does an entry that cannot be loaded. BuildLevel takes null as
// the sign to stop.
sd::GameObject* LevelManager::TemplateFor(int index) const {
  if (sd::GameObject* t = overrideTemplate_.get()) return t;
  if (index < 0 || index >= static_cast<int>(levelProps.size())) return nullptr;
  // Reading the entry can throw a LoadError; catching it here keeps one broken template from
  // ending the setup routine that asked for it.
  try {
    return levelProps[static_cast<size_t>(index)].get();
  } catch (const sd::LoadError& err) {
    sd::LogError(std::string("LevelManager: the level ") + levelProps[static_cast<size_t>(index)].file() +
                 " cannot be played: " + err.what());
    return nullptr;
  }
}

// ------------------------------------------------------------------ setup

sd::Routine LevelManager::SetupLevel(float delIs) {
  co_await sd::Wait(delIs);
  Manager& m = M();

  // Has to come before BuildLevel, which writes carPlayer, totalShapes and currentShapeNum into
  // the same Manager.
  m.ResetLevelState();
  {
    // Empties the container by replacing it: destroying the old object takes its children along.
    // Name, parent and local position are read first, so that the new object can stand in the same
    // place.
    sd::GameObject* old = spentCellsCont.get();
    sd::GameObject* parent = old ? old->parent() : nullptr;
    const std::string name = old ? old->name() : std::string("SpentCells");
    const sd::Vec3 at = old ? old->transform().localPosition() : sd::Vec3(0);
    if (old) sd::Destroy(old);
    sd::GameObject* fresh = gameObject().scene()->CreateObject(name, parent);
    fresh->transform().SetLocalPosition(at);
    spentCellsCont = fresh;
  }

  if (LookAtController* look = lookAtController.get()) look->Reset();
  // Goes straight to the camera, because this class's own ChangeCamNormal also needs a runner, and
  // at the first setup there is none yet.
  if (CameraFollow* cam = cameraFollow.get()) cam->ChangeCamNormal();
  if (UIController* ui = uiController.get()) ui->HidePercent();

  if (AudioManager* audio = Audio()) {
    // Ends the loop that ForceDownPlayer started, which would otherwise play on into the new
    // level.
    audio->Stop("IdleRev");
    audio->Stop("Rev2");
    audio->ResetRev();
  }

  // Rearms ForceDownPlayer, so the idle loop starts again on the next first press.
  firstPress = true;
  if (LeaderControler* leader = leaderControler.get()) leader->SetupLeader();
  SetJoystickTarget(false);

  if (sd::GameObject* joy = joystickGO.get()) {
    // Schemes 1 and 2 hide the joystick and scheme 0 shows it outside a race; in the remaining
    // cases it keeps the state it had.
    if (m.controlType == 1 || m.controlType == 2)
      joy->SetActive(false);
    else if (m.controlType == 0 && !m.race)
      joy->SetActive(true);
  }

  // Must precede the camera step below, which follows the carPlayer found in the new copy.
  BuildLevel();

  if (HandController* hand = handController.get()) hand->StopTapHand();
  if (gameController) gameController->Setup();
  m.currentPercent = 0;
  // A level without its runner has been reported already; the camera keeps its place.
  if (CameraFollow* cam = cameraFollow.get(); cam && carPlayer) cam->SetCameraPosStatic(m.levelUp, carPlayer.get());
  // LevelComplete raised this flag for the camera placement above, so it is lowered only after
  // that call has read it.
  m.levelUp = false;
  m.cameraStarted = true;
  Invoke("GenDel", 0.5f);
}

// Replaces the level copy. The references into the old copy are cleared first, so a build that
// stops early leaves nulls and not links to a destroyed level. A missing template or KeyArea is
// logged and ends the build.
void LevelManager::BuildLevel() {
  Manager& m = M();
  if (levelObject) sd::Destroy(levelObject.get());
  levelObject = nullptr;
  lData = nullptr;
  keyArea = nullptr;
  carPlayer = nullptr;
  otherCarPlayer = nullptr;
  start = nullptr;
  finish = nullptr;
  m.carPlayer = nullptr;
  // A new copy is a new level: its first ending will be acted on.
  levelEnded_ = false;
  levelCounted_ = false;

  sd::GameObject* prototype = TemplateFor(m.level);
  if (!prototype) {
    sd::LogError("LevelManager: no level template for level " + std::to_string(m.level) + " (levelProps holds " +
                 std::to_string(levelProps.size()) + ")");
    return;
  }
  // The prototype itself is not played; each setup copies it afresh, so changes made during play
  // do not carry over into a restart.
  sd::GameObject* copy = sd::Instantiate(*prototype, &gameObject());
  levelObject = copy;
  lData = copy->GetComponent<LevelData>();
  if (LevelData* data = lData.get()) data->gameObject().SetActive(true);
  sd::TraceEvent("level", {{"event", "setup"}, {"template", m.level}});

  const LevelLayout layout = ReadLevelLayout(*copy);
  keyArea = layout.keyArea;
  if (!keyArea) {
    sd::LogError("LevelManager: level " + copy->name() + " has no KeyArea on its child 1");
    return;
  }
  // A level past the end of the table leaves currentShapeNum as it is: with two entries, level 2
  // sets nothing.
  if (m.level >= 0 && m.level < static_cast<int>(m.startShapesTypes.size()))
    m.currentShapeNum = m.startShapesTypes[static_cast<size_t>(m.level)];
  m.totalShapes = keyArea->totalShapes;

  if (layout.runner) carPlayer = layout.runner->GetComponent<CarPlayer>();
  start = layout.start;
  finish = layout.finish;
  m.carPlayer = carPlayer;
  if (layout.secondRunner) otherCarPlayer = layout.secondRunner->GetComponent<CarPlayer>();
  if (!carPlayer) sd::LogError("LevelManager: level " + copy->name() + " has no CarPlayer on KeyArea's child 0");

  // In a race the list starts over with the player's runner alone.
  if (m.race) competitors = {carPlayer};
}

// Hides the old copy at once, because it is destroyed only when the routine reaches BuildLevel.
void LevelManager::SetupInstant() {
  if (LevelData* data = lData.get()) data->gameObject().SetActive(false);
  StartRoutine(SetupLevel(0));
}

sd::Routine LevelManager::StartLevel(float delIs) {
  co_await sd::Wait(delIs);
  Manager& m = M();
  uiController->StartGameProg();
  // The hand appears for the first tuteGames games: with a value of 2, counts 0 and 1 show it.
  // FinishRoutine raises the count and a restart does not pass there, so replaying a failed level
  // uses up no tutorial game.
  if (m.gamesInSession < tuteGames && m.controlType == 0)
    if (HandController* hand = handController.get()) {
      hand->StartTextOnly();
      hand->StartHandAnimation();
    }

  co_await sd::NextFrame();
  if (sd::Analytics* a = AnalyticsService()) a->Start(m.realLevel);
  sd::TraceEvent("level", {{"event", "start"}});
  sd::Log("Starting level here");

  if (m.controlType == 0 || m.controlType == 1) {
    if (drag) drag->SetActive(true);
    m.isSearching = true;
  } else if (m.controlType == 2) {
    if (drag) drag->SetActive(true);
  }
  sd::Log("LevelManager --------- Moving In startLevel ", m.gamesInSession);
  // Held false until StartPlayer has run 0.2 s later, so that code which tests it, such as
  // ColorPicker, stays quiet until the runner is under way.
  m.allowShot = false;
  m.cameraStarted = true;

  co_await sd::Wait(0.2f);
  carPlayer->StartPlayer();
  if (sd::Image* img = dragImage.get()) img->raycastTarget = true;
  m.allowShot = true;
}

void LevelManager::GenDel() { carPlayer->GenSpawner(); }

void LevelManager::HideHand() {
  if (HandController* hand = handController.get()) {
    hand->StopTapText();
    hand->StopHandAnimation();
  }
}

void LevelManager::ShowHand() {
  // Once the finish line is passed, a late call must not bring the tap text back.
  if (!M().finishedLinePassed)
    if (HandController* hand = handController.get()) hand->StartTapText(false);
}

void LevelManager::TuteSelect() {}

void LevelManager::UpdateCollected(bool sound) {
  M().collectedRings += 1;
  uiController->UpdateCollected(sound);
}

void LevelManager::ChangeCamBack() {
  // Trigger group 1 belongs to the back camera and group 0 to the normal one, so runner and camera
  // have to switch together.
  carPlayer->ChangeTriggerGroup(1);
  cameraFollow->ChangeCamBack();
}

void LevelManager::ChangeCamNormal() {
  carPlayer->ChangeTriggerGroup(0);
  cameraFollow->ChangeCamNormal();
}

void LevelManager::EnterStartTrigger() {
  sd::Log("Level Manager - EnterStartTrigger ---- ");
  if (sd::Image* img = dragImage.get()) img->raycastTarget = true;
}

void LevelManager::EnterNewShapeTrigger() {
  sd::Log("Level Manager - EnterNewShapeTrigger ---- ");
  if (uiController) uiController->HidePercent();
}

// Scores a shape from 0 to 70 by the share of the target that was touched. The count is held
// between 0 and targetSize: 6 of 8 gives 52.5, 10 of 8 gives 70. An empty target gives 0 and
// avoids the division by zero.
float LevelManager::ShapeMatch(int touched, int targetSize) {
  if (targetSize <= 0) return 0;
  const int t = touched < 0 ? 0 : (touched > targetSize ? targetSize : touched);
  return 70.0f * static_cast<float>(t) / static_cast<float>(targetSize);
}

void LevelManager::ShowPercent() {
  Manager& m = *Manager::instance;
  if (AudioManager* a = Audio()) a->Play("PassBarrier");
  ++m.shapesMade;
  // The division by 70 below turns this score back into a share: with three shapes, a score of 35
  // adds 0.5 / 3, about 0.17.
  m.percentIs = ShapeMatch(m.colliderCounter, m.targetShapeSize);
  // The runner's progress overwrites currentPercent every frame while it
  // follows the track; the sum is what the meter shows when it stops.
  if (m.totalShapes != 0) m.currentPercent += m.percentIs / 70 / static_cast<float>(m.totalShapes);
  sd::Log("LevelManager - ShowPercent ", m.currentPercent);
  if (uiController) uiController->ShowPercent("Percent");
  // True for the last shape: with a total of 3, the third call hides the meter after 3 s. Before
  // that, EnterNewShapeTrigger hides it.
  if (m.totalShapes == m.shapesMade) Invoke("HidePercentDel", 3);
}

void LevelManager::HidePercentDel() {
  if (uiController) uiController->HidePercent();
}

// ------------------------------------------------------------------ drag pad

void LevelManager::PointerDown() { carPlayer->PointerDown(); }

void LevelManager::DragPlayerNew(float xDiff, float yDiff) { carPlayer->DragPlayerNew(xDiff, yDiff); }

void LevelManager::PointerUp() {
  M().pickedUp = false;
  carPlayer->PointerUp();
  if (M().gamesInSession < tuteGames) textTute = true;
}

void LevelManager::GetStartLasersPos() {
  if (carPlayer) carPlayer->GetStartLasersPos();
}
void LevelManager::FollowOnLasers() {
  if (carPlayer) carPlayer->FollowOnLasers();
}
void LevelManager::MoveLasers(sd::Vec2 moveAms) {
  if (carPlayer) carPlayer->MoveLasers(moveAms);
}

void LevelManager::ForceDownPlayer() {
  // Only the idle loop is tied to the first press after a setup; the picker is started on every
  // press.
  if (firstPress) {
    firstPress = false;
    if (AudioManager* audio = Audio()) audio->PlayLoop("IdleRev");
  }
  if (NewPickerController* picker = newPicker.get()) picker->StartPicker();
}

void LevelManager::StartDraw() {}

// The three position arguments are ignored. The flag is up and the pad has stopped taking pointers
// before the template's hooks run, so a hook already finds the loop closed.
void LevelManager::LoopComplete(const std::vector<sd::Vec3>&, const std::vector<sd::Vec3>&, sd::Vec3) {
  HideHand();
  if (sd::Image* img = dragImage.get()) img->raycastTarget = false;
  M().loopComplete = true;
  if (KeyArea* hub = keyArea.get()) sd::InvokeAll(hub->onLoopComplete);
}

// ------------------------------------------------------------------ endings

void LevelManager::LevelFinished(bool fail, int bonusAm) {
  // A finish and a fall can both be reported for the same copy; the first one decides and later
  // ones are dropped.
  if (levelEnded_) {
    sd::Log("LevelManager - LevelFinished ignored: this level has already ended");
    return;
  }
  levelEnded_ = true;
  if (HandController* hand = handController.get()) hand->StopHandAnimation();
  if (joystickPaddle) joystickPaddle->SetActive(false);
  M().allowShot = false;
  SetJoystickTarget(false);
  if (HandController* hand = handController.get()) hand->StopTapText();
  StartRoutine(FinalRout());
}

// Gives the picker's MoveOff a frame of its own between the closing of the input and the
// completion.
sd::Routine LevelManager::FinalRout() {
  co_await sd::NextFrame();
  if (NewPickerController* picker = newPicker.get()) picker->MoveOff();
  co_await sd::NextFrame();
  LevelComplete(false, false);
}

// Advances and saves the progress. levelEnded_ cannot guard this method, since LevelFinished has
// already set it when FinalRout arrives here; that is why levelCounted_ exists.
void LevelManager::LevelComplete(bool fail, bool skipped) {
  // The progress of one level is counted once, whoever calls.
  if (levelCounted_) {
    sd::Log("LevelManager - LevelComplete ignored: this level has already been completed");
    return;
  }
  levelCounted_ = true;
  // Needed for a skip, which comes here without LevelFinished; a finish or fall reported
  // afterwards is then ignored.
  levelEnded_ = true;
  Manager& m = M();
  sd::Log("LevelComplete ");
  TraceEnd(fail ? "failed" : skipped ? "skipped" : "completed");
  m.levelUp = true;
  if (!fail) {
    // Read before level goes up, so it is the record of the level just completed.
    if (Globals* g = Globals::instance.get()) g->lastLevel = g->LevelAt(m.level);
    m.newLevelTriggered = true;
    m.interLevel = 0;
    m.level += 1;
    m.realLevel += 1;
    // level runs 0, 1, 2 and back to 0, while realLevel goes on counting.
    if (m.level > 2) m.level = 0;
  }
  gameController->StartRoutine(gameController->FinishRoutine(fail, skipped));
  // Stored in this same call, so the saved progress does not wait for the finish sequence to play
  // out.
  sd::PlayerPrefs::SetInt("realLevel", m.realLevel);
  sd::PlayerPrefs::SetInt("currentLevel", m.level);
  sd::PlayerPrefs::SetInt("interLevel", m.interLevel);
  gameController->setupLevel = level;
}

void LevelManager::ShowFail() {
  sd::Log("LevelManager - ShowFail");
  uiController->ShowPercent("Fail");
}

void LevelManager::RestartLevel(bool winchOn) {
  if (levelEnded_) {
    sd::Log("LevelManager - RestartLevel ignored: this level has already ended");
    return;
  }
  levelEnded_ = true;
  TraceEnd("failed");
  ShowFail();
  HideHand();
  if (AudioManager* audio = Audio()) audio->Play("Restart");
  M().allowShot = false;
  if (NewPickerController* picker = newPicker.get()) picker->MoveOff();
  StartRoutine(RestartRout(winchOn));
}

sd::Routine LevelManager::RestartRout(bool winchOn) {
  if (winchOn) {
    co_await sd::Wait(0.2f);
    if (CarPlayer* runner = carPlayer.get()) runner->WinchBack();
    co_await sd::Wait(7);
  } else {
    co_await sd::Wait(0.5f);
  }
  co_await sd::Wait(0.5f);
  uiController->OpenChanger();
  co_await sd::Wait(0.5f);
  // The setup runs beside this routine and is not awaited; the 2 s below give it time to build the
  // copy before the start screen returns and the changer closes.
  StartRoutine(SetupLevel(0));
  co_await sd::Wait(2);
  gameController->RestartLevel();
  uiController->CloseChanger();
}

void LevelManager::LevelSkip() {
  if (levelEnded_) {
    sd::Log("LevelManager - LevelSkip ignored: this level has already ended");
    return;
  }
  sd::Log("Level Skip ---- Level Manager");
  if (skip) skip->SetActive(false);
  // The tutorial's panel goes with the skipped level, as it does at a finish
  // or a restart; left up, it would stand on the next start screen.
  HideHand();
  if (AudioManager* audio = Audio()) audio->Play("Click");
  M().cameraStarted = false;
  LevelComplete(false, true);
}

void LevelManager::Fall(bool hasFinished) {
  HideHand();
  StartRoutine(FallRout(hasFinished));
}

// The outcome is settled 0.7 s after the fall (0.4 + 0.3). levelEnded_ is not set until then, so
// another ending reported in between takes precedence.
sd::Routine LevelManager::FallRout(bool hasFinished) {
  co_await sd::Wait(0.4f);
  if (CameraFollow* cam = cameraFollow.get()) cam->ChangeCamFall();
  co_await sd::Wait(0.3f);
  // A fall after the finish still counts as a completed level.
  if (hasFinished)
    LevelFinished(false, -1);
  else
    RestartLevel(false);
}

// Stops the camera and the input but does not end the level; the progress counts only once
// LevelFinished is called.
void LevelManager::FinishedSetLean() {
  Manager& m = M();
  m.cameraStarted = false;
  m.allowShot = false;
  SetJoystickTarget(false);
  if (AudioManager* audio = Audio()) {
    audio->PlayDelay("Honk", 0.1f);
    audio->PlayDelay("Honk", 0.8f);
  }
}

}  // namespace game
