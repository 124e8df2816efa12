/*
 * Turns calls from the game and the buttons into changes on the canvas: screens open, layers fade,
 * texts change and messages go on to the message controller. Awake resolves the working references
 * from the objects the scene supplies, so it must come before the other operations; Start then
 * schedules the first uncovering. The best-score calls share Manager's bestTriggered flag:
 * UpdatePoints sets it, ChangeNewBest reads it and NewBest clears it, so their order matters. Many
 * parts are skipped when missing, but the two screens and the game controller are used directly
 * and have to be present.
 */
#include "ui/UIController.h"

#include <string>

#include "audio/AudioManager.h"
#include "core/GameController.h"
#include "core/Manager.h"
#include "platform/render/ParticleSystem.h"
#include "platform/services/Preferences.h"
#include "platform/services/Trace.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/CollectedController.h"
#include "ui/ColorFlashing.h"
#include "ui/LevelComplete.h"
#include "ui/MessageController.h"
#include "ui/NewStarsMeter.h"
#include "ui/ProgressCircleController.h"
#include "ui/ProgressCircleGameController.h"
#include "ui/ScreenController.h"
#include "ui/StarsMeter.h"
#include "ui/UiHelpers.h"

namespace game {

void TraceScreen(const char* op) { sd::TraceEvent("screen", {{"op", op}}); }

namespace {

template <class T>
sd::Ref<T> On(const sd::Ref<sd::GameObject>& o) {
  // An unset object gives an empty reference instead of a lookup on nothing, so Awake can run with
  // parts of the scene left out.
  return o ? sd::Ref<T>(o->GetComponent<T>()) : sd::Ref<T>();
}

void PlayClick() {
  if (AudioManager* audio = Audio()) audio->Play("Click");
}

}  // namespace

void UIController::Describe(sd::TypeBuilder<UIController>& t) {
  // Only what the scene supplies is listed; the references Awake works out, such as winScreen and
  // confettiPs, are left out, so a new looked-up field belongs in Awake instead.
  SD_FIELDS(t, uiMan, startArrowLeft, startArrowRight, progCirc, gameProg, collectedController, tuteText, mess, starsM,
            score, scoreText, percentController, best, bestText, bestTextCF, bestScore, bestScoreText, screens,
            levelComplete, newVehicle, gameCont, changer, changerUnder, newStars, tutePoses, fillPoses, pointerPoses,
            confetti, confettiCont, drawline, arrow, above, levelTextComp, levelCompButtonText, passed, failColor,
            passedColor, emojiFail, emojiPassed);

  // DelFade and StopBest are also started by name through Invoke, so a rename here has to reach
  // those strings too.
  SD_OPS(t, SetupLevel, StartGameProg, OpenWin, PlayTapped, OpenComplete, ShowCompleteSeq, NextTapped, OpenChanger,
         CloseChanger, OpenChangerJust, CloseChangerJust, DelFade, ShowConfetti, ClearConfetti, UpdateCollected,
         UpdatePoints, NewBest, StopBest, ChangeNewBest, FirstTap, StartArrows, StopArrows, ShowTuteText, HideTuteText,
         UpdateStarsMeter, OverFull, ShowComplete, ShowSkipped, ShowTryAgain, CloseMain, Encourage, PerfectHead,
         ShowPercent, HidePercent, StartSeq, StartMultiplier, StarCollected, Recover);
}

void UIController::Awake() {
  startArrowLeftText = On<sd::Text>(startArrowLeft);
  startArrowRightText = On<sd::Text>(startArrowRight);
  progressCircleCont = On<ProgressCircleController>(progCirc);
  gameProgCont = On<ProgressCircleGameController>(gameProg);
  messController = On<MessageController>(mess);
  starsMeter = On<StarsMeter>(starsM);
  // The size checks keep a short list from being read past its end; with one entry completeScreen
  // stays empty, and OpenComplete and NextTapped need it.
  if (!screens.empty()) winScreen = On<ScreenController>(screens[0]);
  if (screens.size() > 1) completeScreen = On<ScreenController>(screens[1]);
  newVehicleText = On<sd::Text>(newVehicle);
  newVehicleCf = On<ColorFlashing>(newVehicle);
  gameController = On<GameController>(gameCont);
  changerScreen = On<sd::Image>(changer);
  changerScreenUnder = On<sd::Image>(changerUnder);
  newStarsMeter = On<NewStarsMeter>(newStars);
  confettiPs.clear();
  for (const auto& c : confetti) confettiPs.push_back(On<sd::ParticleSystem>(c));
  arrowText = On<sd::Text>(arrow);
  aboveText = On<sd::Text>(above);
  levelTextCompText = On<sd::Text>(levelTextComp);
  passedRT = On<sd::RectTransform>(passed);

  // The cover keeps the alpha the scene gives it: a full cover hides the
  // first level while it is built.
  ui::SetAlpha(changerScreenUnder, 0);
  ui::SetAlpha(startArrowLeftText, 0);
  ui::SetAlpha(startArrowRightText, 0);
  ui::SetAlpha(arrowText, 0);
  ui::SetAlpha(aboveText, 0);
  ui::SetAlpha(newVehicleText, 0);
}

// Gives the cover one second over the scene before DelFade clears it in another 0.4, so the level
// is in full view after about 1.4 seconds.
void UIController::Start() { Invoke("DelFade", 1.0f); }

// ------------------------------------------------------------------ screens

void UIController::SetupLevel(int level, int setupLevel) {
  TraceScreen("SetupLevel");
  if (CollectedController* c = collectedController.get()) c->Setup();
  ui::SetActive(gameProg, false);
  // At realLevel 1 the text gets alpha 1; from level 2 on it gets 0, which also hides what the
  // level before left showing.
  ui::SetAlpha(aboveText, Manager::instance->realLevel < 2 ? 1.0f : 0.0f);
  // A skip's banner is still fading when the next level is built behind the
  // cover; it must not show over that level's start screen.
  if (MessageController* mc = messController.get()) mc->HideSkipped();
}

void UIController::StartGameProg() {
  TraceScreen("StartGameProg");
  ui::SetActive(gameProg, true);
  if (ProgressCircleGameController* p = gameProgCont.get()) p->Setup();
}

void UIController::OpenWin() {
  TraceScreen("OpenWin");
  winScreen->Open();
  Manager& m = *Manager::instance;
  if (m.newLevelTriggered) m.newLevelTriggered = false;
}

void UIController::PlayTapped() {
  TraceScreen("PlayTapped");
  PlayClick();
  ui::Fade(changerScreenUnder, 0, 0.3f);
  winScreen->Close();
  gameController->StartGame();
}

void UIController::OpenComplete(bool fail) {
  TraceScreen("OpenComplete");
  // The panel is set up before its screen opens, so the screen does not appear with the previous
  // level's result.
  if (LevelComplete* panel = levelComplete.get()) panel->Setup(fail);
  completeScreen->Open();
  sd::Text* title = levelTextCompText.get();
  if (fail) {
    if (title) title->text = "TRY AGAIN!";
    // Both branches set the passed object, since the screen is reused and would otherwise keep the
    // state of the last result: a fail after a win must hide it again.
    ui::SetActive(passed, false);
  } else {
    if (title) title->text = "LEVEL " + std::to_string(Manager::instance->realLevel);
    ui::SetActive(passed, true);
  }
}

void UIController::ShowCompleteSeq(bool fail) {
  TraceScreen("ShowCompleteSeq");
  if (LevelComplete* panel = levelComplete.get()) panel->UpdateMeter(fail);
}

void UIController::NextTapped() {
  TraceScreen("NextTapped");
  PlayClick();
  ui::Fade(changerScreenUnder, 0, 0.3f);
  if (LevelComplete* panel = levelComplete.get()) panel->HideAll();
  completeScreen->Close();
}

// ------------------------------------------------------------------ cover and dim layer

void UIController::OpenChanger() {
  TraceScreen("OpenChanger");
  // The fade runs on after this call returns: the cover is opaque only after 0.2 seconds, so a
  // level swap has to wait that long to go unseen.
  ui::Fade(changerScreen, 1, 0.2f);
}

void UIController::CloseChanger() {
  TraceScreen("CloseChanger");
  ui::Fade(changerScreen, 0, 0.2f);
}

void UIController::OpenChangerJust() {
  TraceScreen("OpenChangerJust");
  // Half alpha dims the level but leaves it visible; OpenChanger's full cover does not.
  ui::Fade(changerScreenUnder, 0.5f, 0.3f);
}

void UIController::CloseChangerJust() {
  TraceScreen("CloseChangerJust");
  ui::SetAlpha(changerScreenUnder, 0);
}

void UIController::DelFade() {
  TraceScreen("DelFade");
  ui::Fade(changerScreen, 0, 0.4f);
}

// ------------------------------------------------------------------ confetti

void UIController::ShowConfetti() {
  TraceScreen("ShowConfetti");
  for (const auto& ps : confettiPs)
    if (sd::ParticleSystem* p = ps.get()) p->Play();
}

void UIController::ClearConfetti() {
  TraceScreen("ClearConfetti");
  for (const auto& ps : confettiPs)
    if (sd::ParticleSystem* p = ps.get()) p->Clear();
}

// ------------------------------------------------------------------ counters and best score

void UIController::UpdateCollected(bool sound) {
  TraceScreen("UpdateCollected");
  if (CollectedController* c = collectedController.get()) c->UpdateCollected(sound);
}

void UIController::UpdatePoints(int pointsAre) {
  TraceScreen("UpdatePoints");
  Manager& m = *Manager::instance;
  // Points are added before the comparison, so the score tested is the one shown. With 50 stored,
  // 45 plus 10 gives 55: the message plays once, 55 is stored, and a further 5 stores 60 silently
  // because bestTriggered is set.
  m.score += pointsAre;
  if (sd::Text* t = scoreText.get()) t->text = std::to_string(m.score);
  const int stored = sd::PlayerPrefs::GetInt("bestScore");
  if (stored >= m.score) return;
  // A first best score on a fresh install shows no message.
  if (!m.bestTriggered && stored > 0)
    if (MessageController* mc = messController.get()) mc->NewBest();
  // Set even when the message was held back for a stored 0; otherwise the next points would find a
  // stored score above 0 and announce it.
  m.bestTriggered = true;
  sd::PlayerPrefs::SetInt("bestScore", m.score);
}

void UIController::NewBest(bool isFail) {
  Manager& m = *Manager::instance;
  // Goes on only after a fail with a record pending; the trace comes after this test, so a call
  // that does nothing is not traced.
  if (!isFail || !m.bestTriggered) return;
  TraceScreen("NewBest");
  // Cleared so the record is celebrated once. ChangeNewBest reads the same flag and would show
  // plain BEST if called after this.
  m.bestTriggered = false;
  if (AudioManager* audio = Audio()) audio->Play("NewBest");
  if (ColorFlashing* cf = bestTextCF.get()) cf->startAnimation();
  Invoke("StopBest", 2);
}

void UIController::StopBest() {
  TraceScreen("StopBest");
  if (ColorFlashing* cf = bestTextCF.get()) cf->stopAnimation();
}

void UIController::ChangeNewBest(bool isFail) {
  TraceScreen("ChangeNewBest");
  if (sd::Text* t = bestText.get()) t->text = isFail && Manager::instance->bestTriggered ? "NEW BEST" : "BEST";
  if (sd::Text* t = bestScoreText.get()) t->text = std::to_string(sd::PlayerPrefs::GetInt("bestScore"));
}

void UIController::FirstTap() {
  TraceScreen("FirstTap");
  ui::Fade(bestText, 0, 0.3f);
  ui::Fade(bestScoreText, 0, 0.3f);
}

// ------------------------------------------------------------------ arrows and tutorial text

void UIController::StartArrows() {
  TraceScreen("StartArrows");
  for (const auto* side : {&startArrowLeft, &startArrowRight}) {
    // Back to full size first, since StopArrows can halt the tween mid-swing; the pulse then runs
    // between 1 and 1.1, each way taking 0.2 seconds.
    ui::SetScale(*side, 1);
    if (*side) sd::Tween::ScaleTo(*side, sd::Vec3(1.1f)).Time(0.2f).Loop(sd::Loop::PingPong).Ease(sd::Ease::Linear);
  }
  ui::Fade(startArrowLeftText, 1, 0.3f);
  ui::Fade(startArrowRightText, 1, 0.3f);
}

void UIController::StopArrows() {
  TraceScreen("StopArrows");
  ui::Fade(startArrowLeftText, 0, 0.3f);
  ui::Fade(startArrowRightText, 0, 0.3f);
  if (startArrowLeft) sd::Tween::Stop(startArrowLeft);
  if (startArrowRight) sd::Tween::Stop(startArrowRight);
}

void UIController::ShowTuteText(std::string tuteString) {
  // Hints stop once gamesInSession reaches 3; the early return leaves the text and the trace
  // untouched.
  if (Manager::instance->gamesInSession > 2) return;
  TraceScreen("ShowTuteText");
  if (sd::Text* t = tuteText.get()) t->text = std::move(tuteString);
  ui::Fade(tuteText, 1, 0.3f);
}

void UIController::HideTuteText() {
  TraceScreen("HideTuteText");
  ui::Fade(tuteText, 0, 0.2f);
}

void UIController::UpdateStarsMeter() {
  TraceScreen("UpdateStarsMeter");
  if (StarsMeter* s = starsMeter.get()) s->UpdateMeter();
}

// ------------------------------------------------------------------ messages

void UIController::OverFull() {
  TraceScreen("OverFull");
  // This and the message calls below go straight through messController without a check, so mess
  // must be set and carry a MessageController.
  messController->ShowFull();
}

void UIController::ShowComplete() {
  TraceScreen("ShowComplete");
  messController->ShowComplete();
}

void UIController::ShowSkipped() {
  TraceScreen("ShowSkipped");
  messController->ShowSkipped();
}

void UIController::ShowTryAgain() {
  TraceScreen("ShowTryAgain");
  messController->ShowTryAgain();
}

void UIController::CloseMain() {
  TraceScreen("CloseMain");
  messController->CloseMain();
}

void UIController::Encourage() {
  TraceScreen("Encourage");
  messController->Encourage();
}

void UIController::PerfectHead() {
  TraceScreen("PerfectHead");
  messController->PerfectHead();
}

void UIController::ShowPercent(std::string percentString) {
  TraceScreen("ShowPercent");
  messController->ShowPercent(std::move(percentString));
}

void UIController::HidePercent() {
  TraceScreen("HidePercent");
  messController->HidePercent();
}

void UIController::StartSeq() {
  TraceScreen("StartSeq");
  messController->StartSeq();
}

void UIController::StartMultiplier(int command) {
  TraceScreen("StartMultiplier");
  messController->StartMultiplier(command);
}

void UIController::StarCollected() {}

void UIController::Recover() {}

}  // namespace game
