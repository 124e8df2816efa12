#pragma once
// LevelManager: the level director, on the scene object named "LevelManager".
// It builds each level as a copy of the current level template, wires the
// runner, start and finish from the template's child order, resets the
// per-level state of Manager, starts the runner when the player taps play,
// forwards the drag pad's pointer events to the runner and handles the three
// ways a level stops: finished, failed (restart) and skipped.
//
// Only the first ending reported in a level is acted on: a later report (a
// finish delay still running after a failure, a skip tapped after the finish)
// is ignored, so a level never advances the saved progress twice.

#include <memory>
#include <vector>

#include "platform/assets/TemplateRef.h"
#include "platform/math/Math.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace sd {
class Image;
class Material;
}  // namespace sd

namespace game {

class CameraFollow;
class CarPlayer;
class DragDirCreate;
class GameController;
class HandController;
class KeyArea;
class LeaderControler;
class LevelData;
class LookAtController;
class NewPickerController;
class UIController;

class LevelManager : public sd::Component {
 public:
  sd::Ref<sd::GameObject> spentCellsCont;
  sd::Ref<LookAtController> lookAtController;
  sd::Ref<CarPlayer> carPlayer;
  sd::Ref<CarPlayer> otherCarPlayer;
  sd::Ref<sd::GameObject> cameraCont;
  sd::Ref<CameraFollow> cameraFollow;  // found on cameraCont
  sd::Ref<NewPickerController> newPicker;
  sd::Ref<sd::GameObject> drag;             // the drag pad, "DragPad"
  sd::Ref<DragDirCreate> dragDirCreate;     // found on drag
  sd::Ref<sd::Image> dragImage;             // found on drag
  std::vector<sd::TemplateRef> levelProps;  // level templates, built when first played
  sd::Ref<sd::GameObject> gameCont;
  sd::Ref<GameController> gameController;  // found on gameCont
  sd::Ref<sd::GameObject> uiCont;
  sd::Ref<UIController> uiController;  // found on uiCont
  sd::Ref<LeaderControler> leaderControler;
  sd::Ref<sd::GameObject> finish;
  sd::Ref<sd::GameObject> start;
  sd::Ref<LevelData> lData;
  std::shared_ptr<sd::Material> otherSkybox;
  sd::Ref<sd::GameObject> levelObject;  // the level copy in play
  sd::Ref<sd::GameObject> joystickGO;
  sd::Ref<sd::Image> joystickImage;
  sd::Ref<sd::GameObject> joystickPaddle;
  int level = 0;  // "currentLevel" as stored at launch
  sd::Ref<sd::GameObject> skip;
  sd::Ref<KeyArea> keyArea;
  sd::Ref<HandController> handController;
  int tuteGames = 2;
  bool firstPress = true;
  std::vector<sd::Ref<CarPlayer>> competitors;
  bool textTute = false;  // a release happened during the tutorial games

  static void Describe(sd::TypeBuilder<LevelManager>& t);

  void Awake() override;
  void Start() override;

  // ---- setup and start
  sd::Routine SetupLevel(float delIs);
  void SetupInstant();
  sd::Routine StartLevel(float delIs);
  void GenDel();
  void HideHand();
  void ShowHand();
  void TuteSelect();
  void UpdateCollected(bool sound);
  void ChangeCamBack();
  void ChangeCamNormal();
  void EnterStartTrigger();
  void EnterNewShapeTrigger();
  // One finished shape: counts it, adds its match to the meter and shows the
  // badge; the last shape of the level hides the badge 3 s later.
  void ShowPercent();
  void HidePercentDel();
  // The match of a shape on the badge's scale: 70 × the share of the target's
  // cells that the boulder touched (at most all of them); 0 without a target.
  static float ShapeMatch(int touched, int targetSize);

  // ---- forwards from the drag pad
  void PointerDown();
  void DragPlayerNew(float xDiff, float yDiff);
  void PointerUp();
  void ForceDownPlayer();
  // The twin beams' drag moves, forwarded to the runner's rig (nothing calls them).
  void GetStartLasersPos();
  void FollowOnLasers();
  void MoveLasers(sd::Vec2 moveAms);

  // ---- loop drawing (the drawing pad and its closing capsule)
  void StartDraw();
  // A closed loop: its trail positions, the other start point's and where it
  // started. Hides the tutorial hand and the tap text, closes the drag pad
  // to the pointer and runs the level's KeyArea.onLoopComplete hook; the
  // points are not kept.
  void LoopComplete(const std::vector<sd::Vec3>& points, const std::vector<sd::Vec3>& pointsOther, sd::Vec3 startPoint);

  // ---- level end, restart and skip
  void LevelFinished(bool fail, int bonusAm);
  void LevelComplete(bool fail, bool skip);
  void RestartLevel(bool winchOn);
  void LevelSkip();
  void FinishedSetLean();
  void ShowFail();
  void Fall(bool hasFinished);

  // The template played for a level index: the --level override when one is
  // given, else levelProps[index]; null when neither exists or the template
  // does not load (logged).
  sd::GameObject* TemplateFor(int index) const;
  // An ending has been acted on in the level in play.
  bool levelEnded() const { return levelEnded_; }

 private:
  sd::Routine FinalRout();
  sd::Routine RestartRout(bool winchOn);
  sd::Routine FallRout(bool hasFinished);
  void BuildLevel();
  void SetJoystickTarget(bool on);

  bool levelEnded_ = false;                   // an ending was accepted in this level
  bool levelCounted_ = false;                 // this level's completion advanced the progress
  sd::Ref<sd::GameObject> overrideTemplate_;  // the prototype of --level, when given
};

}  // namespace game
