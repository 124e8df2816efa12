#pragma once
// A beach ball of the crowd finish. It falls one unit a frame; a crowd it
// meets (its BBTrigger child, or its own volume on "CrowdTriggerOld") bounces
// it up to bounceHeight with a sideways drift, after which it falls again.
// The runner meets its other child volume ("BeachballTrigger" or
// "CrowdJump") and bursts it or jumps off it.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace sd {
class Collider;
class MeshRenderer;
class ParticleSystem;
class SphereCollider;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class BeachBallController : public sd::Component {
 public:
  sd::Ref<sd::ParticleSystem> ps;              // the burst
  sd::Ref<sd::GameObject> beachBallObj;        // the visible ball
  sd::Ref<sd::SphereCollider> sphereCollider;  // found on creation
  sd::Ref<sd::MeshRenderer> mr;
  bool goingDown = true;
  bool hasHit = false;  // rising from a crowd hit
  bool goingUp = false;
  bool goingLeft = false, goingRight = false, goingBack = false, goingForward = false;
  bool isRotating = false;
  float bounceHeight = 220;
  float roteSpeed = 1;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(sd::Collider& other) override;

  // The runner bursts it.
  void Hit();
  // A crowd bounces it.
  void HitCrowd();

  static void Describe(sd::TypeBuilder<BeachBallController>& t);

 private:
  sd::Routine DropRout();

  // The model's roll as angles, so that the x turn passes the upright pose
  // (angles read back from the rotation turn there and would hold it at 90).
  // Taken again from the model whenever something else has turned it.
  sd::Vec3 rollEuler_{0};
  sd::Quat rollWritten_{0, 0, 0, 0};
};

// The ball's volume that meets crowds.
class BBTrigger : public sd::Component {
 public:
  sd::Ref<BeachBallController> beachBallController;  // found on creation on the parent
  bool hasHit = false;

  void Awake() override;
  void OnTriggerEnter(sd::Collider& other) override;

  static void Describe(sd::TypeBuilder<BBTrigger>& t);
};

}  // namespace game
