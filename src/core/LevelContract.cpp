#include "core/LevelContract.h"

#include "core/KeyArea.h"
#include "core/LevelData.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/path/PathFollower.h"
#include "platform/path/PathOffset.h"
#include "runner/CarPlayer.h"

namespace game {

std::vector<std::string> CheckLevelContract(const sd::GameObject& root) {
  std::vector<std::string> problems;
  if (!root.GetComponent<LevelData>()) problems.push_back("the root has no LevelData");
  const sd::GameObject* hub = root.GetChild(1);
  if (!hub) {
    problems.push_back("the root has no child 1 (the KeyArea)");
    return problems;
  }
  if (!hub->GetComponent<KeyArea>()) {
    problems.push_back("child 1 of the root (\"" + hub->name() + "\") has no KeyArea");
    return problems;
  }
  const sd::GameObject* runner = hub->GetChild(0);
  if (!runner) {
    problems.push_back("the KeyArea has no child 0 (the runner \"CarPlayer\")");
  } else {
    if (runner->name() != "CarPlayer")
      problems.push_back("child 0 of the KeyArea is named \"" + runner->name() + "\", not \"CarPlayer\"");
    const CarPlayer* cp = runner->GetComponent<CarPlayer>();
    if (!cp) {
      problems.push_back("child 0 of the KeyArea (\"" + runner->name() + "\") has no CarPlayer");
    } else if (!cp->isLaser) {
      const sd::PathFollower* follower = runner->GetComponent<sd::PathFollower>();
      if (!follower)
        problems.push_back("the runner has no PathFollower");
      else if (!follower->path)
        problems.push_back("the runner's PathFollower has no track path");
      const sd::PathOffset* offset = runner->GetComponent<sd::PathOffset>();
      if (!offset || offset->keys.empty()) problems.push_back("the runner has no PathOffset with a key");
    }
  }
  if (!hub->GetChild(1)) problems.push_back("the KeyArea has no child 1 (the start)");
  if (!hub->GetChild(2)) problems.push_back("the KeyArea has no child 2 (the finish)");
  return problems;
}

void RegisterLevelContractCheck() {
  sd::RegisterTemplateCheck([](const sd::GameObject& root, const std::string& file) {
    // Only level templates: other templates (prefabs, level parts) have no such contract.
    if (!root.GetComponent<LevelData>()) return;
    const std::vector<std::string> problems = CheckLevelContract(root);
    if (problems.empty()) return;
    std::string reason = "level contract: " + problems.front();
    for (size_t i = 1; i < problems.size(); ++i) reason += "; " + problems[i];
    throw sd::LoadError(file, "", reason);
  });
}

}  // namespace game
