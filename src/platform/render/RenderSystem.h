#pragma once
// The render state's share of the frame: late in each frame (OnLateUpdate),
// after everything has moved, trails record their objects' positions and
// particle effects step. Both run in every front end and read only the clock
// and transforms. Scene settings give the sky and ambient light.

#include <cstdint>
#include <vector>

#include "platform/EngineSystem.h"
#include "platform/scene/Ref.h"

namespace sd {

class ParticleSystem;
class TrailRenderer;

class RenderSystem : public EngineSystem {
 public:
  RenderSystem();
  ~RenderSystem() override;

  // The render system of the running engine, or null.
  static RenderSystem* Current();

  void OnSceneSettings(const Json& settings) override;
  void OnLateUpdate(float dt) override;

  // Trails join on Awake; removed ones drop out by themselves. An effect is
  // stepped from when it plays or emits while shown until it has nothing
  // left to move or is hidden.
  void Track(TrailRenderer& tr);
  void Step(ParticleSystem& ps);
  void Unstep(ParticleSystem& ps);

  // Seeds for particle effects that ask for none: a fixed sequence, so every
  // run draws the same.
  uint32_t NextSeed();

  // How many particle systems and trails it steps (diagnostics).
  size_t steppedParticleSystems() const { return particles_.size(); }
  size_t trackedTrails() const { return trails_.size(); }

 private:
  std::vector<ParticleSystem*> particles_;  // in no order: each effect steps on its own numbers
  std::vector<Ref<TrailRenderer>> trails_;
  uint32_t seedState_ = 0x2545F491u;
};

}  // namespace sd
