#pragma once
// The one random number generator of a run, seeded by --seed (the clock
// otherwise). Results come from our own mapping of a 64-bit Mersenne Twister,
// not from the standard distributions, so a seed gives the same game with any
// standard library.
//
//   Random::Get().Range(0, 3)       0, 1 or 2: whole numbers exclude the upper bound
//   Random::Get().Range(0.f, 1.f)   decimals include both bounds
//   Random::Get().value()           0..1, both included

#include <cstdint>
#include <random>

#include "platform/EngineSystem.h"
#include "platform/math/Math.h"

namespace sd {

class Random : public EngineSystem {
 public:
  explicit Random(uint64_t seed = 1) { InitState(seed); }

  // The running engine's generator.
  static Random& Get();

  // Starts the sequence over from `seed`.
  void InitState(uint64_t seed);
  // The seed it last started from.
  uint64_t seed() const { return seed_; }

  // min <= result < max; an empty or reversed range gives min.
  int Range(int min, int max);
  // min <= result <= max (either order).
  float Range(float min, float max);
  float value();
  Vec3 insideUnitSphere();
  Vec2 insideUnitCircle();
  // Uniformly distributed over all rotations.
  Quat rotation();

  // A seed drawn from this generator, for rules that would re-seed from the
  // clock: a replay then stays the same game.
  uint64_t NextSeed() { return engine_(); }
  // Re-seeds from its own stream (the replay-safe form of seeding by time).
  void Reseed() { InitState(NextSeed()); }

  // A seed for a run started without --seed.
  static uint64_t SeedFromClock();

 private:
  uint64_t Below(uint64_t bound);  // 0 <= result < bound, without bias
  double Unit();                   // 0..1, both included

  std::mt19937_64 engine_;
  uint64_t seed_ = 1;
};

}  // namespace sd
