#pragma once
// MessageController: the short animated texts that comment on play: the main
// banner, the percentage / "TRY AGAIN" badge, a word of praise, the new-best
// flash, the "READY" / "GO!" count-in, the "Level\nSkipped" banner and the
// multiplier. Each runs its own routine: fade in, pop to size, pulse, and
// (for most) fade out again.

#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace sd {
class Animator;
class Image;
class ParticleSystem;
class Text;
}  // namespace sd

namespace game {

class ColorFlashing;

class MessageController : public sd::Component {
 public:
  sd::Ref<sd::GameObject> main_;
  sd::Ref<sd::Text> mainText;
  sd::Ref<ColorFlashing> mainCf;
  sd::Ref<sd::GameObject> encorage;
  sd::Ref<sd::Text> encorageText;
  sd::Ref<sd::GameObject> newBest;
  sd::Ref<sd::Text> newBestText;
  sd::Ref<ColorFlashing> newBestCf;
  sd::Ref<sd::GameObject> recovery;
  sd::Ref<sd::Text> recoveryText;
  sd::Ref<ColorFlashing> recCf;
  sd::Ref<sd::GameObject> startSeq;
  sd::Ref<sd::Text> startSeqText;
  sd::Ref<sd::GameObject> endWinSeq;
  sd::Ref<sd::Text> endWinText;
  sd::Ref<sd::GameObject> multiplier;
  sd::Ref<sd::Text> multiplierText;
  sd::Ref<sd::GameObject> rec0, rec1;
  sd::Ref<sd::ParticleSystem> recPs0, recPs1;
  sd::Ref<sd::GameObject> mainCont;
  sd::Ref<sd::Animator> mainAniimator;
  sd::Ref<sd::Image> panBack;
  sd::Ref<sd::Image> panFor;
  std::vector<sd::Ref<sd::GameObject>> stars;
  std::vector<sd::Ref<sd::Text>> starsText;
  sd::Color starInactive = sd::Color::White();
  sd::Color starActive = sd::Color::White();
  sd::Color readyColor = sd::Color::White();
  sd::Color startColor = sd::Color::White();
  std::string mainString = "default";
  float mainScale = 0.8f;
  float mainTime = 0.3f;
  float startTime = 0.4f;
  sd::Routine PerfectRout;
  sd::Vec3 multOrigScale{1, 1, 1};

  static void Describe(sd::TypeBuilder<MessageController>& t);
  void Awake() override;

  void ShowFull();
  void ShowComplete();
  void ShowTryAgain();
  void CloseMain();
  void ShowPercent(std::string percentString);
  void PerfectHead();
  void HidePercent();
  void Encourage();
  void NewBest();
  void StartSeq();
  void ShowSkipped();
  // The skip banner belongs to the level that was skipped: the next level's
  // setup ends it at once, under the cover.
  void HideSkipped();
  void StartMultiplier(int command);

  // The words Encourage picks from, each equally likely.
  static const std::vector<std::string>& PraiseWords();

 private:
  sd::Routine MainRout();
  sd::Routine PerfectRoutine(std::string percentString);
  sd::Routine EncourageRout();
  sd::Routine NewBestRoutine();
  sd::Routine StartSeqRout();
  sd::Routine EndWinRout();
  sd::Routine MultiplierRout();
};

}  // namespace game
