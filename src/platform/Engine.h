#pragma once
// The engine: one scene, its frame loop and the systems that serve it.
//
// One frame, in this order:
//  1. pending Starts; pointer input is dispatched (systems' OnInput)
//  2. fixed steps while the accumulator holds one: FixedUpdate hooks, then the
//     systems' OnFixedStep (physics and its contact events)
//  3. pending Starts, Update hooks, then OnAfterUpdate (path followers)
//  4. routines and delayed calls that are due, then OnAnimate (tweens, fades,
//     animators)
//  5. LateUpdate hooks, OnLateUpdate, deferred removals, then OnEndFrame
//     (drawing or the trace flush)
// Time is the frame count times the frame time (1 / target frame rate), kept
// in double, so a recorded session replays frame for frame.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/EngineSystem.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/scene/Scene.h"
#include "platform/time/Routine.h"

namespace sd {

using Json = nlohmann::json;

struct EngineOptions {
  std::filesystem::path contentRoot;
  std::filesystem::path saveDir;  // empty: no files are written (unit tests)
  uint64_t seed = 1;
  bool headless = true;
  std::string levelOverride;  // a template played on its own (--level)
};

namespace engine_detail {
// Each system type's place in an engine's list of systems by type, handed
// out on first use: a look-up by type is one index, with no hashing of
// type names (the physics world and the random numbers are looked up by
// every collider and every dancer made).
size_t NewSystemSlot();
template <class T>
size_t SlotOf() {
  static const size_t slot = NewSystemSlot();
  return slot;
}
// As with typeid, a const type is the same type.
template <class T>
size_t SystemSlot() {
  return SlotOf<std::remove_cv_t<T>>();
}
}  // namespace engine_detail

class Engine {
 public:
  explicit Engine(EngineOptions options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---------------------------------------------------------------- making and finding
  // The running engine (the most recently created); CurrentOrNull gives null when there is none.
  static Engine& Current();
  static Engine* CurrentOrNull();

  // What it was made with.
  const EngineOptions& options() const { return options_; }
  // The one scene, the scheduler of routines and delayed calls, and the content.
  Scene& scene() { return *scene_; }
  Scheduler& scheduler() { return *scheduler_; }
  AssetDatabase& assets() { return *assets_; }

  // ---------------------------------------------------------------- systems
  // Systems, by type. Added in frame order: within a phase they run in the
  // order they were added.
  template <class T, class... A>
  T& AddSystem(A&&... args) {
    auto sys = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *sys;
    const size_t slot = engine_detail::SystemSlot<T>();
    if (systemsBySlot_.size() <= slot) systemsBySlot_.resize(slot + 1);
    systemsBySlot_[slot] = sys.get();
    constexpr unsigned hooks = SystemHookMaskOf<T>();
    for (int h = 0; h < kSystemHookCount; ++h)
      if (hooks & (1u << h)) hooked_[h].push_back(sys.get());
    systems_.push_back(std::move(sys));
    return ref;
  }
  // The system of type T, or null; Get throws NullReferenceError without one.
  template <class T>
  T* Find() const {
    const size_t slot = engine_detail::SystemSlot<T>();
    return slot < systemsBySlot_.size() ? static_cast<T*>(systemsBySlot_[slot]) : nullptr;
  }
  template <class T>
  T& Get() const {
    T* s = Find<T>();
    if (!s) throw NullReferenceError(std::string("no engine system ") + typeid(T).name());
    return *s;
  }

  // ---------------------------------------------------------------- scene and frame loop
  // Loads a scene file and creates its objects (Awake and OnEnable run here;
  // Start runs at the beginning of the first frame).
  void LoadScene(const std::string& rel);
  // Loads a scene (with its settings, as LoadScene would apply them) or a
  // template (with the template checks) without creating anything: what
  // `validate` and a level played on its own refuse, they refuse alike.
  void Validate(const std::string& rel);

  // Runs one frame (see the top of this file), `n` frames, or as many as
  // `seconds` of game time take.
  void Frame();
  void RunFrames(int64_t n);
  // Records the frames' times from the next frame on (null: stop). Not owned.
  void SetProfile(FrameProfile* profile) { profile_ = profile; }
  void RunSeconds(double seconds);

  // ---------------------------------------------------------------- clock
  // Frames run so far and game time in seconds.
  int64_t frame() const { return frame_; }
  double time() const { return time_; }
  // The frame time, 1 / target frame rate (as float and as double).
  float deltaTime() const { return static_cast<float>(frameTime_); }
  double frameTime() const { return frameTime_; }
  // The frame rate the clock runs at, and changing it.
  int targetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int fps);
  // The fixed step length in seconds, and changing it.
  float fixedDeltaTime() const { return static_cast<float>(fixedStep_); }
  void SetFixedDeltaTime(float seconds);

 private:
  void SetClock();
  // Profiling: the time since the last mark goes to the phase that ran.
  void Mark(FrameProfile::Phase next) {
    if (active_ && next != phase_) Switch(next);
  }
  void Switch(FrameProfile::Phase next);
  // Calls `hook` on the systems that override hook `bit`, in the order added.
  template <class Hook>
  void EachSystem(SystemHook bit, Hook&& hook);
  void ApplySceneSettings(const std::string& rel, const Json& settings);

  EngineOptions options_;
  std::unique_ptr<AssetDatabase> assets_;
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<Scene> scene_;
  std::vector<std::unique_ptr<EngineSystem>> systems_;
  std::vector<EngineSystem*> systemsBySlot_;             // by SystemSlot of their type
  std::vector<EngineSystem*> hooked_[kSystemHookCount];  // by hook: the systems that have it

  int64_t frame_ = 0;
  double time_ = 0;
  int64_t baseFrame_ = 0;
  double baseTime_ = 0;
  int targetFrameRate_ = 30;
  double frameTime_ = 1.0 / 30.0;
  double fixedStep_ = 0.02;
  double accumulator_ = 0;

  FrameProfile* profile_ = nullptr;
  FrameProfile* active_ = nullptr;  // the profile of the frame running
  FrameProfile::Phase phase_ = FrameProfile::kRest;
  std::chrono::steady_clock::time_point mark_;
};

// Adds the engine layer's standard systems, in frame order.
void AddStandardSystems(Engine& engine);

// Game-clock reads in the style the game code uses.
struct Time {
  // Game time in seconds since the start.
  static double time();
  // The frame time in seconds (1 / target frame rate).
  static float deltaTime();
  // Frames run so far.
  static int64_t frameCount();
  // The fixed step length in seconds; SetFixedDeltaTime changes it.
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);
};

struct Application {
  // Sets the frame rate that the frame time follows.
  static void SetTargetFrameRate(int fps);
  // The frame rate the game clock runs at.
  static int targetFrameRate();
};

}  // namespace sd
