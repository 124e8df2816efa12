/*
 * Draws all its random values from one 64-bit engine, through Below for whole numbers and Unit for
 * decimals. Each draw advances that shared engine, so adding, removing or reordering calls changes
 * every later result for the same seed.
 */
#include "platform/services/Random.h"
#include "platform/Engine.h"

#include <chrono>
#include <cmath>
#include <numbers>

namespace sd {

Random& Random::Get() { return Engine::Current().Get<Random>(); }

void Random::InitState(uint64_t seed) {
  seed_ = seed;
  engine_.seed(seed);
}

uint64_t Random::SeedFromClock() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

// `bound` must not be zero. For bound 3 the limit is UINT64_MAX, a multiple of 3, so only a draw
// of UINT64_MAX itself is repeated.
uint64_t Random::Below(uint64_t bound) {
  // Rejection keeps every result equally likely.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  uint64_t x;
  do x = engine_();
  while (x >= limit);
  return x % bound;
}

double Random::Unit() {
  // 53 random bits over 2^53 - 1 steps: both 0 and 1 can come out.
  constexpr double kSteps = 9007199254740991.0;  // 2^53 - 1
  return static_cast<double>(engine_() >> 11) / kSteps;
}

int Random::Range(int min, int max) {
  // Returns without drawing, so an empty range leaves the sequence where it was.
  if (max <= min) return min;
  // Widened first because the span may not fit an int: the full int range gives 4294967295.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(Below(span)));
}

float Random::Range(float min, float max) {
  const double u = Unit();
  float r = static_cast<float>(min + (static_cast<double>(max) - min) * u);
  // Rounding to float must not step outside the bounds.
  const float lo = std::fmin(min, max), hi = std::fmax(min, max);
  return std::fmin(std::fmax(r, lo), hi);
}

float Random::value() { return static_cast<float>(Unit()); }

Vec3 Random::insideUnitSphere() {
  for (;;) {
    const Vec3 p(Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f));
    // Points in the cube's corners are redrawn, which keeps the density even but makes the number
    // of draws vary.
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Vec2 Random::insideUnitCircle() {
  for (;;) {
    const Vec2 p(Range(-1.f, 1.f), Range(-1.f, 1.f));
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Quat Random::rotation() {
  // Shoemake's method: three uniform numbers give a uniform unit quaternion.
  const double u1 = Unit(), u2 = Unit() * 2 * std::numbers::pi, u3 = Unit() * 2 * std::numbers::pi;
  const double a = std::sqrt(1 - u1), b = std::sqrt(u1);
  Quat q;
  q.x = static_cast<float>(a * std::sin(u2));
  q.y = static_cast<float>(a * std::cos(u2));
  q.z = static_cast<float>(b * std::sin(u3));
  q.w = static_cast<float>(b * std::cos(u3));
  // Rounding the parts to float can leave the length slightly off 1.
  return glm::normalize(q);
}

}  // namespace sd
