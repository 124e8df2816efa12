/*
 * Lets a loaded field refer to a scene object by name before that object exists. The field holds a
 * dead handle, and a table shared by the whole process maps that handle to the name, the wanted
 * type and the place in the file. When a tree is copied, the hook that ResolveSceneRefsInto puts
 * on the CopyContext swaps the dead handle for a real one, so it has to be installed before the
 * fields are copied.
 */
#include "platform/assets/SceneRef.h"

#include <unordered_map>

#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace sd {
namespace {

// Nothing here erases entries, and an unordered_map keeps its elements in place when it grows, so
// the pointers FindSceneRef hands out stay valid.
std::unordered_map<Handle, SceneRefTarget, HandleHash>& StandIns() {
  static std::unordered_map<Handle, SceneRefTarget, HandleHash> table;
  return table;
}

// By name anywhere (roots first, then depth first), or by a path from a root
// when it has a slash; objects on their way out do not count.
GameObject* FindIn(const std::vector<const GameObject*>& roots, const std::string& path) {
  const size_t slash = path.find('/');
  if (slash != std::string::npos) {
    const std::string first = path.substr(0, slash);
    // Roots may share a name: for "Door/Hinge", a first Door without a Hinge is passed over and
    // the next Door is tried.
    for (const GameObject* r : roots)
      if (!r->isPendingDestroy() && r->name() == first)
        if (GameObject* f = r->Find(path.substr(slash + 1)); f && !f->isPendingDestroy()) return f;
    return nullptr;
  }
  // An object pending destroy hides its whole subtree. A match deep under the first root wins over
  // a second root of that name.
  struct Walk {
    const std::string& name;
    GameObject* operator()(const GameObject& o) const {
      if (o.isPendingDestroy()) return nullptr;
      if (o.name() == name) return const_cast<GameObject*>(&o);
      for (int i = 0; i < o.childCount(); ++i)
        if (GameObject* f = (*this)(*o.GetChild(i))) return f;
      return nullptr;
    }
  } walk{path};
  for (const GameObject* r : roots)
    if (GameObject* f = walk(*r)) return f;
  return nullptr;
}

Object* Pick(const SceneRefTarget& t, GameObject& obj) {
  auto fail = [&](const std::string& why) -> Object* {
    throw LoadError(t.file, t.jsonPath,
                    "scene reference \"" + t.path + (t.typeName.empty() ? "" : ":" + t.typeName) + "\": " + why);
  };
  Object* result = &obj;
  // A type named in the reference goes before the field's own kind. An unregistered type name
  // matches no component and fails like a missing one.
  if (!t.typeName.empty()) {
    const TypeInfo* type = TypeRegistry::Get().Find(t.typeName);
    Component* comp = nullptr;
    for (const auto& c : obj.components())
      if (type && c->typeInfo() && c->typeInfo()->IsA(*type)) {
        comp = c.get();
        break;
      }
    if (!comp) return fail(obj.name() + " has no " + t.typeName);
    result = comp;
  } else if (t.refSpec.component) {
    // Cleared so that the object itself cannot pass for the component when none matches.
    result = nullptr;
    for (const auto& c : obj.components())
      if (t.refSpec.accepts(c.get())) {
        result = c.get();
        break;
      }
    if (!result) return fail(obj.name() + " has no component of the kind this field takes");
  }
  if (t.refSpec.accepts && !t.refSpec.accepts(result)) return fail("not the kind of object this field takes");
  return result;
}

}  // namespace

Handle MakeSceneRefStandIn(SceneRefTarget target) {
  Handle h;
  {
    GameObject gone("<scene reference>");
    h = gone.handle();
  }  // its slot moves on to the next generation: `h` never resolves again
  StandIns().emplace(h, std::move(target));
  return h;
}

const SceneRefTarget* FindSceneRef(Handle h) {
  if (h.isNull()) return nullptr;
  auto& table = StandIns();
  if (table.empty()) return nullptr;
  auto it = table.find(h);
  return it == table.end() ? nullptr : &it->second;
}

void ResolveSceneRefsInto(CopyContext& ctx, const Scene& scene, std::vector<const GameObject*> batch) {
  // With no scene references loaded there is nothing to look up.
  if (StandIns().empty()) return;
  // The closure keeps `scene` by reference, so the scene must outlive the context's use; handles
  // without a table entry pass through unchanged.
  ctx.outside = [&scene, batch = std::move(batch)](const CopyContext& c, Handle h) -> Handle {
    const SceneRefTarget* t = FindSceneRef(h);
    if (!t) return h;
    if (GameObject* inBatch = FindIn(batch, t->path)) {
      // A prototype of this pass: the reference goes to its copy.
      return c.Remap(Pick(*t, *inBatch)->handle());
    }
    std::vector<const GameObject*> roots;
    roots.reserve(scene.roots().size());
    for (const auto& r : scene.roots()) roots.push_back(r.get());
    GameObject* live = FindIn(roots, t->path);
    if (!live)
      throw LoadError(t->file, t->jsonPath, "scene reference \"" + t->path + "\": no object of that name in the scene");
    return Pick(*t, *live)->handle();
  };
}

}  // namespace sd
