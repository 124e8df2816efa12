#pragma once
// Manager: the one global game state. It holds the saved progress, the run
// counters, the play-state flags and the per-level counters that the level
// director, the runner, the interface, the camera and the level objects share.
// Reached everywhere through Manager::instance.

#include <string>
#include <vector>

#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
class MeshRenderer;
}

namespace game {

class CarPlayer;
class LevelManager;
class MoveablePlayer;

class Manager : public sd::Component {
 public:
  // The live copy; null until the first Manager wakes.
  static inline sd::Ref<Manager> instance;

  // ---- saved progress and run counters
  int level = 0;  // level template index in play, 0..2
  int interLevel = 0;
  int realLevel = 0;  // levels completed so far, unbounded
  int starsCollected = 0;
  int starsLimit = 7;
  int starsPickedUp = 0;
  int starsInPlay = 3;
  int gamesInSession = 0;  // levels that reached the finish routine this run
  int score = 0;
  bool bestTriggered = false;
  bool newLevelTriggered = false;
  bool levelUp = false;

  // ---- configuration (set with the scene)
  bool race = true;
  int controlType = 0;
  int vibeConfig = 0;  // 0 and 1 vibrate; other values never do
  bool showHand = false;
  int ringLimit = 400;
  sd::Ref<LevelManager> levelManager;

  // ---- play-state flags
  bool allowShot = false;  // input gate
  bool cameraStarted = false;
  bool allowXcam = true;
  float currentPercent = 0;
  bool hasStarted = false;
  bool pickedUp = false;
  bool resetOrigs = false;
  bool loopComplete = false;
  sd::Ref<sd::GameObject> currentLeadBall;
  sd::Ref<sd::MeshRenderer> currentLeadBallMr;
  float colorPercent = 0;
  bool regTap = false;
  int tapReg = 0;
  float lockedColorPercent = 0;
  bool isSearching = false;
  int collectedRings = 0;
  int totalRings = 0;
  int blocksCount = 0;
  int blocksMatched = 0;
  bool puzzleWon = false;  // the puzzle grid finished its level once
  std::vector<sd::Ref<MoveablePlayer>> allPpl;

  // ---- per-level mechanics
  sd::Ref<CarPlayer> carPlayer;
  bool allowYcam = true;
  float camX = 0;
  bool alignSection = false;
  float beamDist = 15;
  int capsHit = 3;
  std::vector<int> startShapesTypes{-1, -1, 0, 0};
  int currentShapeNum = -1;
  int totalShapes = 3;
  int shapesMade = 0;
  float percentIs = 0;
  int targetShapeSize = 0;
  int totalPlayerColliders = 0;
  int colliderCounter = 0;
  bool firstCollide = true;
  int boulderShapeSize = 0;
  bool isTriggerBoulder = false;
  float penScale = 0;
  bool finishedLinePassed = false;

  static void Describe(sd::TypeBuilder<Manager>& t);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Writes the default of every missing preference key, in table order.
  void SetSaved();
  // Loads the saved progress into this copy.
  void SetData();
  void HideHand();
  void ShowHand();
  // Clears the per-level counters and flags for a new level copy (the level
  // director calls it as each level is set up).
  void ResetLevelState();

  // The preference keys with their first-launch defaults, in table order.
  struct SavedKey {
    const char* key;
    int defaultValue;
  };
  static const std::vector<SavedKey>& SavedKeys();
};

}  // namespace game
