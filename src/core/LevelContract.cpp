/*
 * Finds the parts of a level by child order and checks templates against that order.
 * ReadLevelLayout serves both this check and LevelManager::BuildLevel, so a change to the child
 * order made there reaches both. CheckLevelContract gathers the problems as text, and the
 * registered callback turns them into one load error.
 */
#include "core/LevelContract.h"

#include "core/KeyArea.h"
#include "core/LevelData.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/path/PathFollower.h"
#include "platform/path/PathOffset.h"
#include "runner/CarPlayer.h"

namespace game {

LevelLayout ReadLevelLayout(const sd::GameObject& root) {
  LevelLayout l;
  l.hub = root.GetChild(1);
  l.keyArea = l.hub ? l.hub->GetComponent<KeyArea>() : nullptr;
  if (!l.keyArea) return l;
  l.runner = l.hub->GetChild(0);
  l.start = l.hub->GetChild(1);
  l.finish = l.hub->GetChild(2);
  l.secondRunner = l.hub->GetChild(3);
  return l;
}

std::vector<std::string> CheckLevelContract(const sd::GameObject& root) {
  std::vector<std::string> problems;
  if (!root.GetComponent<LevelData>()) problems.push_back("the root has no LevelData");
  const LevelLayout layout = ReadLevelLayout(root);
  // Without the hub or its KeyArea the check stops early, because the layout then holds no
  // children and each later rule would report the same cause again.
  if (!layout.hub) {
    problems.push_back("the root has no child 1 (the KeyArea)");
    return problems;
  }
  if (!layout.keyArea) {
    problems.push_back("child 1 of the root (\"" + layout.hub->name() + "\") has no KeyArea");
    return problems;
  }
  const sd::GameObject* runner = layout.runner;
  if (!runner) {
    problems.push_back("the KeyArea has no child 0 (the runner \"CarPlayer\")");
  } else {
    // A wrong name does not end the check; the component rules below still run, so one pass
    // reports them together.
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
  if (!layout.start) problems.push_back("the KeyArea has no child 1 (the start)");
  if (!layout.finish) problems.push_back("the KeyArea has no child 2 (the finish)");
  return problems;
}

void RegisterLevelContractCheck() {
  sd::RegisterTemplateCheck([](const sd::GameObject& root, const std::string& file) {
    // Only level templates: other templates (prefabs, level parts) have no such contract.
    if (!root.GetComponent<LevelData>()) return;
    const std::vector<std::string> problems = CheckLevelContract(root);
    if (problems.empty()) return;
    // One throw carries one error, so the problems are joined: two of them read "level contract:
    // first; second".
    std::string reason = "level contract: " + problems.front();
    for (size_t i = 1; i < problems.size(); ++i) reason += "; " + problems[i];
    throw sd::LoadError(file, "", reason);
  });
}

}  // namespace game
