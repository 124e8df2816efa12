/*
 * Shows short text messages, each through a coroutine that fades it in and pulses it. The main
 * banner and the percent badge stay up until a closing method is called, while the praise, new
 * best, count-in, skipped and multiplier messages fade out on their own. Awake collects the
 * components and hides the texts, so it must run first. Wording kept in a member, such as
 * mainString, has to be set before its routine starts.
 */
#include "ui/MessageController.h"

#include "audio/AudioManager.h"
#include "core/Manager.h"
#include "platform/anim/Animator.h"
#include "platform/render/ParticleSystem.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/ColorFlashing.h"
#include "ui/UiHelpers.h"

namespace game {

void MessageController::Describe(sd::TypeBuilder<MessageController>& t) {
  SD_FIELDS(t, main_, encorage, newBest, recovery, startSeq, endWinSeq, multiplier, rec0, rec1, mainCont, stars,
            starInactive, starActive, readyColor, startColor, mainString, mainScale, mainTime, startTime);

  SD_OPS(t, ShowFull, ShowComplete, ShowTryAgain, CloseMain, ShowPercent, PerfectHead, HidePercent, Encourage, NewBest,
         StartSeq, ShowSkipped, HideSkipped, StartMultiplier);
}

const std::vector<std::string>& MessageController::PraiseWords() {
  static const std::vector<std::string> words = {"NICE", "BOOM", "AMAZE", "SWEET", "OMG"};
  return words;
}

namespace {

// Looks up a component on a referenced object and passes on an empty reference when the object is
// missing, so Awake needs no check for each slot.
template <class T>
sd::Ref<T> On(const sd::Ref<sd::GameObject>& o) {
  return o ? sd::Ref<T>(o->GetComponent<T>()) : sd::Ref<T>();
}

}  // namespace

void MessageController::Awake() {
  mainText = On<sd::Text>(main_);
  mainCf = On<ColorFlashing>(main_);
  encorageText = On<sd::Text>(encorage);
  newBestText = On<sd::Text>(newBest);
  newBestCf = On<ColorFlashing>(newBest);
  recoveryText = On<sd::Text>(recovery);
  recCf = On<ColorFlashing>(recovery);
  startSeqText = On<sd::Text>(startSeq);
  endWinText = On<sd::Text>(endWinSeq);
  multiplierText = On<sd::Text>(multiplier);
  recPs0 = On<sd::ParticleSystem>(rec0);
  recPs1 = On<sd::ParticleSystem>(rec1);
  mainAniimator = On<sd::Animator>(mainCont);
  if (sd::GameObject* panel = mainCont.get()) {
    // The panel's child order matters: child 0 is taken as the back image and child 1 as the
    // front.
    if (panel->childCount() > 0) panBack = panel->GetChild(0)->GetComponent<sd::Image>();
    if (panel->childCount() > 1) panFor = panel->GetChild(1)->GetComponent<sd::Image>();
  }
  starsText.clear();
  for (const auto& s : stars) starsText.push_back(On<sd::Text>(s));

  for (auto* text :
       {&mainText, &recoveryText, &encorageText, &newBestText, &startSeqText, &endWinText, &multiplierText})
    ui::SetAlpha(*text, 0);
  PerfectRout = PerfectRoutine("Percent");  // prepared; ShowPercent starts a fresh one
  if (multiplier) multOrigScale = multiplier->transform().localScale();
}

// ------------------------------------------------------------------ banner

void MessageController::ShowFull() {
  mainString = "OVER FULL";
  StartRoutine(MainRout());
}

void MessageController::ShowComplete() {
  // Reactivating restarts the panel's animator from its default state.
  ui::SetActive(mainCont, false);
  ui::SetActive(mainCont, true);
  if (ColorFlashing* cf = mainCf.get()) cf->startAnimation();
  mainString = "LEVEL\nPASSED";
  StartRoutine(MainRout());
}

void MessageController::ShowTryAgain() {
  for (const auto& s : stars) ui::SetActive(s, false);
  if (sd::Image* back = panBack.get()) back->color = sd::Color::White();
  if (sd::Image* front = panFor.get()) front->color = sd::Color::Black();
  if (sd::Text* text = mainText.get()) text->color = sd::Color::White();
  ui::SetActive(mainCont, true);
  mainString = "Try\nAgain";
  StartRoutine(MainRout());
}

void MessageController::CloseMain() {
  if (sd::Animator* anim = mainAniimator.get()) anim->Play("MainOut");
  if (ColorFlashing* cf = mainCf.get()) cf->stopAnimation();
}

// Leaves the text visible at the end: it stops the pulse but has no fade-out, so taking the banner
// away is left to CloseMain.
sd::Routine MessageController::MainRout() {
  if (sd::Text* text = mainText.get()) text->text = mainString;
  ui::Fade(mainText, 1, 0.2f);
  ui::SetScale(main_, 1);
  co_await sd::Wait(0.4f);
  ui::Pulse(main_, mainScale, mainTime);
  co_await sd::Wait(1.2f);
  ui::StopPulse(main_);
  co_await sd::Wait(0.2f);
}

// ------------------------------------------------------------------ badge

void MessageController::ShowPercent(std::string percentString) {
  // The routine and its pulse tween run separately, so both must end before a new badge starts
  // from scale 1.4.
  StopRoutine(PerfectRout);
  if (recovery) sd::Tween::Stop(recovery);
  PerfectRout = StartRoutine(PerfectRoutine(std::move(percentString)));
}

void MessageController::PerfectHead() { ShowPercent("Percent"); }

void MessageController::HidePercent() {
  ui::Fade(recoveryText, 0, 0.2f);
  if (recovery) sd::Tween::Stop(recovery);
}

// "Percent" and "Fail" are keys, not display text; any other string leaves the earlier words in
// place. The pulse isn't ended here, so it lasts until HidePercent or the next ShowPercent.
sd::Routine MessageController::PerfectRoutine(std::string percentString) {
  if (sd::Text* text = recoveryText.get()) {
    if (percentString == "Percent")
      text->text = sd::logfmt::Format(Manager::instance->percentIs) + "%";
    else if (percentString == "Fail")
      text->text = "TRY AGAIN";
  }
  ui::Fade(recoveryText, 1, 0.2f);
  ui::SetScale(recovery, 1.4f);
  co_await sd::Wait(0.4f);
  ui::Pulse(recovery, 1.7f, mainTime);
  co_await sd::Wait(2);
  co_await sd::Wait(0.2f);
}

// ------------------------------------------------------------------ praise and best

void MessageController::Encourage() {
  const auto& words = PraiseWords();
  // The pick is used directly as an index, so it has to stay within 0 to 4 for the five words.
  const int pick = sd::Random::Get().Range(0, static_cast<int>(words.size()));
  if (sd::Text* text = encorageText.get()) text->text = words[static_cast<size_t>(pick)];
  StartRoutine(EncourageRout());
}

// The fade-out begins 1.6 seconds after the start (0.4 + 1.2), and the pulse is stopped at the
// same moment.
sd::Routine MessageController::EncourageRout() {
  ui::Fade(encorageText, 1, 0.2f);
  ui::SetScale(encorage, 1);
  co_await sd::Wait(0.4f);
  ui::Pulse(encorage, mainScale, mainTime);
  co_await sd::Wait(1.2f);
  ui::Fade(encorageText, 0, 0.2f);
  ui::StopPulse(encorage);
  co_await sd::Wait(0.2f);
}

void MessageController::NewBest() { StartRoutine(NewBestRoutine()); }

// The gradient runs only while the message is up: stopAnimation returns the target to origColor
// after 1.6 seconds, just before the fade-out.
sd::Routine MessageController::NewBestRoutine() {
  ui::Fade(newBestText, 1, 0.2f);
  ui::SetScale(newBest, 1);
  if (ColorFlashing* cf = newBestCf.get()) cf->startAnimation();
  if (AudioManager* audio = Audio()) audio->Play("NewBest");
  co_await sd::Wait(0.4f);
  ui::Pulse(newBest, mainScale, mainTime);
  co_await sd::Wait(1.2f);
  if (ColorFlashing* cf = newBestCf.get()) cf->stopAnimation();
  ui::Fade(newBestText, 0, 0.2f);
  ui::StopPulse(newBest);
  co_await sd::Wait(0.2f);
}

// ------------------------------------------------------------------ count-in, end banner, multiplier

void MessageController::StartSeq() { StartRoutine(StartSeqRout()); }

// Copies startTime so a change during the run can't mix timings. With 0.2 seconds, READY starts to
// shrink at 0.7, GO! appears at 1.0, pulses from 1.2, starts to fade at 2.0 and stops pulsing at
// 3.0.
sd::Routine MessageController::StartSeqRout() {
  const float t = startTime;
  if (startSeq) sd::Tween::Stop(startSeq);
  if (sd::Text* text = startSeqText.get()) {
    text->text = "READY";
    text->color = readyColor;
  }
  ui::Fade(startSeqText, 1, 0.2f);
  ui::SetScale(startSeq, 0);
  ui::ScaleTo(startSeq, 1, t);
  co_await sd::Wait(0.7f);
  ui::ScaleTo(startSeq, 0, t);
  // The extra 0.1 seconds lets the shrink finish, so the words change while at scale 0.
  co_await sd::Wait(t + 0.1f);
  if (sd::Text* text = startSeqText.get()) {
    text->text = "GO!";
    text->color = startColor;
  }
  ui::ScaleTo(startSeq, 1, t);
  co_await sd::Wait(t);
  ui::Pulse(startSeq, mainScale, t);
  co_await sd::Wait(0.8f);
  ui::Fade(startSeqText, 0, 0.6f);
  // Longer than the 0.6 second fade, so the pulse stops only once the text is gone.
  co_await sd::Wait(1);
  ui::StopPulse(startSeq);
}

void MessageController::ShowSkipped() {
  if (sd::Text* text = endWinText.get()) text->text = "Level\nSkipped";
  StartRoutine(EndWinRout());
}

void MessageController::HideSkipped() {
  ui::SetAlpha(endWinText, 0);
  ui::StopPulse(endWinSeq);
}

sd::Routine MessageController::EndWinRout() {
  ui::SetScale(endWinSeq, 1);
  ui::Fade(endWinText, 1, 0.2f);
  co_await sd::Wait(0.2f);
  ui::Pulse(endWinSeq, mainScale, mainTime);
  co_await sd::Wait(1.6f);
  ui::Fade(endWinText, 0, 0.2f);
  ui::StopPulse(endWinSeq);
  co_await sd::Wait(0.2f);
}

void MessageController::StartMultiplier(int command) {
  if (sd::Text* text = multiplierText.get()) text->text = "X" + std::to_string(command);
  // The pulse starts from a known size even if an earlier one was interrupted partway.
  if (multiplier) multiplier->transform().SetLocalScale(multOrigScale);
  StartRoutine(MultiplierRout());
}

sd::Routine MessageController::MultiplierRout() {
  ui::Pulse(multiplier, 3.4f, mainTime);
  ui::Fade(multiplierText, 1, 0.2f);
  co_await sd::Wait(1);
  if (AudioManager* audio = Audio()) audio->Play("Bonus2");
  co_await sd::Wait(1);
  ui::Fade(multiplierText, 0, 0.2f);
  co_await sd::Wait(0.3f);
  ui::StopPulse(multiplier);
}

}  // namespace game
