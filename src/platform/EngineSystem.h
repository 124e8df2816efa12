#pragma once
// EngineSystem: a facility that takes part in the engine's frame (physics,
// paths, tweens, input, services). The engine calls its hooks in frame order
// (see Engine.h); a system's header needs only this one.

#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace sd {

using Json = nlohmann::json;

// Where the frames' time goes, for benchmarks: an engine given one reads the
// steady clock where the frame passes from one phase to the next (never per
// component) and records each frame's wall time. Without one, nothing is read.
struct FrameProfile {
  enum Phase : int { kPhysics, kHooks, kRoutines, kAnimators, kRest, kPhaseCount };
  static const char* PhaseName(int phase);  // "physics", "hooks", "routines", "animators", "rest"

  std::vector<double> frameSeconds;       // each frame's wall time
  double phaseSeconds[kPhaseCount] = {};  // summed over the frames
  double startupSeconds = 0;              // filled by front ends: launch to the first frame
  double totalSeconds = 0;                // launch to exit
  double gameSeconds = 0;                 // game time played

  void Clear() { *this = FrameProfile{}; }
};

// The frame hooks of a system, as bits (HookMaskOf).
enum SystemHook : unsigned {
  kSystemInput = 1u << 0,
  kSystemFixedStep = 1u << 1,
  kSystemAfterUpdate = 1u << 2,
  kSystemAnimate = 1u << 3,
  kSystemLateUpdate = 1u << 4,
  kSystemEndFrame = 1u << 5,
};
inline constexpr int kSystemHookCount = 6;

// A facility that takes part in the frame. Every hook is optional; the
// engine calls only the hooks a system's type overrides.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  // The phase its frame work counts under in a FrameProfile.
  virtual FrameProfile::Phase profilePhase() const { return FrameProfile::kRest; }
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

// Which frame hooks a system type overrides, found from the types of its
// member functions: an inherited hook names EngineSystem's own function.
template <class T>
constexpr unsigned SystemHookMaskOf() {
  using Step = void (EngineSystem::*)(float);
  unsigned m = 0;
  if constexpr (!std::is_same_v<decltype(&T::OnInput), Step>) m |= kSystemInput;
  if constexpr (!std::is_same_v<decltype(&T::OnFixedStep), Step>) m |= kSystemFixedStep;
  if constexpr (!std::is_same_v<decltype(&T::OnAfterUpdate), Step>) m |= kSystemAfterUpdate;
  if constexpr (!std::is_same_v<decltype(&T::OnAnimate), Step>) m |= kSystemAnimate;
  if constexpr (!std::is_same_v<decltype(&T::OnLateUpdate), Step>) m |= kSystemLateUpdate;
  if constexpr (!std::is_same_v<decltype(&T::OnEndFrame), void (EngineSystem::*)()>) m |= kSystemEndFrame;
  return m;
}

}  // namespace sd
