#pragma once
// Scene: the one live object tree. It owns the root objects, runs the
// component lifecycle (Awake, OnEnable, Start, OnDisable, OnDestroy), keeps the
// per-frame hook lists and carries out deferred removals.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/GameObject.h"

namespace sd {

// Systems that hold state tied to objects (routines, tweens, physics pairs)
// hear when objects stop being active or are removed.
class SceneObserver {
 public:
  virtual ~SceneObserver() = default;
  // `root` and part of its subtree are no longer active in hierarchy.
  virtual void OnSubtreeDeactivated(GameObject& root) {}
  // `root` and its whole subtree are about to be removed (marked, not yet freed).
  virtual void OnSubtreeDestroyed(GameObject& root) {}
  virtual void OnComponentDestroyed(Component& c) {}
};

class Scene {
 public:
  Scene();
  ~Scene();

  // The scene of the running engine (the most recently created one).
  static Scene& Current();
  static Scene* CurrentOrNull();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // ---------------------------------------------------------------- creation and removal
  // An empty, active object under `parent` (null: a root).
  GameObject* CreateObject(std::string_view name, GameObject* parent = nullptr);

  // Takes built trees (from instantiation) into the scene under `parent`, then
  // runs Awake on every component of every active object in tree order, then
  // OnEnable. All roots are set up before the first Awake.
  std::vector<GameObject*> Adopt(std::vector<std::unique_ptr<GameObject>> roots, GameObject* parent);
  GameObject* Adopt(std::unique_ptr<GameObject> root, GameObject* parent);

  // Deferred removal: hooks stop at once, the object is freed at the end of the frame.
  void Destroy(GameObject* obj);
  void Destroy(Component* c);

  // ---------------------------------------------------------------- search
  // The first active object (tree order) with this name, or by path "A/B".
  GameObject* Find(std::string_view nameOrPath) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;

  // The root objects, in order.
  const ChildList& roots() const { return roots_; }

  // ---------------------------------------------------------------- whole scene
  // Removes everything at once (end of a run or a test).
  void Clear();

  // Observers hear deactivations and removals until they are removed.
  void AddObserver(SceneObserver* o) { observers_.push_back(o); }
  void RemoveObserver(SceneObserver* o);

  // Bumped whenever a component with a contact hook joins a scene: what an
  // object's components hear holds while it stands.
  static uint64_t contactHookVersion() { return contactHookVersion_; }

  // Runs one hook and reports anything it throws, so one faulty component
  // never stops the frame.
  template <class F>
  static void Guard(Component& c, const char* hook, F&& f);
  // Logs what a hook threw, naming the object, the component and the hook.
  static void ReportHookError(Component& c, const char* hook, const char* what);

 private:
  static inline uint64_t contactHookVersion_ = 1;
  // The frame loop, the instantiator, GameObject and Component reach the
  // plumbing below through SceneAccess (SceneAccess.h).
  friend struct SceneAccess;
  friend class GameObject;

  // Frame phases, called by the frame loop.
  void RunPendingStarts();
  void RunFixedUpdate();
  void RunUpdate();
  void RunLateUpdate();
  void ProcessDestroys();

  // The two halves of Adopt, for callers that place the trees in between.
  std::vector<GameObject*> Attach(std::vector<std::unique_ptr<GameObject>> roots, GameObject* parent);
  void RunCreation(const std::vector<GameObject*>& roots);

  // Lifecycle plumbing used by GameObject and Component.
  void OnComponentAdded(Component& c);
  void SyncActivity(GameObject& root, bool deactivated);
  void SyncComponent(Component& c);

  void AttachTree(GameObject& obj);
  void Register(Component& c);
  void AwakePass(GameObject& obj);
  void EnablePass(GameObject& obj);
  void CallAwake(Component& c);
  void Reconcile(Component& c);
  void MarkDestroyed(GameObject& obj);
  // The hook is a template argument, so each list makes a plain virtual call.
  template <void (Component::*Hook)()>
  void RunHookList(std::vector<Handle>& list, const char* name);
  void Compact(std::vector<Handle>& list);

  ChildList roots_;
  uint16_t id_ = 0;  // its number, which its objects keep (GameObject::scene)
  std::vector<Handle> updates_, lateUpdates_, fixedUpdates_;
  std::vector<Handle> pendingStarts_;
  static constexpr size_t kKeptStartRoom = 4096;
  std::vector<Handle> destroyQueue_;  // objects
  std::vector<Handle> componentDestroyQueue_;
  std::vector<SceneObserver*> observers_;
  bool needsCompact_ = false;
};

template <class F>
void Scene::Guard(Component& c, const char* hook, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    ReportHookError(c, hook, e.what());
  }
}

// Free helpers in the style the game reads best.
void Destroy(GameObject* obj);
void Destroy(Component* c);

}  // namespace sd
