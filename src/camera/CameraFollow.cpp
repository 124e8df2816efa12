/*
 * Moves the camera rig after the runner and animates the camera beneath it. SetCameraPosStatic
 * binds a runner, places the rig at once and opens the "gameplay" gate; from then on LateUpdate
 * eases the rig towards the followed point plus offsetIs. The framing methods just change that
 * offset and the target rotation, which Follow works off over later frames. Shake and Rotate act
 * on the camera itself, not the rig.
 */
#include "camera/CameraFollow.h"

#include <cmath>

#include "core/LevelManager.h"
#include "core/Manager.h"
#include "platform/Engine.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Random.h"
#include "runner/CarPlayer.h"

namespace game {

void CameraFollow::Describe(sd::TypeBuilder<CameraFollow>& t) {
  SD_FIELDS(t, target, lookAtTarget, mainCamGO, smoothSpeed, smoothSpeedFollow, smoothSpeedX, level, offset,
            offsetTramp, offsetIs, currentScene, sectionDist, drawPad, climbRote);

  SD_OPS(t, SetCameraPosStatic, ChangeCamNormal, ChangeCamBack, ChangeCamFall, ChangeSmoothSpeed, UpdateSmoothSpeed,
         AlignSection, ChangeScene, ResetCamera, Shake, Rotate);
}

// Records the starting rotations, which SetCameraPosStatic restores for each new runner.
void CameraFollow::Awake() {
  if (level) levelManager = level->GetComponent<LevelManager>();
  origOffset = offsetIs;
  origPosition = transform().position();
  origRote = transform().eulerAngles();
  if (mainCamGO) mainCameraRote = mainCamGO->transform().rotation();
}

void CameraFollow::LateUpdate() { Follow(sd::Time::deltaTime()); }

void CameraFollow::Follow(float dt) {
  if (currentScene != "gameplay" || !Manager::instance || !Manager::instance->cameraStarted) return;
  sd::Transform& rig = transform();
  if (!aligningSection && target) {
    // The rig keeps its own x: the runner's steering never swings the view.
    const sd::Vec3 tp = target->transform().position();
    // With offsetIs.x at 0 the desired x equals the present one, so the rig does not move
    // sideways.
    posIsX = rig.position().x;
    posIsY = tp.y;
    posIsZ = tp.z;
  }
  const sd::Vec3 desired{posIsX + offsetIs.x, posIsY + offsetIs.y, posIsZ + offsetIs.z};
  const sd::Vec3 p = rig.position();
  // The share of the gap closed this frame: at speed 1.5 and dt 0.02 it is 0.03. The clamp keeps a
  // long frame from carrying the rig past its goal.
  const float k = sd::math::Clamp01(smoothSpeed * dt);
  rig.SetPosition(p + (desired - p) * k);

  if (changeRote && mainCamGO) {
    sd::Transform& cam = mainCamGO->transform();
    const sd::Quat q = glm::normalize(glm::slerp(cam.localRotation(), climbRote, sd::math::Clamp01(5 * dt)));
    cam.SetLocalRotation(q);
    // q and -q are the same rotation, hence the absolute value. 0.9985 is a difference of roughly
    // 6 degrees, where the easing ends without a final snap.
    if (std::fabs(glm::dot(q, climbRote)) >= 0.9985f) changeRote = false;
  }
}

// carPlayer must not be null. Section state goes back to zero here and in Manager together, so the
// next AlignSection counts from the start.
void CameraFollow::SetCameraPosStatic(bool instantChange, CarPlayer* carPlayer) {
  target = carPlayer->stickman;
  lookAtTarget = carPlayer->carCont;
  if (mainCamGO) mainCamGO->transform().SetRotation(mainCameraRote);
  transform().SetEulerAngles(origRote);
  arrivedAtBug = false;
  lastCam = false;
  aligningSection = false;
  posIsZ = 0;
  sectionCounter = 0;
  if (Manager* m = Manager::instance.get()) {
    m->alignSection = false;
    m->camX = 0;
  }
  const sd::Vec3 p = transform().position();
  // Without a stickman the height comes from the runner object itself.
  const float y = (target ? target->transform() : carPlayer->transform()).position().y;
  const float z = carPlayer->transform().position().z;
  transform().SetPosition({p.x + offsetIs.x, y + offsetIs.y, z + offsetIs.z});
  currentScene = "gameplay";
}

// Changes the position offset alone; the camera's rotation is left as it is.
void CameraFollow::ChangeCamNormal() { offsetIs = {0, 200, 20}; }

void CameraFollow::ChangeCamBack() {
  offsetIs = {500, 800, 500};
  climbRote = sd::math::Euler({51.648f, -11.56f, 45.227f});
  changeRote = true;
}

void CameraFollow::ChangeCamFall() {
  offsetIs = {0, 500, -100};
  climbRote = sd::math::Euler({57.62f, 0, 0});
  changeRote = true;
}

void CameraFollow::ChangeSmoothSpeed(float speedIs) { smoothSpeed = speedIs; }

sd::Routine CameraFollow::UpdateSmoothSpeed(float speedIs) {
  while (speedIs > smoothSpeed) {
    co_await sd::NextFrame();
    smoothSpeed += 0.1f;
  }
}

// Holds the followed point, so the rig eases to the section's x instead of tracking the runner.
// With sectionDist 21.1, successive calls give 21.1, then 42.2. SetCameraPosStatic releases the
// hold.
void CameraFollow::AlignSection() {
  aligningSection = true;
  sectionCounter += sectionDist;
  posIsX = sectionCounter;
  if (Manager* m = Manager::instance.get()) m->camX = sectionCounter;
}

void CameraFollow::ChangeScene(std::string sceneIs) { currentScene = std::move(sceneIs); }

void CameraFollow::ResetCamera() { transform().SetPosition({0, 20, 0}); }

// Needs mainCamGO to be set. The positions are absolute local ones around zero, not around the
// starting pose, which is put back at the end. A duration of 0 just restores it.
sd::Routine CameraFollow::Shake(float duration, float magnitude) {
  sd::Transform& cam = mainCamGO->transform();
  const sd::Vec3 orig = cam.localPosition();
  float elapsed = 0;
  const float amount = 1;
  while (elapsed < duration) {
    // Two draws per frame come from the shared generator, so changing their number shifts later
    // random results.
    const float r1 = sd::Random::Get().Range(-amount, amount);
    const float r2 = sd::Random::Get().Range(-amount, amount);
    cam.SetLocalPosition({r1 * magnitude, r2 * magnitude, 0});
    elapsed += sd::Time::deltaTime();
    co_await sd::NextFrame();
  }
  cam.SetLocalPosition(orig);
}

// Keeps the pitch and replaces yaw and roll with random world angles in degrees, within plus or
// minus magnitude, then restores the recorded angles.
sd::Routine CameraFollow::Rotate(float duration, float magnitude) {
  sd::Transform& cam = mainCamGO->transform();
  const sd::Vec3 orig = cam.eulerAngles();
  float elapsed = 0;
  const float amount = 1;
  while (elapsed < duration) {
    const float r1 = sd::Random::Get().Range(-amount, amount);
    const float r2 = sd::Random::Get().Range(-amount, amount);
    cam.SetEulerAngles({orig.x, r1 * magnitude, r2 * magnitude});
    elapsed += sd::Time::deltaTime();
    co_await sd::NextFrame();
  }
  cam.SetEulerAngles(orig);
}

bool CameraFollow::isApproximate(const sd::Quat& q1, const sd::Quat& q2, float precision) {
  return std::fabs(glm::dot(q1, q2)) >= 1 - precision;
}

}  // namespace game
