/*
 * Gives the pieces that the runner's stack meets their behaviour. Gates choose a material and a
 * text from gateAm on creation, caps note a material then and switch off when hit, and type 2
 * barriers start an endless tween. A push block counts its active figures on creation and passes
 * each Push on to them, which makes them play their animation.
 */
#include "level_objects/StackObjects.h"

#include <cstdlib>
#include <string>

#include "platform/anim/Animator.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/render/MeshRenderer.h"
#include "platform/services/Log.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Text.h"
#include "runner/CarPlayer.h"

namespace game {

void HeightChangeController::Describe(sd::TypeBuilder<HeightChangeController>& t) { SD_FIELDS(t, blocksH); }

// ------------------------------------------------------------------ gates

void GateController::Describe(sd::TypeBuilder<GateController>& t) {
  SD_FIELDS(t, gateAm, gateText, mr, plusMat, minusMat, evenMat);
}

std::string GateController::GateText(int am) {
  // Widened first: the magnitude of the smallest int does not fit an int.
  const long long v = am;
  if (v > 0) return "x" + std::to_string(v);
  // Negating the widened value is what lets the smallest int work: -2147483648 gives
  // "/2147483648".
  if (v < 0) return "/" + std::to_string(-v);
  return "0";
}

void GateController::Awake() {
  // The sign alone picks the material, so 2 and 50 look the same; if the picked one is not set,
  // the renderer keeps what it has.
  const std::shared_ptr<sd::Material>& look = gateAm > 0 ? plusMat : gateAm < 0 ? minusMat : evenMat;
  if (mr && look) mr->SetMaterial(look);
  if (gateText) gateText->text = GateText(gateAm);
}

// ------------------------------------------------------------------ caps

void CapsController::Describe(sd::TypeBuilder<CapsController>& t) {
  SD_FIELDS(t, capsInner, colorNum);
  t.Op("CapsHit", [](CapsController& c, CarPlayer* cp) { c.CapsHit(cp); });
}

void CapsController::Awake() {
  // Only capsInner's own renderer is asked; if it has none, capsMat stays null.
  if (capsInner)
    if (auto* r = capsInner->GetComponent<sd::MeshRenderer>()) capsMat = r->sharedMaterial();
}

// The cap is switched off, not destroyed. The argument is not used, so no colour is compared here.
void CapsController::CapsHit(CarPlayer* /*carPlayer*/) { gameObject().SetActive(false); }

// ------------------------------------------------------------------ barriers

void BarrierPenisCont::Describe(sd::TypeBuilder<BarrierPenisCont>& t) {
  SD_FIELDS(t, barrierTop, blades, posToGo, obstType);
}

void BarrierPenisCont::Start() {
  if (obstType != 2) return;
  if (!blades || !posToGo) {
    sd::LogWarning("BarrierPenisCont " + gameObject().path() + ": a swinging barrier needs blades and posToGo");
    return;
  }
  origBladePos = posToGo->transform().position();
  // The target is read once, in local space, so the blades reach posToGo itself only when both
  // have the same parent.
  sd::Tween::MoveTo(blades, posToGo->transform().localPosition())
      .Local()
      .Time(3)
      .Ease(sd::Ease::Linear)
      .Loop(sd::Loop::PingPong);
}

// ------------------------------------------------------------------ push blocks

void EnPusher::Describe(sd::TypeBuilder<EnPusher>& t) { SD_OPS(t, Push); }

void EnPusher::Awake() {
  anim = GetComponent<sd::Animator>();
  // The object's own animator wins; the children are searched only when it has none.
  if (!anim) anim = gameObject().GetComponentInChildren<sd::Animator>(true);
}

void EnPusher::Push() {
  // A figure without an animator, or one switched off itself or through a parent, ignores the
  // push.
  if (!gameObject().activeInHierarchy() || !anim) return;
  anim->Play("Push");
}

void PushEnController::Describe(sd::TypeBuilder<PushEnController>& t) {
  SD_FIELDS(t, enPushers);
  SD_OPS(t, Push);
}

void PushEnController::Awake() {
  enSize = 0;
  // Counts a figure by its own switch, whatever its parents' state, and later changes do not alter
  // the number.
  for (const sd::Ref<EnPusher>& p : enPushers)
    if (p && p->gameObject().activeSelf()) ++enSize;
}

void PushEnController::Push() {
  // Figures left out of enSize are asked too; EnPusher::Push decides for itself whether to play.
  for (const sd::Ref<EnPusher>& p : enPushers)
    if (p) p->Push();
}

}  // namespace game
