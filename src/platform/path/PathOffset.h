#pragma once
// PathOffset: offsets of a path follower from its path, as keys. A follower
// uses key 0: x moves it sideways, y up, in the path's frame. Game code edits
// the key in place:
//   offset->keys[0].offset.x = lateral;   // or offset->SetOffset(0, {x, y})

#include <vector>

#include "platform/math/Math.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"

namespace sd {

struct PathOffsetKey {
  Vec2 offset{0};     // x sideways, y up
  float percent = 0;  // where along the path the key sits
  static void Describe(RecordBuilder<PathOffsetKey>& r);
};

class PathOffset : public Component {
 public:
  std::vector<PathOffsetKey> keys{PathOffsetKey{}};

  // Key i's offset; (0, 0) when there is no such key.
  Vec2 GetOffset(int i = 0) const;
  // Sets key i's offset, adding keys up to i when needed.
  void SetOffset(int i, Vec2 offset);

  static void Describe(TypeBuilder<PathOffset>& t);
};

}  // namespace sd
