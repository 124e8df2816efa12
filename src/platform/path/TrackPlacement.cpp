/*
 * Moves an object onto its path, in Awake when the path is already set, otherwise in Start.
 */
#include "platform/path/TrackPlacement.h"

#include "platform/scene/GameObject.h"
#include "platform/services/Log.h"

namespace sd {

void TrackPlacement::Awake() {
  authoredRotation_ = transform().localRotation();
  captured_ = true;
  if (path) Apply();
}

void TrackPlacement::Start() {
  if (!placed_) Apply();
}

void TrackPlacement::Apply() {
  // Apply can be called before Awake. Capturing only once keeps repeated calls from building on an
  // already turned rotation.
  if (!captured_) {
    authoredRotation_ = transform().localRotation();
    captured_ = true;
  }
  TrackPath* p = path.get();
  if (!p || !p->valid()) {
    LogError("TrackPlacement on " + gameObject().path() +
             (p ? " has a path with fewer than two points" : " has no path"));
    return;
  }
  // Set only after the checks, so a failed attempt in Awake is repeated in Start.
  placed_ = true;
  const PathSample s = distance >= 0 ? p->EvaluateAtDistance(distance) : p->Evaluate(progress);
  const Vec3 pos = s.position + s.right * lateral + s.up * height;
  if (alignToPath)
    transform().SetPositionAndRotation(pos, s.rotation * authoredRotation_);
  else
    transform().SetPosition(pos);
}

void TrackPlacement::Describe(TypeBuilder<TrackPlacement>& t) {
  SD_FIELDS(t, path, progress, distance, lateral, height, alignToPath);
  SD_OPS(t, Apply);
}

}  // namespace sd
