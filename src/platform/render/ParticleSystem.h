#pragma once
// Particle effects: a small simulation for drawing (mud, confetti, sparks,
// shards). It runs late in every frame in every front end, draws with the
// ParticleSystemRenderer on the same object, and takes its randomness from a
// generator of its own, so that particles never change a replay.
//
//   { "type": "ParticleSystem", "looping": false, "duration": 1,
//     "rateOverTime": 0, "bursts": [{"time": 0, "count": 80}],
//     "startLifetime": [1.5, 2.5], "startSpeed": [6, 12], "startSize": 0.2,
//     "startColors": ["#FF4060", "#40C0FF", "#FFD040"], "gravityModifier": 1,
//     "shape": "Cone", "shapeAngle": 30, "playOnAwake": false }

#include <cstdint>
#include <vector>

#include "platform/reflect/FieldCodec.h"
#include "platform/render/Renderer.h"

namespace sd {

// A constant or a random value between two constants: 5 or [2, 8].
struct FloatRange {
  float min = 0;
  float max = 0;
  FloatRange() = default;
  FloatRange(float v) : min(v), max(v) {}
  FloatRange(float lo, float hi) : min(lo), max(hi) {}
  float Pick(float unit) const { return min + (max - min) * unit; }  // unit in 0..1
};
void LoadValue(FloatRange& v, const Json& j, LoadContext& ctx);

struct ParticleBurst {
  float time = 0;  // seconds into each cycle
  int count = 10;
  static void Describe(RecordBuilder<ParticleBurst>& r);
};

enum class ParticleShape { Point, Cone, Sphere, Hemisphere, Box };
template <>
struct EnumNames<ParticleShape> {
  static constexpr std::pair<const char*, int> items[] = {
      {"Point", 0}, {"Cone", 1}, {"Sphere", 2}, {"Hemisphere", 3}, {"Box", 4}};
};

enum class SimulationSpace { Local, World };
template <>
struct EnumNames<SimulationSpace> {
  static constexpr std::pair<const char*, int> items[] = {{"Local", 0}, {"World", 1}};
};

enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };

struct Particle {
  Vec3 position{0};  // in the simulation space
  Vec3 velocity{0};
  Color color = Color::White();
  float size = 1;
  float age = 0;
  float lifetime = 1;
};

class ParticleSystemRenderer;
class RenderSystem;

class ParticleSystem : public Component {
 public:
  // Main settings.
  float duration = 5;  // one cycle, seconds
  bool looping = true;
  bool playOnAwake = true;  // plays whenever the object becomes active
  FloatRange startLifetime = 5;
  FloatRange startSpeed = 5;
  FloatRange startSize = 1;
  Color startColor = Color::White();
  std::vector<Color> startColors;  // when given, each particle takes one of them
  Gradient colorOverLifetime;      // multiplies the start colour; no keys: none
  float gravityModifier = 0;       // times 9.81 downwards
  int maxParticles = 1000;
  SimulationSpace simulationSpace = SimulationSpace::Local;
  // Emission.
  float rateOverTime = 10;  // particles per second while emitting
  std::vector<ParticleBurst> bursts;
  // Shape: cones open along the object's +z.
  ParticleShape shape = ParticleShape::Cone;
  float shapeAngle = 25;  // degrees from the axis
  float shapeRadius = 1;
  Vec3 shapeBox{1, 1, 1};
  int randomSeed = 0;  // 0: a seed of the render system's own sequence

  // Starts from the beginning of a cycle; playing on goes on undisturbed.
  // withChildren also plays the effects below this one.
  void Play(bool withChildren = true);
  // Stops emitting; live particles run out unless asked to clear.
  void Stop(bool withChildren = true, ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
  // Removes every live particle; playing goes on.
  void Clear(bool withChildren = true);
  // Emits `count` particles at once.
  void Emit(int count);

  // Playing: from Play until Stop, or until a non-looping effect has passed
  // its duration and its last particle has died.
  bool isPlaying() const { return playing_; }
  bool isEmitting() const;
  bool isStopped() const { return !playing_ && particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  float time() const { return cycleTime_; }  // seconds into the current cycle

  // The colour a particle is drawn with now (colour over lifetime applied).
  Color ColorOf(const Particle& p) const;

  // The renderer on the same object (null when there is none).
  ParticleSystemRenderer* renderer() const;

  // One simulation step; the render system calls it once per frame.
  void Simulate(float dt);

  ~ParticleSystem() override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<ParticleSystem>& t);

 private:
  friend class RenderSystem;
  // Playing or with particles alive: the render system steps it while it is
  // enabled on an active object.
  bool busy() const { return playing_ || !particles_.empty(); }
  // Joins the render system's list of effects to step, when busy and shown.
  void Wake();
  // Bound by name from templates: with children, as in code.
  void Restart();
  void Spawn();
  float Unit();  // 0..1 from the own generator
  void SeedIfNeeded();

  std::vector<Particle> particles_;
  bool playing_ = false;
  double elapsed_ = 0;  // since Play
  float cycleTime_ = 0;
  float emitCarry_ = 0;
  uint32_t rng_ = 0;
  bool seeded_ = false;
  RenderSystem* stepper_ = nullptr;  // the render system stepping it, if any
  uint32_t slot_ = 0;                // its place in that system's list
};

// Draws the particles of the ParticleSystem on the same object.
class ParticleSystemRenderer : public Renderer {
 public:
  enum class Mode { Billboard, Stretch, Mesh };
  Mode renderMode = Mode::Billboard;
  std::shared_ptr<const Mesh> mesh;  // for Mode::Mesh

  Bounds bounds() const override;

  static void Describe(TypeBuilder<ParticleSystemRenderer>& t);

 protected:
  const std::shared_ptr<Material>& FallbackMaterial() const override;
};

template <>
struct EnumNames<ParticleSystemRenderer::Mode> {
  static constexpr std::pair<const char*, int> items[] = {{"Billboard", 0}, {"Stretch", 1}, {"Mesh", 2}};
};

}  // namespace sd
