/*
 * Turns a list of local points into a smooth world-space curve that can be read by progress or by
 * distance. Refresh rebuilds a cached table of samples, each with its running length, when the
 * points or the transform have changed. The public queries call it first; SampleAt then searches
 * the table by distance and evaluates the spline there, so equal progress steps cover about equal
 * lengths. The caches change inside const methods, so a plain read may rebuild them.
 */
#include "platform/path/TrackPath.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/scene/GameObject.h"
#include "platform/services/Log.h"

namespace sd {

namespace {
constexpr float kSamePoint = 1e-6f;

// Drops a point only when it nearly matches the last one kept, so a path may return to an earlier
// point. Repeated neighbours would make segments of no length.
std::vector<Vec3> Distinct(const std::vector<Vec3>& points) {
  std::vector<Vec3> out;
  out.reserve(points.size());
  for (const Vec3& p : points)
    if (out.empty() || glm::distance(out.back(), p) > kSamePoint) out.push_back(p);
  return out;
}
}  // namespace

void PathTrigger::Describe(RecordBuilder<PathTrigger>& r) {
  r.Name("PathTrigger");
  SD_FIELDS(r, percent, group, binding, direction);
}

bool TrackPath::valid() const {
  // Refresh leaves the samples empty for too few points or no usable length, so their count is the
  // validity test.
  Refresh();
  return samples_.size() >= 2;
}

float TrackPath::length() const {
  Refresh();
  return length_;
}

// Checked at Start, not Awake: a path built in code is given its points
// after it is added.
void TrackPath::Start() {
  if (!valid()) LogError("TrackPath " + gameObject().path() + " needs at least two distinct points");
}

// Centripetal Catmull-Rom through knots_[segment + 1] .. knots_[segment + 2]:
// it keeps to the points without loops or cusps, however unevenly they are spaced.
Vec3 TrackPath::SplineLocal(int segment, float t) const {
  const Vec3 &p0 = knots_[segment], &p1 = knots_[segment + 1], &p2 = knots_[segment + 2], &p3 = knots_[segment + 3];
  // Knot spacing is the square root of the distance, so a chord of 4 gives a step of 2. The floor
  // keeps the divisors below from being zero.
  auto knot = [](Vec3 a, Vec3 b) { return std::max(std::sqrt(glm::distance(a, b)), 1e-6f); };
  const float t0 = 0, t1 = t0 + knot(p0, p1), t2 = t1 + knot(p1, p2), t3 = t2 + knot(p2, p3);
  // Maps t from 0..1 onto t1..t2. The blends below narrow four points to three, two and then one,
  // giving p1 at t = 0 and p2 at t = 1.
  const float u = t1 + (t2 - t1) * t;
  const Vec3 a1 = p0 * ((t1 - u) / (t1 - t0)) + p1 * ((u - t0) / (t1 - t0));
  const Vec3 a2 = p1 * ((t2 - u) / (t2 - t1)) + p2 * ((u - t1) / (t2 - t1));
  const Vec3 a3 = p2 * ((t3 - u) / (t3 - t2)) + p3 * ((u - t2) / (t3 - t2));
  const Vec3 b1 = a1 * ((t2 - u) / (t2 - t0)) + a2 * ((u - t0) / (t2 - t0));
  const Vec3 b2 = a2 * ((t3 - u) / (t3 - t1)) + a3 * ((u - t1) / (t3 - t1));
  return b1 * ((t2 - u) / (t2 - t1)) + b2 * ((u - t1) / (t2 - t1));
}

void TrackPath::Refresh() const {
  const Transform& tr = transform();
  // The points are compared by value with a copy, so editing the public field directly is noticed
  // without a setter.
  if (built_ && cachedStamp_ == tr.changeStamp() && cachedPoints_ == points) return;
  const Mat4& toWorld = tr.localToWorldMatrix();  // also leaves the stamp ready to compare
  cachedStamp_ = tr.changeStamp();
  cachedPoints_ = points;
  // Set before the early return, so a path with too few points is not rebuilt on every query.
  built_ = true;
  samples_.clear();
  knots_.clear();
  length_ = 0;
  const std::vector<Vec3> pts = Distinct(points);
  if (pts.size() < 2) return;
  // A mirrored phantom point at each end lets the first and last segments
  // leave their end points along the line to their neighbours.
  knots_.push_back(pts[0] * 2.0f - pts[1]);
  // Two extra knots mean segment s uses knots_[s] to knots_[s + 3]: three points give five knots
  // and two segments.
  knots_.insert(knots_.end(), pts.begin(), pts.end());
  knots_.push_back(pts[pts.size() - 1] * 2.0f - pts[pts.size() - 2]);
  auto world = [&](Vec3 p) { return Vec3(toWorld * Vec4(p, 1)); };
  const int segments = static_cast<int>(pts.size()) - 1;
  Vec3 prev = world(pts[0]);
  samples_.push_back({0, 0, 0, prev});
  // Summed in double, because thousands of small steps would lose accuracy in float.
  double dist = 0;
  for (int s = 0; s < segments; ++s) {
    const float chord = glm::distance(world(pts[s]), world(pts[s + 1]));
    // Clamped before the conversion: a huge or non-finite chord (points far
    // apart, a transform gone wrong) must not overflow the int.
    const float want = chord * 2 + 16;
    // A chord of 10 gives 36 steps. NaN fails the comparison and takes the cap of 2048.
    const int n = want < 2048 ? std::max(16, static_cast<int>(want)) : 2048;
    // Starts at 1 because the segment's first point is already stored as the end of the previous
    // one.
    for (int k = 1; k <= n; ++k) {
      const float t = static_cast<float>(k) / n;
      const Vec3 p = world(SplineLocal(s, t));
      dist += glm::distance(prev, p);
      samples_.push_back({s, t, static_cast<float>(dist), p});
      prev = p;
    }
  }
  length_ = static_cast<float>(dist);
  // Written as a negation so that a NaN length also makes the path invalid.
  if (!(length_ > 0)) samples_.clear();
}

// Expects Refresh to have run. Without a usable curve it answers with the path object's own pose.
PathSample TrackPath::SampleAt(float distance) const {
  PathSample out;
  const Transform& tr = transform();
  if (samples_.size() < 2) {
    out.position = tr.position();
    out.rotation = tr.rotation();
    out.forward = tr.forward();
    out.up = tr.up();
    out.right = tr.right();
    return out;
  }
  const float d = distance == distance ? std::clamp(distance, 0.0f, length_) : 0.0f;  // NaN: the start
  auto it =
      std::upper_bound(samples_.begin(), samples_.end(), d, [](float v, const Sample& s) { return v < s.distance; });
  // The search finds the first sample beyond d. At the full length there is none, so the clamp
  // picks the last pair; the lower bound keeps hi - 1 valid.
  size_t hi = std::clamp<size_t>(static_cast<size_t>(it - samples_.begin()), 1, samples_.size() - 1);
  const Sample& a = samples_[hi - 1];
  const Sample& b = samples_[hi];
  const float span = b.distance - a.distance;
  const float f = span > 0 ? (d - a.distance) / span : 0.0f;
  // Global spline parameter: segment + t, interpolated between the samples.
  const int segments = static_cast<int>(knots_.size()) - 3;
  // The sum runs on smoothly across a joint: the last sample of segment 0 is 0 + 1 = 1.0, and the
  // next might be 1 + 0.0625.
  const double ua = a.segment + static_cast<double>(a.t), ub = b.segment + static_cast<double>(b.t);
  const double u = ua + (ub - ua) * f;
  auto at = [&](double gu) {
    gu = std::clamp(gu, 0.0, static_cast<double>(segments));
    // The very end belongs to the last segment: with two segments, gu = 2.0 becomes segment 1 at t
    // = 1.
    int seg = std::min(static_cast<int>(gu), segments - 1);
    return Vec3(tr.localToWorldMatrix() * Vec4(SplineLocal(seg, static_cast<float>(gu - seg)), 1));
  };
  out.position = at(u);
  // The direction comes from points just before and after u; at the ends the clamp in `at` makes
  // it one-sided. If they coincide, the sample pair gives the direction, then the object's
  // forward.
  Vec3 tangent = at(u + 1e-3) - at(u - 1e-3);
  if (glm::dot(tangent, tangent) < 1e-14f) tangent = b.position - a.position;
  if (glm::dot(tangent, tangent) < 1e-14f) tangent = tr.forward();
  out.forward = glm::normalize(tangent);
  // Uses the path object's up, so rolling that object banks the whole path.
  out.rotation = math::LookRotation(out.forward, tr.up());
  out.up = out.rotation * math::kUp;
  out.right = out.rotation * math::kRight;
  out.distance = d;
  out.progress = length_ > 0 ? d / length_ : 0.0f;
  return out;
}

PathSample TrackPath::Evaluate(float progress) const {
  Refresh();
  return SampleAt(math::Clamp01(progress) * length_);
}

PathSample TrackPath::EvaluateAtDistance(float distance) const {
  Refresh();
  return SampleAt(distance);
}

float TrackPath::DistanceToProgress(float distance) const {
  Refresh();
  return length_ > 0 ? std::clamp(distance / length_, 0.0f, 1.0f) : 0.0f;
}

float TrackPath::ProgressToDistance(float progress) const {
  Refresh();
  return math::Clamp01(progress) * length_;
}

// Finds the closest point on the straight pieces between samples and returns its progress. It
// visits every sample, so the cost grows with the path's length; on a tie the earlier piece wins.
float TrackPath::Project(Vec3 worldPoint) const {
  Refresh();
  if (samples_.size() < 2) return 0;
  float best = std::numeric_limits<float>::max(), bestDist = 0;
  for (size_t i = 1; i < samples_.size(); ++i) {
    const Vec3 a = samples_[i - 1].position, ab = samples_[i].position - a;
    const float len2 = glm::dot(ab, ab);
    // The clamp keeps the foot on this piece: on a piece 4 long, a point projecting to 6 gives f =
    // 1, its end.
    const float f = len2 > 0 ? std::clamp(glm::dot(worldPoint - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    const Vec3 off = worldPoint - (a + ab * f);
    const float d2 = glm::dot(off, off);
    if (d2 < best) {
      best = d2;
      // Blends the running lengths at the two ends: 10 and 12 with f = 0.5 give 11.
      bestDist = samples_[i - 1].distance + (samples_[i].distance - samples_[i - 1].distance) * f;
    }
  }
  return length_ > 0 ? bestDist / length_ : 0.0f;
}

void TrackPath::Describe(TypeBuilder<TrackPath>& t) { SD_FIELDS(t, points, triggers); }

}  // namespace sd
