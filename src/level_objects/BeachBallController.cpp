/*
 * Moves a ball by direction flags that Update reads every frame and HitCrowd sets. A crowd
 * contact, from the ball's own trigger or passed on by BBTrigger, turns the fall into a rise with
 * a random drift; passing bounceHeight turns it back into a fall. Hit bursts the ball instead.
 */
#include "level_objects/BeachBallController.h"

#include "audio/AudioManager.h"
#include "platform/physics/Collider.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"

namespace game {

void BeachBallController::Describe(sd::TypeBuilder<BeachBallController>& t) {
  SD_FIELDS(t, ps, beachBallObj, mr, goingDown, bounceHeight);
  SD_OPS(t, Hit, HitCrowd);
}

void BeachBallController::Awake() {
  sphereCollider = GetComponent<sd::SphereCollider>();
  if (beachBallObj) {
    sd::Random& rnd = sd::Random::Get();
    const float x = rnd.Range(0.f, 360.f);
    const float y = rnd.Range(0.f, 360.f);
    const float z = rnd.Range(0.f, 360.f);
    beachBallObj->transform().SetEulerAngles({x, y, z});
  }
}

void BeachBallController::Start() { StartRoutine(DropRout()); }

// A ball set up with goingDown false hangs still for two seconds before this starts its fall,
// unless a crowd moves it sooner.
sd::Routine BeachBallController::DropRout() {
  co_await sd::Wait(2);
  goingDown = true;
}

// Steps are per frame, as the game runs at a fixed 30 frames per second.
void BeachBallController::Update() {
  sd::Transform& t = transform();
  sd::Vec3 p = t.position();
  const sd::Vec3 before = p;
  if (goingDown) {
    p.y -= 1;
  } else if (goingUp) {
    p.y += 1;
    // The test is strict: a ball hit at height 100 with a limit of 220 rises 121 frames to 221,
    // about 4 seconds, and falls from the next frame. Clearing hasHit at the top lets the next
    // crowd bounce it; the drift flags stay set, so it keeps drifting on the way down.
    if (p.y > bounceHeight) {
      goingUp = false;
      goingDown = true;
      hasHit = false;
    }
  }
  sd::Vec3 spin{0};
  if (goingLeft) {
    p.x -= 0.5f;
    spin.x += 1;
  }
  if (goingRight) {
    p.x += 0.5f;
    spin.x -= 1;
  }
  if (goingForward) {
    p.z -= 0.5f;
    spin.z += 1;
  }
  if (goingBack) {
    p.z += 0.5f;
    spin.z -= 1;
  }
  if (p != before) t.SetPosition(p);
  if (beachBallObj && spin != sd::Vec3{0}) {
    sd::Transform& b = beachBallObj->transform();
    if (b.localRotation() != rollWritten_) rollEuler_ = b.localEulerAngles();
    // The modulo keeps each angle in 0 to 360 for negative turns too: 0 - 1 becomes 359.
    rollEuler_ = glm::mod(rollEuler_ + spin, sd::Vec3(360));
    b.SetLocalEulerAngles(rollEuler_);
    // Read back from the transform, so that the comparison in the next frame uses the rotation as
    // the transform holds it.
    rollWritten_ = b.localRotation();
  }
}

void BeachBallController::OnTriggerEnter(sd::Collider& other) {
  if (other.gameObject().CompareTag("CrowdTriggerOld")) HitCrowd();
}

void BeachBallController::Hit() {
  sd::Log("BechBallHit");
  if (sphereCollider) sphereCollider->SetEnabled(false);
  if (beachBallObj) beachBallObj->SetActive(false);
  if (ps) ps->Play();
  if (AudioManager* a = Audio()) a->Play("BurstBeachball");
}

void BeachBallController::HitCrowd() {
  // While the ball is still rising, further crowd contacts are ignored, so the drift is not drawn
  // again halfway up.
  if (hasHit) return;
  sd::Random& rnd = sd::Random::Get();
  bounceHeight = 220;
  roteSpeed = rnd.Range(1.f, 5.f);
  goingDown = false;
  hasHit = true;
  goingUp = true;
  isRotating = true;
  if (rnd.Range(0, 2) == 1) {
    goingRight = true;
    goingLeft = false;
  } else {
    goingLeft = true;
    goingRight = false;
  }
  // The z drift is drawn apart from the x drift: 1 moves towards lower z, 0 towards higher z, and
  // the remaining draw leaves x drift only.
  switch (rnd.Range(0, 3)) {
    case 1:
      goingForward = true;
      goingBack = false;
      break;
    case 0:
      goingBack = true;
      goingForward = false;
      break;
    default: goingForward = goingBack = false;
  }
}

// ------------------------------------------------------------------ BBTrigger

void BBTrigger::Describe(sd::TypeBuilder<BBTrigger>& t) { SD_FIELDS(t, hasHit); }

void BBTrigger::Awake() {
  if (sd::GameObject* p = gameObject().parent()) beachBallController = p->GetComponent<BeachBallController>();
}

void BBTrigger::OnTriggerEnter(sd::Collider& other) {
  if (!other.gameObject().CompareTag("CrowdTrigger")) return;
  if (!beachBallController) {
    sd::LogWarning("BBTrigger " + gameObject().path() + " has no BeachBallController on its parent");
    return;
  }
  beachBallController->HitCrowd();
}

}  // namespace game
