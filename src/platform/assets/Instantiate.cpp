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
  ctx.map[src.handle()] = dst->handle();
  for (const auto& c : src.components()) {
    const TypeInfo* t = c->typeInfo();
    if (!t || !t->create) {
      LogWarning("copy of " + src.path() + ": " + c->typeName() + " is not a registered type and is left out");
      continue;
    }
    Component& copy = ObjectAccess::AppendComponent(*dst, t->create(), t, t->hookMask);
    ObjectAccess::SetEnabledFlag(copy, c->enabled());
    ctx.map[c->handle()] = copy.handle();
    pairs.push_back({c.get(), &copy});
  }
  for (int i = 0; i < src.childCount(); ++i) {
    const GameObject* child = src.GetChild(i);
    if (child->isPendingDestroy()) continue;
    ObjectAccess::AppendChild(*dst, CloneStructure(*child, ctx, pairs));
  }
  return dst;
}

// Every field of `t` and its bases, bases first.
void CopyFieldsOf(const TypeInfo& t, const ComponentPair& p, CopyContext& ctx) {
  if (t.base) CopyFieldsOf(*t.base, p, ctx);
  for (const FieldInfo& f : t.fields) f.copy(static_cast<void*>(p.dst), static_cast<const void*>(p.src), ctx);
}

void CopyFields(const std::vector<ComponentPair>& pairs, CopyContext& ctx) {
  for (const ComponentPair& p : pairs) CopyFieldsOf(*p.src->typeInfo(), p, ctx);
}

// Objects and components of a tree, for the room a copy needs.
void CountTree(const GameObject& o, size_t& objects, size_t& components) {
  ++objects;
  components += o.components().size();
  for (int i = 0; i < o.childCount(); ++i) CountTree(*o.GetChild(i), objects, components);
}

}  // namespace

std::vector<std::unique_ptr<GameObject>> CopyTrees(const std::vector<const GameObject*>& sources, CopyContext& ctx) {
  size_t objects = 0, components = 0;
  for (const GameObject* s : sources) CountTree(*s, objects, components);
  ctx.map.reserve(ctx.map.size() + objects + components);
  std::vector<ComponentPair> pairs;
  pairs.reserve(components);
  std::vector<std::unique_ptr<GameObject>> out;
  out.reserve(sources.size());
  for (const GameObject* s : sources) out.push_back(CloneStructure(*s, ctx, pairs));
  CopyFields(pairs, ctx);  // after the whole structure exists, so every internal reference has its copy
  return out;
}

std::unique_ptr<GameObject> CopyTree(const GameObject& source, CopyContext& ctx) {
  auto v = CopyTrees({&source}, ctx);
  return std::move(v.front());
}

GameObject* Instantiate(const GameObject& original, GameObject* parent, std::optional<Pose> pose) {
  Scene* scene = parent ? parent->scene() : &Scene::Current();
  if (!scene) {
    LogError("Instantiate: " + parent->path() + " is part of a template, not of the scene");
    return nullptr;
  }
  const Vec3 originalWorldPos = original.transform().position();
  const Quat originalWorldRot = original.transform().rotation();
  CopyContext ctx;
  ResolveSceneRefsInto(ctx, *scene);
  std::vector<std::unique_ptr<GameObject>> trees;
  trees.push_back(CopyTree(original, ctx));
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
