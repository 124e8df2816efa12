#pragma once
// Copies of templates and live objects. Both are the same code path: the tree
// is built first, every described field is copied, every reference into the
// copied subtree is remapped to its copy (references outside keep pointing
// where they did), and then the copy joins the scene and runs its lifecycle.

#include <memory>
#include <optional>
#include <vector>

#include "platform/reflect/FieldCodec.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace sd {

class Scene;

// A detached copy of `source` (and its subtree), outside any scene.
std::unique_ptr<GameObject> CopyTree(const GameObject& source, CopyContext& ctx);
// Several trees copied as one, so references between them are remapped too.
std::vector<std::unique_ptr<GameObject>> CopyTrees(const std::vector<const GameObject*>& sources, CopyContext& ctx);

struct Pose {
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
  Space space = Space::World;  // World: the pose is in world space; Self: local to the parent
};

// A copy of `original` under `parent` (null: a scene root) in the running
// scene. Without a pose the copy keeps the original's local pose.
GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr,
                        std::optional<Pose> pose = std::nullopt);
GameObject* Instantiate(const GameObject& original, GameObject* parent, Vec3 position, Quat rotation,
                        Space space = Space::World);

// Instantiates every root of a loaded scene file into `scene`.
std::vector<GameObject*> InstantiateScene(const GameObject& container, Scene& scene);

}  // namespace sd
