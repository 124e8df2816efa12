#pragma once
// GameController: the conductor between the level director and the user
// interface. It owns the routines that open the start screen at launch, run
// the end-of-level sequence (confetti, haptics, analytics, the complete
// screen), swap to the next level behind the cover and bring the start screen
// back after a restart. It also fixes the frame rate at 30 per second.

#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace game {

class CameraFollow;
class DragDir;
class LevelManager;
class UIController;

class GameController : public sd::Component {
 public:
  sd::Ref<sd::GameObject> uiCont;
  sd::Ref<UIController> uiController;  // found on uiCont
  sd::Ref<sd::GameObject> dragPad;
  sd::Ref<DragDir> dragDir;  // found on dragPad
  sd::Ref<sd::GameObject> levelMan;
  sd::Ref<LevelManager> levelManager;  // found on levelMan
  sd::Ref<sd::GameObject> cameraFollow;
  sd::Ref<CameraFollow> camFollow;  // found on cameraFollow
  int setupLevel = 0;               // handed over by the level director

  static void Describe(sd::TypeBuilder<GameController>& t);

  void Awake() override;
  void Start() override;

  void StartGame();
  void SetupUI();
  void Setup();
  void OpenWin();
  void OpenComplete(bool fail);
  void ShowCompleteSeq(bool fail);
  void RestartLevel();
  void NextLevel();
  void NextTapped();
  void ResetLoop();

  sd::Routine InitialStart(float startDel);
  sd::Routine InitialStartRestart();
  sd::Routine FinishRoutine(bool fail, bool skip);
  sd::Routine Finish2(bool fail);
};

}  // namespace game
