/*
 * Runs the tutorial hints as coroutines and tweens over a few shared UI objects. Awake finds the
 * text and image components, hides them and records the hand's scale and position, which later
 * hints return to. The same hand image serves the pulsing tap, the travelling drag and the
 * sideways sweep. Routine handles are kept in fields so that a restart or stop reaches the run in
 * progress.
 */
#include "ui/HandController.h"

#include "core/Manager.h"
#include "platform/services/Log.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace game {
namespace {

constexpr float kPulseScale = 2.5f;

// The tutorial's drag hand shows only in the first games of a run.
bool EarlyGame() { return Manager::instance && Manager::instance->gamesInSession <= 2; }

}  // namespace

void HandController::Describe(sd::TypeBuilder<HandController>& t) {
  SD_FIELDS(t, tapHand, tapAndDrag, cantMoveText, handAni, handBg, distAway);

  SD_OPS(t, StartTextOnly, StartTextOnlyLetGo, StartTapText, StopTapText, KillTapText, ChangeTapText, StartLetGo,
         EndLetGo, PickedUpTextOnly, Dropped, StartHandAnimation, StopHandAnimation, ShowHandAni, HideHandAni,
         StartTapHand, StartTute, StopTapHand, StartDragHand, StopDragHand, WrongMove);
}

void HandController::Awake() {
  if (tapAndDrag) tapAndDragText = tapAndDrag->GetComponent<sd::Text>();
  if (tapHand) tapHandImage = tapHand->GetComponent<sd::Image>();
  if (auto* txt = tapAndDragText.get()) txt->SetAlpha(0);
  if (auto* img = tapHandImage.get()) img->SetAlpha(0);
  if (auto* txt = cantMoveText.get()) txt->SetAlpha(0);
  if (tapHand) tapHandOrigScale = tapHand->transform().localScale();
  if (auto* img = tapHandImage.get()) origHandPos = img->transform().position();
  CantMove = WrongMoveRout();  // prepared; WrongMove starts a fresh one
}

// The result falls back in steps: null gives {0, 0}, and a missing or failed projection gives the
// world x and y unchanged.
sd::Vec2 HandController::ScreenPointOf(const sd::GameObject* obj) {
  if (!obj) return {0, 0};
  const sd::Vec3 world = obj->transform().position();
  if (const auto& project = sd::Canvas::worldToScreen())
    if (auto p = project(world)) return *p;
  return {world.x, world.y};
}

// Subtracts lowered from y and keeps the image's own z: a point at y 900 lowered by 180 puts the
// hand at 720.
void HandController::PlaceHand(sd::Vec2 screenPoint, float lowered) {
  if (auto* img = tapHandImage.get()) {
    const sd::Vec3 at = img->transform().position();
    img->transform().SetPosition({screenPoint.x, screenPoint.y - lowered, at.z});
  }
}

// ---- instruction text

void HandController::StartTextOnly() { StartTapText(false); }

void HandController::StartTextOnlyLetGo() { StartTapText(true); }

// Needs the Text that Awake finds on tapAndDrag; the same holds for the other instruction methods.
void HandController::StartTapText(bool letGoOn) {
  tapAndDragText->text = letGoOn ? "LET GO TO SHOOT" : "DRAG";
  tapAndDragText->CrossFadeAlpha(1, 0.2f);
}

void HandController::StopTapText() { tapAndDragText->CrossFadeAlpha(0, 0.2f); }

void HandController::KillTapText() { tapAndDragText->SetAlpha(0); }

void HandController::ChangeTapText(std::string tapText) { tapAndDragText->text = std::move(tapText); }

// Changes only the wording, so the line is seen only if StartTapText faded it in before.
void HandController::StartLetGo() { tapAndDragText->text = "LET GO TO DROP!"; }

void HandController::EndLetGo() {
  tapAndDragText->CrossFadeAlpha(0, 0.2f);
  StopTapHand();
}

void HandController::PickedUpTextOnly() {
  tapAndDragText->text = "DROP IN SPOT!";
  StopRoutine(dragRout);
}

// endItem is set by StartTute; without that call only the text is cleared.
void HandController::Dropped() {
  if (endItem) endItem->SetActive(false);
  tapAndDragText->text = "";
}

// ---- animated hand

void HandController::StartHandAnimation() {
  if (handBg) handBg->SetActive(true);
  if (handAni) handAni->SetActive(true);
}

void HandController::StopHandAnimation() {
  if (handBg) handBg->SetActive(false);
  if (handAni) handAni->SetActive(false);
}

void HandController::ShowHandAni() { StartHandAnimation(); }

void HandController::HideHandAni() { StopHandAnimation(); }

// ---- tap hand

void HandController::StartTapHand(sd::GameObject* firstBand, bool longDist) {
  sd::Log("StartTapHand ----- ");
  // Back to the recorded scale first, since an earlier pulse may have left the hand enlarged.
  tapHand->transform().SetLocalScale(tapHandOrigScale);
  tapHandImage->CrossFadeAlpha(1, 0.2f);
  PlaceHand(ScreenPointOf(firstBand), longDist ? 300.0f : 180.0f);
  sd::Tween::ScaleTo(tapHand, sd::Vec3(kPulseScale)).Time(0.2f).Loop(sd::Loop::PingPong).Ease(sd::Ease::Linear);
}

void HandController::StartTute(sd::GameObject* handStart, sd::GameObject* handEnd) {
  StartTapText(false);
  endItem = handEnd;
  startItem = handStart;
  StartTapHandFirst(handStart, false, handEnd, true);
}

// Both screen points are worked out once here, so the repeats follow the same path even if the
// objects or the camera move. With longDist, distAway becomes 300 and stays in the field, where
// DragRoutine reads it again for each return to the start.
void HandController::StartTapHandFirst(sd::GameObject* firstBand, bool longDist, sd::GameObject* firstPeg,
                                       bool scaleOn) {
  if (longDist) distAway = 300;
  tapHand->transform().SetLocalScale(tapHandOrigScale);
  const sd::Vec2 startPoint = ScreenPointOf(firstBand);
  const sd::Vec2 endPoint = ScreenPointOf(firstPeg);
  PlaceHand(startPoint, distAway);
  StopRoutine(dragRout);
  dragRout = StartRoutine(DragRoutine(startPoint, endPoint, scaleOn));
}

sd::Routine HandController::DragRoutine(sd::Vec2 startPoint, sd::Vec2 endPoint, bool scaleOn) {
  tapHandImage->CrossFadeAlpha(1, 0.2f);
  if (scaleOn) {
    co_await sd::Wait(0.2f);
    sd::Tween::ScaleTo(tapHand, sd::Vec3(kPulseScale)).Time(0.2f).Ease(sd::Ease::Linear);
  }
  co_await sd::Wait(0.2f);
  co_await sd::Wait(0.2f);

  const float z = tapHandImage->transform().position().z;
  sd::Tween::MoveTo(sd::Ref<sd::GameObject>(&tapHandImage->gameObject()), {endPoint.x, endPoint.y, z})
      .Time(0.5f)
      .Ease(sd::Ease::Linear);
  co_await sd::Wait(0.5f);
  co_await sd::Wait(0.2f);

  if (scaleOn) {
    sd::Tween::ScaleTo(tapHand, tapHandOrigScale).Time(0.2f).Ease(sd::Ease::Linear);
    co_await sd::Wait(0.2f);
    sd::Tween::ScaleTo(tapHand, sd::Vec3(kPulseScale)).Time(0.2f).Ease(sd::Ease::Linear);
    co_await sd::Wait(0.2f);
  }

  tapHandImage->CrossFadeAlpha(0, 0.2f);
  // The wait outlasts the 0.2 second fade, so the jump back to the start isn't seen.
  co_await sd::Wait(0.3f);

  tapHand->transform().SetLocalScale(tapHandOrigScale);
  PlaceHand(startPoint, distAway);
  // The journey repeats until StopTapHand or PickedUpTextOnly.
  dragRout = StartRoutine(DragRoutine(startPoint, endPoint, scaleOn));
}

void HandController::StopTapHand() {
  tapHandImage->CrossFadeAlpha(0, 0.2f);
  StopRoutine(dragRout);
}

// ---- drag hand

void HandController::StartDragHand() {
  if (!EarlyGame()) return;
  StopRoutine(dragHandRout_);
  dragHandRout_ = StartRoutine(DragHandRout());
}

// Ends as soon as the endless sweep is launched; from then on the sweep belongs to the tween, and
// StopDragHandRout has to stop it separately.
sd::Routine HandController::DragHandRout() {
  sd::GameObject& hand = tapHandImage->gameObject();
  hand.transform().SetPosition(origHandPos);
  tapHandImage->CrossFadeAlpha(1, 0.2f);
  co_await sd::Wait(0.1f);
  sd::Tween::MoveTo(&hand).X(origHandPos.x + 150).Time(0.5f).Ease(sd::Ease::Linear);
  co_await sd::Wait(0.5f);
  // The first move may still be a step short when the wait ends; the sweep
  // starts from where it was going, so it runs between +150 and -150.
  sd::Vec3 p = hand.transform().position();
  p.x = origHandPos.x + 150;
  hand.transform().SetPosition(p);
  sd::Tween::MoveTo(&hand).X(p.x - 300).Time(1).Ease(sd::Ease::Linear).Loop(sd::Loop::PingPong);
}

void HandController::StopDragHand() {
  if (!EarlyGame()) return;
  tapHandImage->CrossFadeAlpha(0, 0.2f);
  StartRoutine(StopDragHandRout());
}

// Waits for the fade to finish so the hand doesn't freeze in view. Stopping the routine covers a
// hand still in its first 0.6 seconds, which would otherwise go on to start the sweep; stopping
// the tween covers a sweep already running.
sd::Routine HandController::StopDragHandRout() {
  co_await sd::Wait(0.2f);
  StopRoutine(dragHandRout_);
  if (tapHandImage) sd::Tween::Stop(&tapHandImage->gameObject());
}

// ---- warning

void HandController::WrongMove() {
  // Without this the earlier run's fade-out would cut the new warning short.
  StopRoutine(CantMove);
  CantMove = StartRoutine(WrongMoveRout());
}

sd::Routine HandController::WrongMoveRout() {
  co_await sd::NextFrame();
  cantMoveText->text = "CAN'T MOVE THERE!";
  cantMoveText->CrossFadeAlpha(1, 0.2f);
  co_await sd::Wait(1);
  cantMoveText->CrossFadeAlpha(0, 0.2f);
}

}  // namespace game
