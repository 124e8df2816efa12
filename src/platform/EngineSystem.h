#pragma once
// EngineSystem: a facility that takes part in the engine's frame (physics,
// paths, tweens, input, services). The engine calls its hooks in frame order
// (see Engine.h); a system's header needs only this one.

#include <nlohmann/json_fwd.hpp>

namespace sd {

using Json = nlohmann::json;

// A facility that takes part in the frame. Every hook is optional.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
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
