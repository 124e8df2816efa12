/*
 * Implements the rotation, angle and colour helpers behind the shared math header. Euler and
 * ToEuler are inverses built on the same qy * qx * qz order, so a change to one needs the matching
 * change in the other. Gradient evaluation runs colour and alpha through one key interpolator.
 */
#include "platform/math/Math.h"

#include <algorithm>
#include <cstdio>

namespace sd {
namespace math {

Quat Euler(Vec3 d) {
  const Quat qx = glm::angleAxis(d.x * kDeg2Rad, kRight);
  const Quat qy = glm::angleAxis(d.y * kDeg2Rad, kUp);
  const Quat qz = glm::angleAxis(d.z * kDeg2Rad, kForward);
  return qy * qx * qz;
}

static float Wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  // A tiny negative angle such as -1e-6 rounds to exactly 360 in the addition above, and this
  // turns it into 0.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

Vec3 ToEuler(const Quat& q) {
  // R = Ry * Rx * Rz; glm matrices are column-major: m[col][row].
  const Mat3 m = glm::mat3_cast(glm::normalize(q));
  // In this rotation order, row 1 of column 2 is -sin(x), which gives x without knowing y or z.
  const float m12 = m[2][1];
  float x, y, z;
  // Rounding can push the value just past 1, where asin would return NaN.
  const float sx = std::clamp(-m12, -1.0f, 1.0f);
  if (std::abs(sx) < 0.9999995f) {
    x = std::asin(sx);
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down: fold the whole turn into y.
    x = sx > 0 ? kPi / 2 : -kPi / 2;
    // At x = 90 the matrix depends only on y - z, and at -90 only on y + z; this reads that
    // combined angle.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  // A forward of almost no length has no direction, so the result is the identity.
  if (glm::dot(forward, forward) < 1e-12f) return Quat(1, 0, 0, 0);
  const Vec3 f = glm::normalize(forward);
  Vec3 r = glm::cross(up, f);
  if (glm::dot(r, r) < 1e-12f) {
    // Forward parallel to up: pick any perpendicular right.
    r = glm::cross(std::abs(f.y) < 0.9f ? kUp : kForward, f);
  }
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  Mat3 m;
  m[0] = r;
  m[1] = u;
  m[2] = f;
  return glm::normalize(glm::quat_cast(m));
}

// Repeat(-30, 360) takes floor(-0.083) = -1 and gives 330. The clamp catches rounding just outside
// the range.
float Repeat(float t, float length) { return std::clamp(t - std::floor(t / length) * length, 0.0f, length); }

// From 350 to 10 the wrapped difference is 20; from 10 to 350 it is 340, which becomes -20.
// Exactly half a turn stays +180.
float DeltaAngle(float a, float b) {
  float d = Repeat(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

float RoundToEven(float v) { return std::nearbyint(v); }  // default FE_TONEAREST

bool Approximately(float a, float b) {
  // The tolerance is relative for magnitudes above 1 and a flat 1e-6 below, so values near zero
  // can still match.
  return std::abs(b - a) < std::max(1e-6f * std::max(std::abs(a), std::abs(b)), 1e-6f);
}

}  // namespace math

Color Color::Lerp(const Color& x, const Color& y, float t) {
  t = math::Clamp01(t);
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

namespace {
// Needs at least one key, with times ascending. With keys at 0.2 and 0.6, t = 0.3 blends a quarter
// of the way.
template <class Key, class Get>
auto EvaluateKeys(const std::vector<Key>& keys, float t, Get get) -> decltype(get(keys[0])) {
  if (t <= keys.front().time) return get(keys.front());
  if (t >= keys.back().time) return get(keys.back());
  for (size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].time) {
      const Key& k0 = keys[i - 1];
      const Key& k1 = keys[i];
      const float span = k1.time - k0.time;
      const float u = span > 0 ? (t - k0.time) / span : 1.0f;
      auto a = get(k0);
      auto b = get(k1);
      return a + (b - a) * u;
    }
  }
  return get(keys.back());
}
}  // namespace

Color Gradient::Evaluate(float t) const {
  Color c = Color::White();
  if (!colorKeys.empty()) {
    // The alpha of a colour key is ignored: it comes from alphaKeys, or stays 1 when there are
    // none.
    const Vec4 v = EvaluateKeys(colorKeys, t, [](const ColorKey& k) { return k.color.vec(); });
    c = {v.x, v.y, v.z, 1};
  }
  if (!alphaKeys.empty()) c.a = EvaluateKeys(alphaKeys, t, [](const AlphaKey& k) { return k.alpha; });
  return c;
}

std::string ToString(Vec3 v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
  return buf;
}

std::string ToString(Vec2 v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f)", v.x, v.y);
  return buf;
}

}  // namespace sd
