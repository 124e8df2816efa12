/*
 * Moves a wave line forward each frame while its moving flag is set. Setup places one end, colours
 * the line and starts the motion; FoundSeq stops it, and Restart resumes it with spot1 lowered to
 * 0.01. Removal passes from EndTrigger through the touching object's SpotController to the
 * WaveNode on its parent.
 */
#include "level_objects/WaveNode.h"

#include "platform/physics/Collider.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/render/LineRenderer.h"
#include "platform/scene/Scene.h"
#include "tools/NetLine.h"

namespace game {

void WaveNode::Describe(sd::TypeBuilder<WaveNode>& t) {
  SD_FIELDS(t, spot0, spot1, moving, moveFac);
  SD_OPS(t, Setup, FoundSeq, Restart, Kill);
}

void WaveNode::Awake() {
  lr = GetComponent<sd::LineRenderer>();
  netLine = GetComponent<NetLine>();
}

void WaveNode::Update() {
  if (!moving) return;
  const sd::Vec3 p = transform().localPosition();
  // The step is not scaled by the frame time: 0.005 at 30 frames per second is 0.15 units a
  // second. Local x and y are reset to 0.
  transform().SetLocalPosition({0, 0, p.z + moveFac});
}

void WaveNode::Setup(float waveH, sd::Color waveColor) {
  if (spot1) spot1->transform().SetLocalPosition({0, waveH, 0});
  if (lr) {
    lr->SetColors(waveColor, waveColor);
    lr->SetEnabled(true);
  }
  if (netLine) netLine->StartLine();
  moving = true;
}

void WaveNode::FoundSeq() { moving = false; }

void WaveNode::Restart() {
  if (spot1) spot1->transform().SetLocalPosition({0, 0.01f, 0});
  moving = true;
}

void WaveNode::Kill() {
  // Both spots can reach the end zone, so a second call must not destroy the node again.
  if (gameObject().isPendingDestroy()) return;
  moving = false;
  gameObject().scene()->Destroy(&gameObject());
}

void SpotController::Describe(sd::TypeBuilder<SpotController>& t) { SD_OPS(t, Kill); }

void SpotController::Awake() {
  if (sd::GameObject* p = gameObject().parent()) waveNode = p->GetComponent<WaveNode>();
}

void SpotController::Kill() {
  if (waveNode) waveNode->Kill();
}

void EndTrigger::OnTriggerEnter(sd::Collider& other) {
  if (!other.gameObject().CompareTag("Wave")) return;
  if (auto* spot = other.gameObject().GetComponent<SpotController>()) spot->Kill();
}

}  // namespace game
