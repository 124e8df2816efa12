/*
 * Runs one loop of the drawing: SetAnchor arms the start point, colours its trails and hands out
 * the tip, and TriggerCaps watches that tip leave and re-enter the closing capsule. On the return
 * it raises the Manager's loopComplete flag and calls LoopComplete, which gathers the trail points
 * of both controllers involved and passes them to the LevelManager. The lead ball is shared
 * through the Manager, so controllers take turns owning it.
 */
#include "tools/ObjController.h"

#include <string>

#include "audio/AudioManager.h"
#include "core/Globals.h"
#include "core/LevelManager.h"
#include "core/Manager.h"
#include "platform/physics/Collider.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/services/Log.h"

namespace game {

void ObjController::Describe(sd::TypeBuilder<ObjController>& t) {
  SD_FIELDS(t, trCuttingGO, anchor, baseHigh, dotHigh, cutPs, sparksPs0, trigger, leadBall, leadBallMr, pathColor);
  SD_OPS(t, TurnColOff);
}

void ObjController::Awake() {
  sd::Log("Object controllers awake --- ");
  origAnchorPos = {0, 0.5f, 0};
  ShowHighlights(false);
  if (trigger) triggerCol = trigger->GetComponent<sd::CapsuleCollider>();
  if (sd::GameObject* lm = gameObject().scene()->Find("LevelManager")) levelManager = lm->GetComponent<LevelManager>();
  if (trCuttingGO) trCutting = trCuttingGO->GetComponent<sd::TrailRenderer>();
}

// Each controller writes the same Manager field, so with several in a scene the last one to start
// wins until SetAnchor is called with first set.
void ObjController::Start() { Manager::instance->currentLeadBall = leadBall; }

void ObjController::ShowHighlights(bool on) {
  if (baseHigh) baseHigh->SetActive(on);
  if (dotHigh) dotHigh->SetActive(on);
}

void ObjController::StopEffects() {
  if (cutPs) cutPs->Stop();
  if (sparksPs0) sparksPs0->Stop();
}

// A call without first keeps the tip where it is and leaves the capsule's state alone, but still
// replaces startPoint and restarts the effects.
sd::GameObject* ObjController::SetAnchor(bool first, sd::Vec3 startPointIs) {
  Manager& m = *Manager::instance;
  startPoint = startPointIs;
  if (cutPs) cutPs->Play();
  if (sparksPs0) sparksPs0->Play();
  if (first) {
    m.currentLeadBall = leadBall;
    m.currentLeadBallMr = leadBallMr;
    if (anchor) anchor->transform().SetLocalPosition(origAnchorPos);
    if (trigger)
      if (TriggerCaps* caps = trigger->GetComponent<TriggerCaps>()) caps->Rearm();
  }
  ShowHighlights(true);
  isAnchored = true;
  // Must precede ColourTrails, which reads tr. Without an anchor tr becomes null and only the
  // second cutting trail is coloured.
  tr = anchor ? anchor->GetComponent<sd::TrailRenderer>() : nullptr;
  ColourTrails();
  // Takes the ball from the Manager rather than from leadBall: on a call without first it may
  // still be the one another controller registered.
  if (sd::GameObject* ball = m.currentLeadBall.get(); ball && anchor) {
    ball->SetParent(anchor.get(), false);
    ball->transform().SetLocalPosition(sd::Vec3(0));
  } else {
    sd::LogWarning("ObjController: no lead ball to ride on the tip of " + gameObject().name());
  }
  return anchor.get();
}

void ObjController::ColourTrails() {
  if (!trailMat_) trailMat_ = sd::Material::FromShader("Sprites/Default");
  const Globals* g = Globals::instance.get();
  // With 4 colours, indices 0 to 3 pass; -1 or 4 logs a warning, and the trails then get the
  // shared material but no new colours.
  const bool known = g && pathColor >= 0 && pathColor < static_cast<int>(g->trailColors.size());
  if (!known)
    sd::LogWarning("ObjController: no trail colour " + std::to_string(pathColor) + " in Globals.trailColors (" +
                   std::to_string(g ? g->trailColors.size() : 0) + " colours); the trails keep theirs");
  for (sd::TrailRenderer* trail : {tr.get(), trCutting.get()}) {
    if (!trail) continue;
    trail->SetMaterial(trailMat_);
    if (known) trail->SetColors(g->trailColors[pathColor], g->trailColors[pathColor]);
  }
}

std::vector<sd::Vec3> ObjController::TrailPositions() const {
  std::vector<sd::Vec3> out;
  if (const sd::TrailRenderer* trail = tr.get()) out = trail->GetPositions();
  // A trail of 3 points yields 4 entries, and a missing trail yields just this one, so the result
  // is never empty.
  out.push_back(sd::Vec3(0));
  return out;
}

std::vector<sd::Vec3> ObjController::LoopCompleteOther() {
  ShowHighlights(true);
  StopEffects();
  return TrailPositions();
}

void ObjController::LoopComplete(ObjController* otherObjController) {
  // Without another controller the loop closes on itself, and both point lists come from the same
  // trail.
  ObjController& other = otherObjController ? *otherObjController : *this;
  std::vector<sd::Vec3> pointsOther = other.LoopCompleteOther();
  ShowHighlights(true);
  sd::Log("LoopComplete ---- ", gameObject().name() + " " + other.gameObject().name());
  StopEffects();
  std::vector<sd::Vec3> points = TrailPositions();
  if (LevelManager* lm = levelManager.get()) lm->LoopComplete(points, pointsOther, startPoint);
}

void ObjController::TurnColOff() {}

// ------------------------------------------------------------------ closing capsule

void TriggerCaps::Describe(sd::TypeBuilder<TriggerCaps>& t) { SD_FIELDS(t, triggerCount, hasExited); }

void TriggerCaps::Awake() {
  const sd::GameObject* parent = gameObject().parent();
  if (const sd::GameObject* grand = parent ? parent->parent() : nullptr)
    objController = grand->GetComponent<ObjController>();
  if (!objController) sd::LogWarning("TriggerCaps: no ObjController two levels above " + gameObject().name());
}

// No name check here, unlike on entry: whichever collider leaves arms the capsule.
void TriggerCaps::OnTriggerExit(sd::Collider&) { hasExited = true; }

void TriggerCaps::OnTriggerEnter(sd::Collider& other) {
  sd::GameObject& obj = other.gameObject();
  if (obj.name() != "Anchor") return;
  ++triggerCount;
  // The tip starts inside, so an entry before an exit is counted but closes nothing. Enter, exit,
  // enter therefore gives a triggerCount of 2 and one closing. Clearing hasExited next means
  // another exit is needed before the loop can close again.
  if (!hasExited) return;
  hasExited = false;
  // The tip's direct parent decides which controller the loop joined; it can differ from the
  // capsule's own, and null is accepted by LoopComplete.
  ObjController* otherController = obj.parent() ? obj.parent()->GetComponent<ObjController>() : nullptr;
  sd::Log("Setting LOOP COMPLETE ");
  // Set before LoopComplete runs, so code reached from that call already sees the loop as closed.
  Manager::instance->loopComplete = true;
  if (ObjController* ctl = objController.get()) ctl->LoopComplete(otherController);
  if (AudioManager* audio = Audio()) audio->Stop("LaserCutLoop");
}

}  // namespace game
