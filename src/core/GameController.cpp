/*
 * Runs the timed screen sequences around a level as coroutines. FinishRoutine plays the ending and
 * opens the complete screen; a tap on next, or a skip, leads to Finish2, which swaps the level and
 * then starts InitialStart to bring the start screen back. Awake looks up the partner components
 * once, and later calls use uiController and levelManager without a null test, so the scene must
 * supply both.
 */
#include "core/GameController.h"

#include "audio/AudioManager.h"
#include "camera/CameraFollow.h"
#include "core/LevelManager.h"
#include "core/Manager.h"
#include "platform/Engine.h"
#include "platform/services/Analytics.h"
#include "platform/services/Log.h"
#include "tools/DragDir.h"
#include "ui/UIController.h"

namespace game {
namespace {

// Null when no engine is running or it holds no analytics service; callers test the result before
// they report.
sd::Analytics* AnalyticsService() {
  sd::Engine* e = sd::Engine::CurrentOrNull();
  return e ? e->Find<sd::Analytics>() : nullptr;
}

}  // namespace

void GameController::Describe(sd::TypeBuilder<GameController>& t) {
  SD_FIELDS(t, uiCont, dragPad, levelMan, cameraFollow, setupLevel);

  SD_OPS(t, StartGame, SetupUI, Setup, OpenWin, OpenComplete, ShowCompleteSeq, RestartLevel, NextLevel, NextTapped,
         ResetLoop);
}

void GameController::Awake() {
  if (uiCont) uiController = uiCont->GetComponent<UIController>();
  if (dragPad) dragDir = dragPad->GetComponent<DragDir>();
  if (levelMan) levelManager = levelMan->GetComponent<LevelManager>();
  if (cameraFollow) camFollow = cameraFollow->GetComponent<CameraFollow>();
  sd::Application::SetTargetFrameRate(30);
}

void GameController::Start() {
  if (Manager::instance->race) StartRoutine(InitialStart(0.7f));
}

void GameController::StartGame() {
  SetupUI();
  levelManager->StartRoutine(levelManager->StartLevel(0.2f));
}

void GameController::SetupUI() { uiController->SetupLevel(Manager::instance->realLevel, setupLevel); }

void GameController::Setup() { SetupUI(); }

void GameController::OpenWin() { uiController->OpenWin(); }

void GameController::OpenComplete(bool fail) { uiController->OpenComplete(fail); }

void GameController::ShowCompleteSeq(bool fail) { uiController->ShowCompleteSeq(fail); }

void GameController::RestartLevel() { StartRoutine(InitialStartRestart()); }

void GameController::NextLevel() { StartRoutine(InitialStart(0.1f)); }

void GameController::NextTapped() {
  uiController->NextTapped();
  StartRoutine(Finish2(false));
}

// Lowers the flag that LevelManager::LoopComplete raises.
void GameController::ResetLoop() { Manager::instance->loopComplete = false; }

sd::Routine GameController::InitialStart(float startDel) {
  co_await sd::Wait(startDel);
  uiController->OpenChangerJust();
  co_await sd::Wait(0.1f);
  OpenWin();
  co_await sd::Wait(1);
  co_await sd::Wait(0.3f);
}

// Waits single frames where InitialStart waits seconds, since RestartRout calls it 2 s after it
// has started the new setup.
sd::Routine GameController::InitialStartRestart() {
  co_await sd::NextFrame();
  uiController->OpenChangerJust();
  co_await sd::NextFrame();
  OpenWin();
}

sd::Routine GameController::FinishRoutine(bool fail, bool skip) {
  Manager& m = *Manager::instance;
  sd::Log("FinishRoutine fail ", fail);
  co_await sd::Wait(0.3f);
  m.gamesInSession += 1;

  if (fail) {
    m.score = 0;
    AudioManager::Vibrate(sd::HapticType::Warning);
    if (sd::Analytics* a = AnalyticsService()) a->Fail(m.realLevel);
    uiController->OpenChangerJust();
    co_await sd::Wait(0.4f);
    co_await sd::Wait(0.4f);
    co_await sd::Wait(0.4f);
  } else if (skip) {
    if (AudioManager* audio = Audio()) audio->PlayDelay("Skip", 0);
    uiController->ShowSkipped();
    AudioManager::Vibrate(sd::HapticType::Success);
    co_await sd::Wait(0.1f);
    if (sd::Analytics* a = AnalyticsService()) a->Complete(m.realLevel, "skipped");
    uiController->OpenChangerJust();
    co_await sd::Wait(0.4f);
    // A skip shows no complete screen on which to tap next, so Finish2 starts from here, and the
    // co_return keeps the shared ending below from opening that screen.
    StartRoutine(Finish2(fail));
    co_return;
  } else {
    if (AudioManager* audio = Audio()) audio->PlayDelay("Confetti", 0.1f);
    uiController->ShowConfetti();
    co_await sd::Wait(0.2f);
    AudioManager::Vibrate(sd::HapticType::Success);
    co_await sd::Wait(0.1f);
    if (sd::Analytics* a = AnalyticsService()) a->Complete(m.realLevel, "completed");
    uiController->OpenChangerJust();
    co_await sd::Wait(0.4f);
  }

  OpenComplete(fail);
  co_await sd::Wait(0.4f);
  ShowCompleteSeq(fail);
}

// The order hides the swap: the changer opens first, SetupInstant and SetupUI replace the level
// and its interface after 0.2 s, and CloseChanger comes last. Closing it earlier would show the
// level being rebuilt.
sd::Routine GameController::Finish2(bool fail) {
  co_await sd::NextFrame();
  uiController->OpenChanger();
  co_await sd::Wait(0.2f);
  uiController->ClearConfetti();
  levelManager->SetupInstant();
  SetupUI();
  co_await sd::Wait(0.1f);
  if (fail) uiController->UpdatePoints(0);
  uiController->CloseChanger();
  co_await sd::NextFrame();
  uiController->NewBest(fail);
  NextLevel();
}

}  // namespace game
