#pragma once
// Wave lines: a WaveNode is a line between two spots that creeps forward
// along its local z; its spots (tag "Wave", each with a SpotController) are
// what an end zone (EndTrigger) meets, and the end zone removes the node.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
class Collider;
class LineRenderer;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class NetLine;

class WaveNode : public sd::Component {
 public:
  sd::Ref<sd::GameObject> spot0, spot1;  // template: the line's ends
  sd::Ref<sd::LineRenderer> lr;          // found on creation
  sd::Ref<NetLine> netLine;              // the beam line on the same object, found on creation
  bool moving = false;
  float moveFac = 0.005f;  // local z step per frame

  void Awake() override;
  void Update() override;

  void Setup(float waveH, sd::Color waveColor);
  void FoundSeq();
  void Restart();
  // Removes the node (once, however many of its spots reach the end).
  void Kill();

  static void Describe(sd::TypeBuilder<WaveNode>& t);
};

class SpotController : public sd::Component {
 public:
  sd::Ref<WaveNode> waveNode;  // the parent's, found on creation

  void Awake() override;
  void Kill();

  static void Describe(sd::TypeBuilder<SpotController>& t);
};

class EndTrigger : public sd::Component {
 public:
  void OnTriggerEnter(sd::Collider& other) override;

  static void Describe(sd::TypeBuilder<EndTrigger>& t) {}
};

}  // namespace game
