/*
 * Registers the path components together with the rules their data must meet. Field checks look at
 * one value and return a message, or null when it is fine. The template check walks a whole object
 * tree and throws LoadError, which covers fields that were left out and so had no value to check.
 */
#include "platform/path/PathTypes.h"

#include "platform/assets/AssetDatabase.h"
#include "platform/path/PathFollower.h"
#include "platform/path/PathOffset.h"
#include "platform/path/TrackPath.h"
#include "platform/path/TrackPlacement.h"
#include "platform/reflect/FieldCheck.h"
#include "platform/scene/ComponentKinds.h"

namespace sd {

namespace {

// Compares each point with the one before it in the list: A, A, B counts 2, while A, B, A counts
// 3.
size_t DistinctCount(const std::vector<Vec3>& pts) {
  size_t n = 0;
  for (size_t i = 0; i < pts.size(); ++i)
    if (i == 0 || glm::distance(pts[i - 1], pts[i]) > 1e-6f) ++n;
  return n;
}

// NaN fails both comparisons and is therefore refused.
const char* InUnitRange(float v) { return v >= 0 && v <= 1 ? nullptr : "must be between 0 and 1"; }

// Paths that leave out their points, and placements without a path, pass the
// field checks; `validate` finds them here.
void CheckPaths(const GameObject& root, const std::string& file) {
  // Paths are checked before placements and the first problem throws, so one call reports one
  // error.
  const ComponentsInTree<TrackPath, TrackPlacement> found(root);
  for (const TrackPath* p : found.Get<TrackPath>())
    if (DistinctCount(p->points) < 2)
      throw LoadError(file, p->gameObject().path(), "a TrackPath needs at least two distinct points");
  for (const TrackPlacement* t : found.Get<TrackPlacement>())
    if (!t->path) throw LoadError(file, t->gameObject().path(), "a TrackPlacement needs a path");
}

}  // namespace

void RegisterPathTypes(TypeRegistry& r) {
  TypeInfo& path = SD_REGISTER_TYPE(r, TrackPath);
  CheckField(path, "points", &TrackPath::points, [](const std::vector<Vec3>& pts) {
    return DistinctCount(pts) < 2 ? "a path needs at least two distinct points" : nullptr;
  });
  CheckField(path, "triggers", &TrackPath::triggers, [](const std::vector<PathTrigger>& ts) -> const char* {
    // The condition is written as a negated range so that a NaN percent is refused too.
    for (const PathTrigger& t : ts)
      if (!(t.percent >= 0 && t.percent <= 1)) return "a trigger's percent must be between 0 and 1";
    return nullptr;
  });
  SD_REGISTER(r, PathOffset);
  TypeInfo& follower = SD_REGISTER_TYPE(r, PathFollower);
  CheckField(follower, "startProgress", &PathFollower::startProgress, InUnitRange);
  TypeInfo& placement = SD_REGISTER_TYPE(r, TrackPlacement);
  CheckField(placement, "progress", &TrackPlacement::progress, InUnitRange);
  RegisterTemplateCheck(CheckPaths);
}

}  // namespace sd
