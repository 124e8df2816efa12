#pragma once
// CameraFollow: the camera rig behind the player's runner. The rig's position
// follows the runner's character (height and depth; the rig keeps its own x)
// with smoothing, while the camera under it (mainCamGO) eases, shakes and
// jolts in its own local pose. The level director points the rig at each new
// runner and switches the framings: normal, back (high three-quarter) and fall.

#include <string>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace sd {
template <class T>
class TypeBuilder;
}

namespace game {

class CarPlayer;
class LevelManager;

class CameraFollow : public sd::Component {
 public:
  sd::Ref<sd::GameObject> target;        // the runner's stickman: height and depth followed
  sd::Ref<sd::GameObject> lookAtTarget;  // the runner's carCont
  sd::Ref<sd::GameObject> mainCamGO;     // the camera, a child of the rig
  float smoothSpeed = 1.5f;              // follow rate per second
  float smoothSpeedFollow = 1.5f;
  float smoothSpeedX = 4;
  sd::Ref<sd::GameObject> level;       // carries the LevelManager
  sd::Ref<LevelManager> levelManager;  // found on creation
  sd::Vec3 offset{0};
  sd::Vec3 offsetTramp{0};
  sd::Vec3 offsetIs{0};                      // the present follow offset
  std::string currentScene = "none";         // follows only while "gameplay"
  float posIsX = 0, posIsZ = 0, posIsY = 0;  // the followed point of this frame
  float sectionCounter = 0;
  float sectionDist = 21.1f;
  bool aligningSection = false;  // freezes the followed point
  sd::Ref<sd::GameObject> drawPad;
  sd::Vec3 loadedOffset{0}, lastOffset{0};
  sd::Vec3 origOffset{0};    // recorded on creation
  sd::Vec3 origPosition{0};  // recorded on creation
  bool lastCam = false;
  sd::Vec3 origRote{0};                 // the rig's world Euler angles on creation
  sd::Quat mainCameraRote{1, 0, 0, 0};  // the camera's world rotation on creation
  bool arrivedAtBug = false;
  bool changeRote = false;  // eases the camera's local rotation to climbRote
  sd::Quat climbRote = sd::math::Euler({51.648f, -11.56f, 45.227f});

  void Awake() override;
  void LateUpdate() override;

  // The follow step of one frame (LateUpdate runs it) with frame time dt.
  void Follow(float dt);

  void SetCameraPosStatic(bool instantChange, CarPlayer* carPlayer);
  void ChangeCamNormal();
  void ChangeCamBack();
  void ChangeCamFall();
  void ChangeSmoothSpeed(float speedIs);
  void AlignSection();
  void ChangeScene(std::string sceneIs);
  void ResetCamera();

  // Timed routines; run them on this component:
  //   cameraFollow->StartRoutine(cameraFollow->Shake(0.2f, 0.5f));
  // The bound operations of the same names start them here.
  sd::Routine UpdateSmoothSpeed(float speedIs);
  sd::Routine Shake(float duration, float magnitude);
  sd::Routine Rotate(float duration, float magnitude);

  static bool isApproximate(const sd::Quat& q1, const sd::Quat& q2, float precision);

  static void Describe(sd::TypeBuilder<CameraFollow>& t);
};

}  // namespace game
