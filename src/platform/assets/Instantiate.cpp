#include "platform/assets/Instantiate.h"

#include "platform/assets/SceneRef.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/ObjectAccess.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneAccess.h"
#include "platform/services/Log.h"

namespace sd {
namespace {

struct ComponentPair {
  const Component* src;
  Component* dst;
};

std::unique_ptr<GameObject> CloneStructure(const GameObject& src, CopyContext& ctx, std::vector<ComponentPair>& pairs) {
  auto dst = std::make_unique<GameObject>();
  ObjectAccess::CopyIdentity(*dst, src);
  ObjectAccess::Reserve(*dst, src.components().size(), static_cast<size_t>(src.childCount()));
  ObjectAccess::SetActiveFlag(*dst, src.activeSelf());
  dst->transform().SetLocalPose(src.transform().localPosition(), src.transform().localRotation());
  dst->transform().SetLocalScale(src.transform().localScale());
  ctx.Map(src.handle(), dst->handle());
  for (const auto& c : src.components()) {
    const TypeInfo* t = c->typeInfo();
    if (!t || !t->create) {
      LogWarning("copy of " + src.path() + ": " + c->typeName() + " is not a registered type and is left out");
      continue;
    }
    Component& copy = ObjectAccess::AppendComponent(*dst, t->create(), t, t->hookMask);
    ObjectAccess::SetEnabledFlag(copy, c->enabled());
    ctx.Map(c->handle(), copy.handle());
    pairs.push_back({c.get(), &copy});
  }
  for (int i = 0; i < src.childCount(); ++i) {
    const GameObject* child = src.GetChild(i);
    if (child->isPendingDestroy()) continue;
    ObjectAccess::AppendChild(*dst, CloneStructure(*child, ctx, pairs));
  }
  return dst;
}

// Every described field of `type` and its bases, bases first.
void CopyFieldsOf(const TypeInfo& type, Component& dst, const Component& src, CopyContext& ctx) {
  if (type.base) CopyFieldsOf(*type.base, dst, src, ctx);
  for (const FieldInfo& f : type.fields) f.copy(static_cast<void*>(&dst), static_cast<const void*>(&src), ctx);
}

void CopyFields(const std::vector<ComponentPair>& pairs, CopyContext& ctx) {
  for (const ComponentPair& p : pairs) CopyFieldsOf(*p.src->typeInfo(), *p.dst, *p.src, ctx);
}

// Objects and components of a tree, for the room a copy needs.
void CountTree(const GameObject& o, size_t& objects, size_t& components) {
  ++objects;
  components += o.components().size();
  for (int i = 0; i < o.childCount(); ++i) CountTree(*o.GetChild(i), objects, components);
}

}  // namespace

namespace {
// Copies `n` trees into `out`, with room made first for every handle and
// component pair. The list of pairs is kept between copies (a field of
// 5,600 figures is 5,600 copies), taken while in use.
void CopyTreesInto(const GameObject* const* sources, size_t n, CopyContext& ctx, std::unique_ptr<GameObject>* out) {
  size_t objects = 0, components = 0;
  for (size_t i = 0; i < n; ++i) CountTree(*sources[i], objects, components);
  ctx.Reserve(objects + components);
  static std::vector<ComponentPair> spare;
  std::vector<ComponentPair> pairs = std::move(spare);
  pairs.clear();
  pairs.reserve(components);
  for (size_t i = 0; i < n; ++i) out[i] = CloneStructure(*sources[i], ctx, pairs);
  CopyFields(pairs, ctx);  // after the whole structure exists, so every internal reference has its copy
  if (pairs.capacity() <= 4096) spare = std::move(pairs);  // room for a figure, not for a whole level
}
}  // namespace

std::vector<std::unique_ptr<GameObject>> CopyTrees(const std::vector<const GameObject*>& sources, CopyContext& ctx) {
  std::vector<std::unique_ptr<GameObject>> out(sources.size());
  CopyTreesInto(sources.data(), sources.size(), ctx, out.data());
  return out;
}

std::unique_ptr<GameObject> CopyTree(const GameObject& source, CopyContext& ctx) {
  const GameObject* src = &source;
  std::unique_ptr<GameObject> out;
  CopyTreesInto(&src, 1, ctx, &out);
  return out;
}

GameObject* Instantiate(const GameObject& original, GameObject* parent, std::optional<Pose> pose) {
  Scene* scene = parent ? parent->scene() : &Scene::Current();
  if (!scene) {
    LogError("Instantiate: " + parent->path() + " is part of a template, not of the scene");
    return nullptr;
  }
  const Vec3 originalWorldPos = original.transform().position();
  const Quat originalWorldRot = original.transform().rotation();
  // The handle list is kept between copies like the list of pairs: taken
  // while in use (a copy's Awake may make copies of its own) and given back
  // once the tree is built, before any of the copy's code runs.
  static CopyContext::Entries spareEntries;
  CopyContext ctx;
  ctx.Adopt(std::move(spareEntries));
  ResolveSceneRefsInto(ctx, *scene);
  std::vector<std::unique_ptr<GameObject>> trees;
  trees.push_back(CopyTree(original, ctx));
  if (CopyContext::Entries room = ctx.Release(); room.capacity() <= 4096) spareEntries = std::move(room);
  std::vector<GameObject*> roots = SceneAccess::Attach(*scene, std::move(trees), parent);
  GameObject* copy = roots.front();
  if (pose) {
    if (pose->space == Space::World)
      copy->transform().SetPositionAndRotation(pose->position, pose->rotation);
    else
      copy->transform().SetLocalPose(pose->position, pose->rotation);
  } else if (!parent) {
    copy->transform().SetPositionAndRotation(originalWorldPos, originalWorldRot);
  }
  SceneAccess::RunCreation(*scene, roots);
  return copy;
}

GameObject* Instantiate(const GameObject& original, GameObject* parent, Vec3 position, Quat rotation, Space space) {
  return Instantiate(original, parent, Pose{position, rotation, space});
}

std::vector<GameObject*> InstantiateScene(const GameObject& container, Scene& scene) {
  std::vector<const GameObject*> sources;
  sources.reserve(container.childCount());
  for (int i = 0; i < container.childCount(); ++i) sources.push_back(container.GetChild(i));
  CopyContext ctx;
  ResolveSceneRefsInto(ctx, scene, sources);
  std::vector<GameObject*> roots = SceneAccess::Attach(scene, CopyTrees(sources, ctx), nullptr);
  SceneAccess::RunCreation(scene, roots);
  return roots;
}

}  // namespace sd
