#pragma once
// UIController: the single front of the user interface, on the game canvas.
// It opens and closes the start and level-complete screens, fades the two
// full-screen layers that hide level changes (the opaque cover and the dim
// layer), updates the HUD counters, fires the confetti and forwards short
// messages to MessageController. Every number it shows comes from Manager or
// the preferences store.
//
// Each operation that changes what is shown is traced as
// {"kind":"screen","op":"<operation>"}.

#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
class Image;
class ParticleSystem;
class RectTransform;
class Text;
}  // namespace sd

namespace game {

class CollectedController;
class ColorFlashing;
class GameController;
class LevelComplete;
class MessageController;
class NewStarsMeter;
class ProgressCircleController;
class ProgressCircleGameController;
class ScreenController;
class StarsMeter;

class UIController : public sd::Component {
 public:
  sd::Ref<sd::GameObject> uiMan;
  sd::Ref<sd::GameObject> startArrowLeft;
  sd::Ref<sd::Text> startArrowLeftText;  // found
  sd::Ref<sd::GameObject> startArrowRight;
  sd::Ref<sd::Text> startArrowRightText;  // found
  sd::Ref<sd::GameObject> progCirc;
  sd::Ref<ProgressCircleController> progressCircleCont;  // found
  sd::Ref<sd::GameObject> gameProg;
  sd::Ref<ProgressCircleGameController> gameProgCont;  // found
  sd::Ref<CollectedController> collectedController;
  sd::Ref<sd::Text> tuteText;
  sd::Ref<sd::GameObject> mess;
  sd::Ref<MessageController> messController;  // found
  sd::Ref<sd::GameObject> starsM;
  sd::Ref<StarsMeter> starsMeter;  // found
  sd::Ref<sd::GameObject> score;
  sd::Ref<sd::Text> scoreText;
  sd::Ref<sd::GameObject> percentController;
  sd::Ref<sd::GameObject> best;
  sd::Ref<sd::Text> bestText;
  sd::Ref<ColorFlashing> bestTextCF;
  sd::Ref<sd::GameObject> bestScore;
  sd::Ref<sd::Text> bestScoreText;
  std::vector<sd::Ref<sd::GameObject>> screens;  // 0: start screen, 1: level complete
  sd::Ref<ScreenController> winScreen;           // found on screens[0]
  sd::Ref<ScreenController> completeScreen;      // found on screens[1]
  sd::Ref<LevelComplete> levelComplete;
  sd::Ref<sd::GameObject> newVehicle;
  sd::Ref<sd::Text> newVehicleText;     // found
  sd::Ref<ColorFlashing> newVehicleCf;  // found
  sd::Ref<sd::GameObject> gameCont;
  sd::Ref<GameController> gameController;  // found
  sd::Ref<sd::GameObject> changer;
  sd::Ref<sd::Image> changerScreen;  // found: the cover
  sd::Ref<sd::GameObject> changerUnder;
  sd::Ref<sd::Image> changerScreenUnder;  // found: the dim layer
  sd::Ref<sd::GameObject> newStars;
  sd::Ref<NewStarsMeter> newStarsMeter;  // found
  std::vector<sd::Ref<sd::GameObject>> tutePoses, fillPoses, pointerPoses;
  std::vector<sd::Ref<sd::GameObject>> confetti;
  std::vector<sd::Ref<sd::ParticleSystem>> confettiPs;  // built on creation
  sd::Ref<sd::GameObject> confettiCont, drawline;
  sd::Ref<sd::GameObject> arrow;
  sd::Ref<sd::Text> arrowText;  // found
  sd::Ref<sd::GameObject> above;
  sd::Ref<sd::Text> aboveText;  // found
  sd::Ref<sd::GameObject> levelTextComp;
  sd::Ref<sd::Text> levelTextCompText;  // found
  sd::Ref<sd::Text> levelCompButtonText;
  sd::Ref<sd::GameObject> passed;
  sd::Color failColor = sd::Color::White();
  sd::Color passedColor = sd::Color::White();
  sd::Ref<sd::RectTransform> passedRT;  // found
  sd::Ref<sd::GameObject> emojiFail, emojiPassed;

  static void Describe(sd::TypeBuilder<UIController>& t);

  void Awake() override;
  void Start() override;

  void SetupLevel(int level, int setupLevel);
  void StartGameProg();
  void OpenWin();
  void PlayTapped();
  void OpenComplete(bool fail);
  void ShowCompleteSeq(bool fail);
  void NextTapped();
  void OpenChanger();
  void CloseChanger();
  void OpenChangerJust();
  void CloseChangerJust();
  void DelFade();
  void ShowConfetti();
  void ClearConfetti();
  void UpdateCollected(bool sound);
  void UpdatePoints(int pointsAre);
  void NewBest(bool isFail);
  void StopBest();
  void ChangeNewBest(bool isFail);
  void FirstTap();
  void StartArrows();
  void StopArrows();
  void ShowTuteText(std::string tuteString);
  void HideTuteText();
  void UpdateStarsMeter();
  void OverFull();
  void ShowComplete();
  void ShowSkipped();
  void ShowTryAgain();
  void CloseMain();
  void Encourage();
  void PerfectHead();
  void ShowPercent(std::string percentString);
  void HidePercent();
  void StartSeq();
  void StartMultiplier(int command);
  void StarCollected();
  void Recover();
};

// Records {"kind":"screen","op":op}.
void TraceScreen(const char* op);

}  // namespace game
