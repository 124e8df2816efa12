/*
 * Runs the life of a scene's objects: their creation, their hooks, their removal and the look-ups
 * by name, path or tag. New trees come in through Adopt, which links and registers them all before
 * any Awake runs, then any OnEnable. Reconcile alone decides when OnEnable and OnDisable are
 * called and queues components for Start, and RunPendingStarts opens the gate that the update
 * passes check. Destroy only marks and queues, and ProcessDestroys later calls OnDestroy and
 * frees. Queues and hook lists hold handles, so an entry whose component is gone resolves to null
 * and is skipped.
 */
#include "platform/scene/Scene.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/services/Log.h"

namespace sd {

namespace {
Scene* g_currentScene = nullptr;

// The scenes' numbers: slot 0 stays null (no scene); a number is reused
// once its scene is gone.
std::vector<Scene*>& SceneTable() {
  static std::vector<Scene*> table{nullptr};
  return table;
}
// Stands in until the first scene is made, so number 0 can be looked up and gives null even then.
Scene* const kNoScenes[1] = {nullptr};
}  // namespace

Scene* const* scene_detail::g_scenes = kNoScenes;

// The newest scene becomes the current one. The lowest free number is taken: with scenes 1, 2 and
// 3 made and 2 gone, the next scene is number 2 again.
Scene::Scene() {
  g_currentScene = this;
  std::vector<Scene*>& table = SceneTable();
  auto freeSlot = std::find(table.begin() + 1, table.end(), nullptr);
  if (freeSlot != table.end()) {
    *freeSlot = this;
    id_ = static_cast<uint16_t>(freeSlot - table.begin());
  } else {
    // Numbers must fit 16 bits. At a size of 65535 the new scene still gets number 65535; at 65536
    // none is left.
    if (table.size() > UINT16_MAX) throw std::length_error("too many scenes at once");
    id_ = static_cast<uint16_t>(table.size());
    table.push_back(this);
  }
  // push_back may have moved the table's storage, so the published pointer is set again.
  scene_detail::g_scenes = table.data();
}

Scene::~Scene() {
  // Clear comes first, while this scene still has its number, so that OnDisable and OnDestroy
  // hooks can still reach it.
  Clear();
  // A scene made later may have taken over as current and must stay so.
  if (g_currentScene == this) g_currentScene = nullptr;
  SceneTable()[id_] = nullptr;
}

Scene& Scene::Current() {
  if (!g_currentScene) throw NullReferenceError("no scene is running");
  return *g_currentScene;
}

Scene* Scene::CurrentOrNull() { return g_currentScene; }

GameObject* Scene::CreateObject(std::string_view name, GameObject* parent) {
  return Adopt(std::make_unique<GameObject>(name), parent);
}

GameObject* Scene::Adopt(std::unique_ptr<GameObject> root, GameObject* parent) {
  std::vector<std::unique_ptr<GameObject>> v;
  v.push_back(std::move(root));
  return Adopt(std::move(v), parent).front();
}

std::vector<GameObject*> Scene::Adopt(std::vector<std::unique_ptr<GameObject>> roots, GameObject* parent) {
  std::vector<GameObject*> out = Attach(std::move(roots), parent);
  RunCreation(out);
  return out;
}

// Links the trees and registers their components but calls no Awake or OnEnable. Adopt relies on
// this: the first Awake already finds every root of the batch in place.
std::vector<GameObject*> Scene::Attach(std::vector<std::unique_ptr<GameObject>> roots, GameObject* parent) {
  std::vector<GameObject*> out;
  out.reserve(roots.size());
  for (auto& r : roots) {
    GameObject* raw = r.get();
    raw->parent_ = parent;
    (parent ? parent->children_ : roots_).push_back(std::move(r));
    AttachTree(*raw);
    raw->RecomputeActive(parent ? parent->activeInHierarchy_ : true);
    raw->transform_.dirty_ = false;
    raw->transform_.Invalidate();
    out.push_back(raw);
  }
  return out;
}

void Scene::RunCreation(const std::vector<GameObject*>& roots) {
  // A hook may remove a root that is still to be visited. The Refs are taken before any hook runs,
  // so such a root reads as null once freed.
  std::vector<Ref<GameObject>> refs(roots.begin(), roots.end());
  for (auto& r : refs)
    if (GameObject* o = r.get()) AwakePass(*o);
  for (auto& r : refs)
    if (GameObject* o = r.get()) EnablePass(*o);
}

void Scene::AttachTree(GameObject& obj) {
  obj.sceneId_ = id_;
  for (auto& c : obj.components_) Register(*c);
  for (auto& ch : obj.children_) AttachTree(*ch);
}

// Inactive and disabled components are listed too, as RunHookList checks their state on each pass.
// List order is registration order: an object's components come before those of its children.
void Scene::Register(Component& c) {
  if (c.hookMask_ & (kHookTriggerEnter | kHookTriggerStay | kHookTriggerExit | kHookCollisionEnter))
    ++contactHookVersion_;
  if (c.hookMask_ & kHookUpdate) updates_.push_back(c.handle());
  if (c.hookMask_ & kHookLateUpdate) lateUpdates_.push_back(c.handle());
  if (c.hookMask_ & kHookFixedUpdate) fixedUpdates_.push_back(c.handle());
}

// Under an inactive owner the component is only registered. Its Awake waits until SyncActivity
// runs AwakePass over the tree.
void Scene::OnComponentAdded(Component& c) {
  Register(c);
  if (c.owner_->activeInHierarchy()) {
    CallAwake(c);
    Reconcile(c);
  }
}

void Scene::CallAwake(Component& c) {
  if (c.awoken_ || c.pendingDestroy_) return;
  // Set before the call, so a hook that leads back here cannot run Awake twice.
  c.awoken_ = true;
  Guard(c, "Awake", [&] { c.Awake(); });
}

void Scene::AwakePass(GameObject& obj) {
  if (!obj.activeInHierarchy()) return;
  for (size_t i = 0; i < obj.components_.size(); ++i) {
    // An Awake may have deactivated this object; its remaining components then wait for the next
    // activation. The loops go by index and read the size anew because a hook may also add
    // components or children.
    if (!obj.activeInHierarchy()) return;
    CallAwake(*obj.components_[i]);
  }
  for (size_t i = 0; i < obj.children_.size(); ++i) AwakePass(*obj.children_[i]);
}

void Scene::EnablePass(GameObject& obj) {
  if (!obj.activeInHierarchy()) return;
  for (size_t i = 0; i < obj.components_.size(); ++i) Reconcile(*obj.components_[i]);
  for (size_t i = 0; i < obj.children_.size(); ++i) EnablePass(*obj.children_[i]);
}

// Compares what the component should be with what it was last told, and calls a hook only on a
// change, so repeated calls do no harm. The flag flips before the hook, so a nested call sees the
// new state. A component not yet awoken never gets OnEnable.
void Scene::Reconcile(Component& c) {
  const bool should = c.enabled_ && c.awoken_ && !c.pendingDestroy_ && c.owner_->activeInHierarchy();
  if (should && !c.enableCalled_) {
    c.enableCalled_ = true;
    Guard(c, "OnEnable", [&] { c.OnEnable(); });
    // Start is what the queue is for, and it gates the update hooks; a
    // component with neither has nothing waiting for it.
    constexpr unsigned kStarted = kHookStart | kHookUpdate | kHookLateUpdate | kHookFixedUpdate;
    // startQueued_ keeps a component that is switched off and on again before its Start to one
    // entry in the queue.
    if (!c.started_ && !c.startQueued_ && (c.hookMask_ & kStarted)) {
      c.startQueued_ = true;
      pendingStarts_.push_back(c.handle());
    }
  } else if (!should && c.enableCalled_) {
    c.enableCalled_ = false;
    Guard(c, "OnDisable", [&] { c.OnDisable(); });
  }
}

namespace {
template <class F>
void ForEachComponent(GameObject& obj, F&& f) {
  for (size_t i = 0; i < obj.components().size(); ++i) f(*obj.components()[i]);
  for (int i = 0; i < obj.childCount(); ++i) ForEachComponent(*obj.GetChild(i), f);
}
}  // namespace

// Activation needs both passes, since parts of the tree may never have been awoken. Deactivation
// only has OnDisable to send, and observers hear of it after those hooks.
void Scene::SyncActivity(GameObject& root, bool deactivated) {
  if (!deactivated) {
    AwakePass(root);
    EnablePass(root);
    return;
  }
  ForEachComponent(root, [&](Component& c) { Reconcile(c); });
  for (SceneObserver* o : observers_) o->OnSubtreeDeactivated(root);
}

void Scene::SyncComponent(Component& c) {
  // Awake depends on the owner being active, not on the component being enabled: a disabled
  // component is awoken here but gets no OnEnable.
  if (c.owner_->activeInHierarchy() && !c.awoken_) CallAwake(c);
  Reconcile(c);
}

// ------------------------------------------------------------------ removal

void Scene::Destroy(GameObject* obj) {
  if (!obj || obj->pendingDestroy_) return;
  if (obj->sceneId_ != id_) {
    LogError("Destroy: " + obj->name() + " is not an object of the scene");
    return;
  }
  // A subtree already hidden has nothing enabled (hiding it disabled every
  // component): no need to look at each of its components again.
  const bool wasActive = obj->activeInHierarchy();
  MarkDestroyed(*obj);
  if (wasActive) ForEachComponent(*obj, [&](Component& c) { Reconcile(c); });
  for (SceneObserver* o : observers_) o->OnSubtreeDestroyed(*obj);
  destroyQueue_.push_back(obj->handle());
}

// Marking the whole subtree makes a later Destroy of a descendant return at once, so it is not
// queued after its ancestor.
void Scene::MarkDestroyed(GameObject& obj) {
  obj.pendingDestroy_ = true;
  for (auto& ch : obj.children_) MarkDestroyed(*ch);
}

void Scene::Destroy(Component* c) {
  if (!c || c->pendingDestroy_) return;
  c->pendingDestroy_ = true;
  Reconcile(*c);
  for (SceneObserver* o : observers_) o->OnComponentDestroyed(*c);
  componentDestroyQueue_.push_back(c->handle());
}

// Frees what Destroy queued. Components go first, so one queued along with its object has left the
// list before the object's own walk and gets OnDestroy once.
void Scene::ProcessDestroys() {
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    std::vector<Handle> comps;
    // The queue is swapped out because OnDestroy may call Destroy again; such additions land in
    // the emptied queue and are taken by another round of the outer loop.
    comps.swap(componentDestroyQueue_);
    for (Handle h : comps) {
      auto* c = static_cast<Component*>(Object::Resolve(h));
      if (!c) continue;
      // OnDestroy pairs with Awake: a component never awoken is freed without it.
      if (c->awoken_) Guard(*c, "OnDestroy", [&] { c->OnDestroy(); });
      auto& list = c->owner_->components_;
      auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
      if (it != list.end()) list.erase(it);
    }
    std::vector<Handle> objs;
    objs.swap(destroyQueue_);
    for (Handle h : objs) {
      auto* o = static_cast<GameObject*>(Object::Resolve(h));
      if (!o) continue;
      ForEachComponent(*o, [&](Component& c) {
        if (c.awoken_) Guard(c, "OnDestroy", [&] { c.OnDestroy(); });
      });
      auto& list = o->parent_ ? o->parent_->children_ : roots_;
      auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == o; });
      if (it != list.end()) list.erase(it);  // frees the subtree; its handles turn null
    }
    needsCompact_ = true;
  }
  // Outside the loop because RunHookList also sets the flag when it meets a dead handle, even if
  // nothing is queued here.
  if (needsCompact_) {
    Compact(updates_);
    Compact(lateUpdates_);
    Compact(fixedUpdates_);
    needsCompact_ = false;
  }
}

void Scene::Compact(std::vector<Handle>& list) {
  list.erase(std::remove_if(list.begin(), list.end(), [](Handle h) { return Object::Resolve(h) == nullptr; }),
             list.end());
}

// Destroy only queues, so ProcessDestroys must follow for OnDestroy to run before the roots are
// dropped.
void Scene::Clear() {
  for (auto& r : roots_) Destroy(r.get());
  ProcessDestroys();
  roots_.clear();
  pendingStarts_.clear();
}

void Scene::RemoveObserver(SceneObserver* o) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
}

// ------------------------------------------------------------------ frame phases

void Scene::RunPendingStarts() {
  // The size is read on each turn, so components queued by a Start that runs here are started in
  // this same pass.
  for (size_t i = 0; i < pendingStarts_.size(); ++i) {
    auto* c = static_cast<Component*>(Object::Resolve(pendingStarts_[i]));
    if (!c) continue;
    c->startQueued_ = false;
    if (c->started_ || !c->isActiveAndEnabled()) continue;  // queued again on its next OnEnable
    // Set even without a Start hook, because RunHookList calls update hooks only on started
    // components.
    c->started_ = true;
    if (c->hookMask_ & kHookStart) Guard(*c, "Start", [&] { c->Start(); });
  }
  pendingStarts_.clear();
  // A creation frame queues every new component; the room is not kept for
  // the frames after it, which queue a few at most.
  if (pendingStarts_.capacity() > kKeptStartRoom) pendingStarts_.shrink_to_fit();
}

// Hooks may append to the list during the pass, hence the index. A component created in an Update
// is reached in the same pass but skipped, as it has not started. Dead handles are only noted
// here, since erasing them would shift entries under the loop.
template <void (Component::*Hook)()>
void Scene::RunHookList(std::vector<Handle>& list, const char* name) {
  for (size_t i = 0; i < list.size(); ++i) {
    auto* c = static_cast<Component*>(Object::Resolve(list[i]));
    if (!c) {
      needsCompact_ = true;
      continue;
    }
    // isActiveAndEnabled, read in place.
    if (c->started_ && c->enabled_ && !c->pendingDestroy_ && c->owner_ && c->owner_->activeInHierarchy())
      Guard(*c, name, [&] { (c->*Hook)(); });
  }
}

void Scene::RunFixedUpdate() { RunHookList<&Component::FixedUpdate>(fixedUpdates_, "FixedUpdate"); }
void Scene::RunUpdate() { RunHookList<&Component::Update>(updates_, "Update"); }
void Scene::RunLateUpdate() { RunHookList<&Component::LateUpdate>(lateUpdates_, "LateUpdate"); }

// ------------------------------------------------------------------ look-ups

namespace {
// Depth first, a parent before its children. An inactive object ends the search of its whole
// branch.
const GameObject* FindByName(const GameObject& o, std::string_view name) {
  if (!o.activeInHierarchy()) return nullptr;
  if (o.name() == name) return &o;
  for (int i = 0; i < o.childCount(); ++i)
    if (const GameObject* f = FindByName(*o.GetChild(i), name)) return f;
  return nullptr;
}

template <class F>
void VisitActive(const GameObject& o, F&& f) {
  if (!o.activeInHierarchy()) return;
  f(o);
  for (int i = 0; i < o.childCount(); ++i) VisitActive(*o.GetChild(i), f);
}
}  // namespace

// With a slash, the first part must name an active root and the rest is searched below it: "A/B/C"
// looks for "B/C" under each root named "A" until one gives an active object. Without one, the
// whole tree is searched by name.
GameObject* Scene::Find(std::string_view nameOrPath) const {
  const size_t slash = nameOrPath.find('/');
  if (slash != std::string_view::npos) {
    const std::string_view first = nameOrPath.substr(0, slash);
    for (const auto& r : roots_) {
      if (r->name() != first || !r->activeInHierarchy()) continue;
      GameObject* f = r->Find(nameOrPath.substr(slash + 1));
      if (f && f->activeInHierarchy()) return f;
    }
    return nullptr;
  }
  for (const auto& r : roots_)
    if (const GameObject* f = FindByName(*r, nameOrPath)) return const_cast<GameObject*>(f);
  return nullptr;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
  const GameObject* found = nullptr;
  for (const auto& r : roots_) {
    VisitActive(*r, [&](const GameObject& o) {
      // VisitActive cannot stop midway, so later matches in the same root are ignored; the break
      // then spares the other roots.
      if (!found && o.CompareTag(tag)) found = &o;
    });
    if (found) break;
  }
  return const_cast<GameObject*>(found);
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (const auto& r : roots_)
    VisitActive(*r, [&](const GameObject& o) {
      if (o.CompareTag(tag)) out.push_back(const_cast<GameObject*>(&o));
    });
  return out;
}

void Scene::ReportHookError(Component& c, const char* hook, const char* what) {
  LogError(std::string(hook) + " of " + c.typeName() + " on " + c.gameObject().path() + ": " + what);
}

// Goes to the object's own scene, which need not be the current one. An object in no scene is left
// alone.
void Destroy(GameObject* obj) {
  if (obj && obj->scene()) obj->scene()->Destroy(obj);
}

void Destroy(Component* c) {
  if (c && c->gameObject().scene()) c->gameObject().scene()->Destroy(c);
}

}  // namespace sd
