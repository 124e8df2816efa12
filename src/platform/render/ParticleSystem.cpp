/*
 * Runs a particle effect: Play and Emit put it to work, Simulate advances it, and the renderer
 * part measures what is alive. Both entries end in Wake, which joins the render system's step
 * list; that system then calls Simulate in its late update until the effect is idle or hidden.
 * Simulate emits first, through Emit and Spawn, then ages and moves the particles, so new ones
 * already move in the step that makes them. Random picks come from Unit, whose generator is seeded
 * once per effect.
 */
#include "platform/render/ParticleSystem.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/reflect/TypeRegistry.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"

namespace sd {

void LoadValue(FloatRange& v, const Json& j, LoadContext& ctx) {
  // A single number fills both ends, so Pick returns it whatever the random draw.
  if (j.is_number()) {
    float x = 0;
    LoadValue(x, j, ctx);
    v = FloatRange(x);
    return;
  }
  if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
    float lo = 0, hi = 0;
    {
      PathScope s0(ctx, size_t{0});
      LoadValue(lo, j[0], ctx);
    }
    {
      PathScope s1(ctx, size_t{1});
      LoadValue(hi, j[1], ctx);
    }
    v = FloatRange(lo, hi);
    // Reversed pairs are accepted: [8, 2] loads as 2 to 8.
    if (v.max < v.min) std::swap(v.min, v.max);
    return;
  }
  ctx.Fail("expected a number or [min, max], found " + j.dump());
}

void ParticleBurst::Describe(RecordBuilder<ParticleBurst>& r) {
  r.Name("ParticleBurst");
  SD_FIELDS(r, time, count);
}

ParticleSystemRenderer* ParticleSystem::renderer() const { return GetComponent<ParticleSystemRenderer>(); }

namespace {
template <class F>
void ForSelfAndChildren(ParticleSystem& self, bool withChildren, F&& f) {
  f(self);
  if (!withChildren) return;
  // The search may return self as well; skipping it keeps f from running twice on the same effect.
  for (ParticleSystem* ps : self.gameObject().GetComponentsInChildren<ParticleSystem>(true))
    if (ps != &self) f(*ps);
}
}  // namespace

// Resets the clocks and the fractional emission, but keeps live particles and the random sequence.
// Wake comes last because it tests busy(), which needs playing_ set.
void ParticleSystem::Restart() {
  playing_ = true;
  elapsed_ = 0;
  cycleTime_ = 0;
  emitCarry_ = 0;
  Wake();
}

// Does nothing if already listed, idle or hidden. An effect played while hidden keeps playing_
// set, and OnEnable calls this again to start it.
void ParticleSystem::Wake() {
  if (stepper_ || !busy() || !isActiveAndEnabled()) return;
  if (RenderSystem* rs = RenderSystem::Current()) rs->Step(*this);
}

void ParticleSystem::Play(bool withChildren) {
  ForSelfAndChildren(*this, withChildren, [](ParticleSystem& ps) {
    if (!ps.playing_) ps.Restart();
  });
}

// Leaves the effect on the step list: remaining particles still need steps, and the render system
// drops it once it is no longer busy.
void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior behavior) {
  ForSelfAndChildren(*this, withChildren, [behavior](ParticleSystem& ps) {
    ps.playing_ = false;
    if (behavior == ParticleStopBehavior::StopEmittingAndClear) ps.particles_.clear();
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForSelfAndChildren(*this, withChildren, [](ParticleSystem& ps) { ps.particles_.clear(); });
}

// Differs from isPlaying at the end of a non-looping effect: with duration 5 and 5.5 seconds
// elapsed, it emits nothing more but plays on until its last particle dies.
bool ParticleSystem::isEmitting() const { return playing_ && (looping || elapsed_ < double(duration)); }

void ParticleSystem::SeedIfNeeded() {
  if (seeded_) return;
  seeded_ = true;
  uint32_t seed = uint32_t(randomSeed);
  if (seed == 0) {
    RenderSystem* rs = RenderSystem::Current();
    seed = rs ? rs->NextSeed() : 0x9E3779B9u;
  }
  // The state must not be zero: xorshift maps zero to zero, so every draw would be 0.
  rng_ = seed ? seed : 1u;
}

float ParticleSystem::Unit() {
  SeedIfNeeded();
  // xorshift32: small, and the same on every machine.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // Keeps the top 24 bits, which a float holds exactly, so the result runs from 0 to
  // 16777215/16777216 and never reaches 1.
  return float(rng_ >> 8) * (1.0f / 16777216.0f);
}

// Works without Play: the spawned particles alone make the effect busy, so Wake can list it.
void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) Spawn();
  Wake();
}

void ParticleSystem::Spawn() {
  // At the limit the request is dropped without drawing random numbers; nothing is queued for
  // later.
  if (int(particles_.size()) >= maxParticles) return;
  auto onSphere = [this] {
    // A uniform z with a uniform angle spreads directions evenly over the sphere. The max guards
    // the square root against a tiny negative from rounding.
    const float z = Unit() * 2 - 1, phi = Unit() * 2 * kPi, r = std::sqrt(std::max(0.0f, 1 - z * z));
    return Vec3(r * std::cos(phi), r * std::sin(phi), z);
  };
  Vec3 pos(0), dir(0, 0, 1);
  switch (shape) {
    case ParticleShape::Point: dir = onSphere(); break;
    case ParticleShape::Cone: {
      const float cosMax = std::cos(glm::clamp(shapeAngle, 0.0f, 90.0f) * kDeg2Rad);
      // Picking the cosine evenly, not the angle, avoids crowding at the axis: at 60 degrees cz
      // falls between 0.5 and 1.
      const float cz = 1 - Unit() * (1 - cosMax), phi = Unit() * 2 * kPi;
      const float s = std::sqrt(std::max(0.0f, 1 - cz * cz));
      dir = {s * std::cos(phi), s * std::sin(phi), cz};
      // The square root evens out the density over the base disc: a draw of 0.25 lands at half the
      // radius, which encloses a quarter of the area.
      const float r = shapeRadius * std::sqrt(Unit()), a = Unit() * 2 * kPi;
      pos = {r * std::cos(a), r * std::sin(a), 0};
      break;
    }
    case ParticleShape::Sphere:
    case ParticleShape::Hemisphere:
      dir = onSphere();
      if (shape == ParticleShape::Hemisphere && dir.z < 0) dir.z = -dir.z;
      // The cube root does the same for a volume: a draw of 0.125 lands at half the radius, which
      // encloses an eighth of the ball.
      pos = dir * (shapeRadius * std::cbrt(Unit()));
      break;
    // Centred on the origin: a side of 2 gives -1 to 1. The direction stays +z.
    case ParticleShape::Box: pos = (Vec3(Unit(), Unit(), Unit()) - Vec3(0.5f)) * shapeBox; break;
  }
  Particle p;
  const float speed = startSpeed.Pick(Unit());
  p.lifetime = std::max(1e-3f, startLifetime.Pick(Unit()));
  p.size = startSize.Pick(Unit());
  // Rounding in the product can reach the list size, for example 3 of 3, so the index is capped at
  // the last colour.
  p.color = startColors.empty()
                ? startColor
                : startColors[std::min(startColors.size() - 1, size_t(Unit() * float(startColors.size())))];
  // World particles take the object's transform once, here, and then move independently of it;
  // local ones stay relative to the object.
  if (simulationSpace == SimulationSpace::World) {
    p.position = transform().TransformPoint(pos);
    p.velocity = transform().TransformDirection(dir) * speed;
  } else {
    p.position = pos;
    p.velocity = dir * speed;
  }
  particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0 || !busy()) return;
  if (playing_) {
    const double prev = elapsed_;
    elapsed_ += dt;
    // The floor keeps a zero duration from dividing by zero in the burst and cycle arithmetic
    // below.
    const double d = std::max(1e-4, double(duration));
    if (looping || prev < d) {
      // A non-looping effect emits only for the part of the step inside its duration: at 0.9 of 1
      // second, a step of 0.25 counts as 0.1.
      const double emitSpan = looping ? double(dt) : std::min(double(dt), d - prev);
      emitCarry_ += float(double(rateOverTime) * emitSpan);
      // The fraction carries over, so low rates still emit: 10 per second at 60 steps per second
      // adds about 0.17 a step, one particle every six or so.
      const int n = int(std::floor(emitCarry_));
      emitCarry_ -= float(n);
      Emit(n);
      for (const ParticleBurst& b : bursts) {
        // A burst fires each time the clock passes its time in a cycle: in
        // [prev, now), so a burst at 0 fires on the first step.
        const double t = double(b.time);
        if (!looping) {
          if (prev <= t && t < elapsed_ && t <= d) Emit(b.count);
          continue;
        }
        // Counts the cycles whose burst time falls in this step. With d 5, t 1 and a step from 5.9
        // to 6.1, k starts at 1 and 6 is inside, so it fires once; a step longer than a cycle can
        // fire several times.
        for (double k = std::ceil((prev - t) / d); k * d + t < elapsed_; k += 1)
          if (k >= 0) Emit(b.count);
      }
    }
    cycleTime_ = float(looping ? std::fmod(elapsed_, d) : std::min(elapsed_, d));
  }

  Vec3 gravity(0, -9.81f * gravityModifier, 0);
  // Local velocities are in the object's axes, so gravity is turned into them to keep pulling down
  // in the world.
  if (simulationSpace == SimulationSpace::Local) gravity = transform().InverseTransformDirection(gravity);
  size_t live = 0;
  for (Particle& p : particles_) {
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
    // Packs survivors to the front in their order; live never passes the element being read, so
    // nothing unread is overwritten.
    particles_[live++] = p;
  }
  particles_.resize(live);
  if (playing_ && !looping && elapsed_ >= double(duration) && particles_.empty()) playing_ = false;
}

Color ParticleSystem::ColorOf(const Particle& p) const {
  if (colorOverLifetime.colorKeys.empty() && colorOverLifetime.alphaKeys.empty()) return p.color;
  // The gradient is read by share of life: age 1 of lifetime 4 evaluates at 0.25.
  return p.color * colorOverLifetime.Evaluate(p.lifetime > 0 ? p.age / p.lifetime : 1.0f);
}

ParticleSystem::~ParticleSystem() {
  // The step list holds raw pointers, so the effect must leave it before its memory goes.
  if (stepper_) stepper_->Unstep(*this);
}

void ParticleSystem::Awake() { SeedIfNeeded(); }

void ParticleSystem::OnEnable() {
  if (playOnAwake) Play(false);
  Wake();  // it may have been played while hidden
}

void ParticleSystem::OnDisable() {
  Stop(false, ParticleStopBehavior::StopEmittingAndClear);
  if (stepper_) stepper_->Unstep(*this);
}

void ParticleSystem::Describe(TypeBuilder<ParticleSystem>& t) {
  SD_FIELDS(t, duration, looping, playOnAwake, startLifetime, startSpeed, startSize, startColor, startColors,
            colorOverLifetime, gravityModifier, maxParticles, simulationSpace, rateOverTime, bursts, shape, shapeAngle,
            shapeRadius, shapeBox, randomSeed);
  t.Op("Play", [](ParticleSystem& p) { p.Play(); });
  t.Op("Stop", [](ParticleSystem& p) { p.Stop(); });
  t.Op("Clear", [](ParticleSystem& p) { p.Clear(); });
}

Bounds ParticleSystemRenderer::bounds() const {
  const ParticleSystem* ps = GetComponent<ParticleSystem>();
  if (!ps || ps->particles().empty()) return Renderer::bounds();
  const bool local = ps->simulationSpace == SimulationSpace::Local;
  auto world = [&](Vec3 p) { return local ? transform().TransformPoint(p) : p; };
  // Starts at a real particle, not the origin, which would otherwise stretch the box.
  Bounds b{world(ps->particles().front().position), Vec3(0)};
  float biggest = 0;
  for (const Particle& p : ps->particles()) {
    b.Encapsulate(world(p.position));
    biggest = std::max(biggest, p.size);
  }
  // Positions are centres, so the box grows by half the largest size: 0.6 adds 0.3 on each side.
  b.extents += Vec3(biggest * 0.5f);
  return b;
}

const std::shared_ptr<Material>& ParticleSystemRenderer::FallbackMaterial() const {
  static const std::shared_ptr<Material> m = Material::FromShader("Mobile/Particles/Alpha Blended");
  return m;
}

void ParticleSystemRenderer::Describe(TypeBuilder<ParticleSystemRenderer>& t) { SD_FIELDS(t, renderMode, mesh); }

}  // namespace sd
