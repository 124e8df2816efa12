#pragma once
// TrackPlacement: puts its object on a path when the level is built, so level
// files place floors, gates and barriers by where they are along the track:
//   {"type": "TrackPlacement", "path": "../Track:TrackPath", "progress": 0.25,
//    "lateral": -2, "height": 0}
// The object goes to the path point plus `lateral` sideways and `height` up in
// the path's frame; with alignToPath it turns to the path's frame, its own
// authored rotation applied on top. `distance` (world units from the start)
// takes the place of `progress` when it is 0 or more. Made in code, the path
// may be set after AddComponent: the object is then placed at Start.

#include "platform/path/TrackPath.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {

class TrackPlacement : public Component {
 public:
  Ref<TrackPath> path;
  float progress = 0;
  float distance = -1;
  float lateral = 0;
  float height = 0;
  bool alignToPath = true;

  // Places the object again (after the path or the fields changed).
  void Apply();

  void Awake() override;
  void Start() override;

  static void Describe(TypeBuilder<TrackPlacement>& t);

 private:
  Quat authoredRotation_{1, 0, 0, 0};
  bool captured_ = false;
  bool placed_ = false;
};

}  // namespace sd
