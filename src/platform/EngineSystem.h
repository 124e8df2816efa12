#pragma once
// EngineSystem: a facility that takes part in the engine's frame (physics,
// paths, tweens, input, services). The engine calls its hooks in frame order
// (see Engine.h); a system's header needs only this one.

#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace sd {

using Json = nlohmann::json;

// Where the frames' time goes, for benchmarks: an engine given one reads the
// steady clock where the frame passes from one phase to the next (never per
// component) and records each frame's wall time. Without one, nothing is read.
struct FrameProfile {
  enum Phase : int { kPhysics, kHooks, kRoutines, kAnimators, kRest, kPhaseCount };
  // The frame's passes over the systems, one bit each (EngineSystem::profiledPasses).
  enum Pass : unsigned {
    kInputPass = 1u << 0,
    kFixedStepPass = 1u << 1,
    kAfterUpdatePass = 1u << 2,
    kAnimatePass = 1u << 3,
    kLateUpdatePass = 1u << 4,
    kEndFramePass = 1u << 5,
    kAllPasses = (1u << 6) - 1,
  };
  static const char* PhaseName(int phase);  // "physics", "hooks", "routines", "animators", "rest"

  std::vector<double> frameSeconds;       // each frame's wall time
  double phaseSeconds[kPhaseCount] = {};  // summed over the frames
  double startupSeconds = 0;              // filled by front ends: launch to the first frame
  double totalSeconds = 0;                // launch to exit
  double gameSeconds = 0;                 // game time played

  void Clear() { *this = FrameProfile{}; }
};

// A facility that takes part in the frame. Every hook is optional.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  // The phase its frame work counts under in a FrameProfile.
  virtual FrameProfile::Phase profilePhase() const { return FrameProfile::kRest; }
  // The passes it does work in (FrameProfile::Pass bits): the profile marks
  // its phase only there, and its empty hooks elsewhere read no clock.
  virtual unsigned profiledPasses() const { return FrameProfile::kAllPasses; }
  // The scene file's "settings" object, when a scene loads.
  virtual void OnSceneSettings(const Json& settings) {}
  // After the frame's pointer samples are queued, before any fixed step.
  virtual void OnInput(float dt) {}
  // Once per fixed step, after the FixedUpdate hooks.
  virtual void OnFixedStep(float step) {}
  // After the Update hooks.
  virtual void OnAfterUpdate(float dt) {}
  // After due routines and delayed calls.
  virtual void OnAnimate(float dt) {}
  // After the LateUpdate hooks.
  virtual void OnLateUpdate(float dt) {}
  // Last in the frame, after deferred removals.
  virtual void OnEndFrame() {}
};

}  // namespace sd
