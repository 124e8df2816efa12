#pragma once
// References from a template to objects of the scene, written
//   {"scene": "LevelManager"}            the object named LevelManager
//   {"scene": "UI/Popups"}               a path from a root of the scene
//   {"scene": "LevelManager:LevelManager"}  a component on it
// A template is not in any scene, so its slot holds a stand-in handle that
// never resolves (the prototype reads null). Every copy that joins a scene
// looks the name up afresh, so a level rebuilt after a restart points at the
// live object.

#include <string>
#include <vector>

#include "platform/reflect/FieldCodec.h"
#include "platform/reflect/LoadContext.h"

namespace sd {

class Scene;

struct SceneRefTarget {
  std::string path;            // object name, or a path from a scene root
  std::string typeName;        // a component of this registered type, when given
  RefSpec refSpec;             // what the slot accepts
  std::string file, jsonPath;  // where it was written, for messages
};

// A new stand-in for `target`: a handle no object will ever have.
Handle MakeSceneRefStandIn(SceneRefTarget target);
// The target a stand-in stands for, or null for any other handle.
const SceneRefTarget* FindSceneRef(Handle h);

// Makes `ctx` resolve stand-ins against `scene` while copying into it.
// Objects of `batch` (prototypes copied in the same pass, such as the roots
// of a scene file) are looked at first and answer with their copies. A target
// that cannot be found throws LoadError naming the file, the JSON path and why.
void ResolveSceneRefsInto(CopyContext& ctx, const Scene& scene, std::vector<const GameObject*> batch = {});

}  // namespace sd
