#pragma once
// The runner's test world: the small game scene of fixtures/track (global
// state, sound manager, level director, camera rig, drag pad) with its one
// straight test level built, so tests reach the runner the way the game does.

#include <string>
#include <vector>

#include "core/LevelManager.h"
#include "core/Manager.h"
#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"
#include "runner/CarPlayer.h"
#include "support/TestWorld.h"

namespace game::test {

class RunnerWorld {
 public:
  explicit RunnerWorld(const std::string& fixture = "runner/fixtures/track");

  sd::test::TestWorld w;

  Manager& manager() const { return *Manager::instance; }
  LevelManager& levelManager();
  CarPlayer& runner();  // the player's runner of the level built
  CarPlayer& second();  // the second runner (KeyArea child 3)

  // A static trigger volume centred `ahead` units in front of the runner
  // (world z), with the given name, tag and size.
  sd::GameObject* Volume(const std::string& name, const std::string& tag, float ahead = 0, sd::Vec3 size = {4, 4, 4},
                         float lateral = 0);
  // Runs one frame, in which physics sees the volumes made since.
  void Step(int frames = 1) { w.Frames(frames); }

  // The `fail` of every Finished the player's runner has reported, in order.
  std::vector<bool> Endings(const std::string& runnerName = "CarPlayer") const;
  // Sound names played so far (any operation).
  std::vector<std::string> Sounds() const;
  int LogCount(const std::string& text) const;
};

}  // namespace game::test
