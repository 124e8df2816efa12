/*
 * Moves an object along a path and fires the triggers it crosses. PathSystem calls Advance, which
 * turns speed into a progress step, places the object, then runs the handlers for the stretch just
 * covered. Restart, SetPath and a path swap seen by Advance raise a generation counter, which
 * tells a running trigger pass that its remaining crossings are out of date.
 */
#include "platform/path/PathFollower.h"

#include <algorithm>

#include "platform/path/PathSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/services/Log.h"

namespace sd {

void PathFollower::Awake() {
  progress_ = math::Clamp01(startProgress);
  lastPath_ = path;
  if (TrackPath* p = path.get(); p && p->valid()) Place();
}

void PathFollower::OnEnable() {
  if (PathSystem* s = PathSystem::Current()) {
    s->Add(*this);
    registered_ = true;
  }
}

void PathFollower::OnDisable() {
  // Enabling may have found no path system, in which case there is nothing to remove.
  if (!registered_) return;
  registered_ = false;
  if (PathSystem* s = PathSystem::Current()) s->Remove(*this);
}

void PathFollower::Restart(float progress) {
  progress_ = math::Clamp01(progress);
  lastPath_ = path;
  ++generation_;
  Place();
}

// Keeps the progress and does not move the object; the next Advance on a valid path places it
// there. Setting lastPath_ here stops Advance from counting the same swap again.
void PathFollower::SetPath(TrackPath* p) {
  path = p;
  lastPath_ = path;
  ++generation_;
}

PathOffset* PathFollower::offset() const { return GetComponent<PathOffset>(); }

PathSample PathFollower::sample() const {
  if (TrackPath* p = path.get()) return p->Evaluate(progress());
  PathSample s;
  s.position = transform().position();
  s.rotation = transform().rotation();
  return s;
}

bool PathFollower::atEnd() const {
  // A negative speed with Backward heads towards 1. At speed 0 there is no heading, so the answer
  // is false even at an end.
  const float heading = followSpeed * (direction == PathDirection::Forward ? 1.0f : -1.0f);
  if (heading > 0) return progress_ >= 1.0;
  if (heading < 0) return progress_ <= 0.0;
  return false;
}

void PathFollower::Place() {
  TrackPath* p = path.get();
  if (!p || !p->valid()) return;
  const PathSample s = p->Evaluate(progress());
  const Vec2 off = [&] {
    const PathOffset* o = offset();
    return o ? o->GetOffset(0) : Vec2(0);
  }();
  const Vec3 pos = s.position + s.right * off.x + s.up * off.y;
  if (applyRotation)
    transform().SetPositionAndRotation(pos, s.rotation);
  else
    transform().SetPosition(pos);
}

void PathFollower::Advance(float dt) {
  TrackPath* p = path.get();
  if (!follow || !p) return;
  if (lastPath_ != path) {
    // The path was swapped by writing the field: keep the progress, fire nothing for the swap.
    lastPath_ = path;
    ++generation_;
  }
  if (!p->valid()) return;
  const double length = p->length();
  const double sign = direction == PathDirection::Forward ? 1.0 : -1.0;
  const double from = progress_;
  // Speed is in world units, so it is divided by the length: 5 units/s for 0.1 s on a path of 20
  // adds 0.025. The valid() check above also rules out a zero length.
  const double to = std::clamp(from + static_cast<double>(followSpeed) * dt * sign / length, 0.0, 1.0);
  progress_ = to;
  const unsigned generation = generation_;
  // Placed before the triggers fire, so handlers find the object at the end of the step, not at
  // the trigger's point.
  Place();
  if (to != from) FireTriggers(*p, from, to, generation);
}

void PathFollower::FireTriggers(const TrackPath& p, double from, double to, unsigned generation) {
  const bool forward = to > from;
  struct Crossed {
    float percent;
    EventBinding binding;
  };
  // Copied: a handler may change the path, its triggers or this follower.
  std::vector<Crossed> crossed;
  for (const PathTrigger& t : p.triggers) {
    if (t.group != triggerGroup) continue;
    if (t.direction == PathTriggerDirection::Forward && !forward) continue;
    if (t.direction == PathTriggerDirection::Backward && forward) continue;
    const double at = t.percent;
    // The start of the step is excluded and its end included. Landing exactly on 0.5 fires now,
    // and the next step, starting from 0.5, does not fire it again.
    const bool hit = forward ? (from < at && at <= to) : (to <= at && at < from);
    if (hit) crossed.push_back({t.percent, t.binding});
  }
  // Handlers run in the order of travel; triggers at the same percent keep their order in the
  // path's list.
  std::stable_sort(crossed.begin(), crossed.end(), [forward](const Crossed& a, const Crossed& b) {
    return forward ? a.percent < b.percent : a.percent > b.percent;
  });
  const Value arg(&gameObject());
  for (const Crossed& c : crossed) {
    // A restart or a new path from an earlier handler ends this crossing.
    if (generation_ != generation || !isActiveAndEnabled()) break;
    c.binding.Invoke(std::span<const Value>(&arg, 1));
  }
}

void PathFollower::Describe(TypeBuilder<PathFollower>& t) {
  SD_FIELDS(t, path, follow, followSpeed, direction, triggerGroup, startProgress, applyRotation);
  SD_OPS(t, Restart, SetFollow, SetFollowSpeed, SetTriggerGroup);
}

}  // namespace sd
