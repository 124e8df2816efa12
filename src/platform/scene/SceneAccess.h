#pragma once
// Internals of the scene for the engine itself: the frame loop runs the
// frame phases, the instantiator creates copies in two halves, and
// GameObject and Component keep the lifecycle in step. Not for game code.

#include <memory>
#include <vector>

#include "platform/scene/Scene.h"

namespace sd {

struct SceneAccess {
  // ---- frame phases, in frame order (see Engine.h)
  static void RunPendingStarts(Scene& s) { s.RunPendingStarts(); }
  static void RunFixedUpdate(Scene& s) { s.RunFixedUpdate(); }
  static void RunUpdate(Scene& s) { s.RunUpdate(); }
  static void RunLateUpdate(Scene& s) { s.RunLateUpdate(); }
  static void ProcessDestroys(Scene& s) { s.ProcessDestroys(); }

  // ---- creation in two halves (Scene::Adopt is both): the trees join the
  // scene, then Awake and OnEnable run
  static std::vector<GameObject*> Attach(Scene& s, std::vector<std::unique_ptr<GameObject>> roots, GameObject* parent) {
    return s.Attach(std::move(roots), parent);
  }
  static void RunCreation(Scene& s, const std::vector<GameObject*>& roots) { s.RunCreation(roots); }

  // ---- lifecycle sync
  static void OnComponentAdded(Scene& s, Component& c) { s.OnComponentAdded(c); }
  static void SyncActivity(Scene& s, GameObject& root, bool deactivated) { s.SyncActivity(root, deactivated); }
  static void SyncComponent(Scene& s, Component& c) { s.SyncComponent(c); }
};

}  // namespace sd
