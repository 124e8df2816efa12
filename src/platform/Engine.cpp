/*
 * Owns the scene, scheduler, content and systems of the one running engine and drives them a frame
 * at a time. Loading applies a scene's settings first and creates its objects afterwards. The
 * clock advances only at the end of Frame, so hooks within a frame all read the same game time.
 * Time and Application forward to the current engine and throw when there is none.
 */
#include "platform/Engine.h"

#include <atomic>
#include <bit>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/assets/Instantiate.h"
#include "platform/reflect/FieldCodec.h"
#include "platform/scene/SceneAccess.h"
#include "platform/services/Log.h"

namespace sd {
namespace {
Engine* g_engine = nullptr;
}

size_t engine_detail::NewSystemSlot() {
  // The counter belongs to the process, so a system type has the same slot in every engine. Being
  // atomic, it gives concurrent first uses different numbers.
  static std::atomic<size_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

Engine::Engine(EngineOptions options) : options_(std::move(options)) {
  if (g_engine) throw std::logic_error("only one engine runs at a time");
  g_engine = this;
  assets_ = std::make_unique<AssetDatabase>(options_.contentRoot);
  assets_->MakeCurrent();
  scheduler_ = std::make_unique<Scheduler>();
  scene_ = std::make_unique<Scene>();
  scene_->AddObserver(scheduler_.get());
  SetClock();
}

Engine::~Engine() {
  // The scene goes first: OnDestroy hooks may still reach systems.
  scene_->Clear();
  scene_.reset();
  for (auto& h : hooked_) h.clear();
  systems_.clear();
  systemsBySlot_.clear();
  scheduler_.reset();
  assets_.reset();
  // Cleared last, so Engine::Current() still answers while the scene, systems, scheduler and
  // assets are torn down.
  g_engine = nullptr;
}

Engine& Engine::Current() {
  if (!g_engine) throw NullReferenceError("no engine is running");
  return *g_engine;
}

Engine* Engine::CurrentOrNull() { return g_engine; }

void Engine::ApplySceneSettings(const std::string& rel, const Json& settings) {
  // The systems read their settings in a context of their own; a fault is
  // reported against the scene file, under /settings.
  try {
    if (!settings.is_object()) throw LoadError(rel, "", "expected an object of settings");
    // A scene without fixedTimestep keeps the step already in force.
    if (auto it = settings.find("fixedTimestep"); it != settings.end()) {
      CodeLoadContext ctx("scene settings");
      PathScope s(ctx, "fixedTimestep");
      float step = 0;
      LoadValue(step, *it, ctx);
      // The negated range test also rejects NaN, for which both comparisons are false.
      if (!(step >= 0.001f && step <= 1.0f)) ctx.Fail("the physics step is 0.001 to 1 s");
      SetFixedDeltaTime(step);
    }
    for (auto& s : systems_) s->OnSceneSettings(settings);
  } catch (const LoadError& e) {
    // Only errors raised under the context name are rewritten to name the scene file. A path
    // "/fixedTimestep" becomes "/settings/fixedTimestep"; one that already starts with "/settings"
    // is kept.
    if (e.file() != "scene settings") throw;
    const bool under = e.jsonPath().rfind("/settings", 0) == 0;
    throw LoadError(rel, under ? e.jsonPath() : "/settings" + e.jsonPath(), e.reason(), e.via());
  }
}

void Engine::LoadScene(const std::string& rel) {
  SceneFile file = assets_->LoadScene(rel);
  // Settings come before the objects, so Awake hooks already see the scene's physics step.
  ApplySceneSettings(rel, *file.settings);
  InstantiateScene(*file.container, *scene_);
}

void Engine::Validate(const std::string& rel) {
  if (assets_->ShapeOf(rel) == AssetDatabase::FileShape::Scene) {
    SceneFile file = assets_->LoadScene(rel);
    // Settings are checked by applying them, so they stay in force on this engine after
    // validation.
    ApplySceneSettings(rel, *file.settings);
    assets_->BuildNamedTemplates();
    return;
  }
  assets_->Validate(rel);
}

void Engine::SetClock() { scheduler_->SetClock(frame_, time_); }

void Engine::SetTargetFrameRate(int fps) {
  if (fps <= 0) fps = 30;
  if (fps == targetFrameRate_) return;
  // Rebasing keeps game time continuous. After 90 frames at 30 fps the time is 3 s; a change to 60
  // makes the next frame end at 3 + 1/60 s, where 91/60 would jump back to about 1.52 s.
  baseFrame_ = frame_;
  baseTime_ = time_;
  targetFrameRate_ = fps;
  frameTime_ = 1.0 / fps;
}

void Engine::SetFixedDeltaTime(float seconds) {
  if (!(seconds > 0)) {
    LogWarning("the physics step must be longer than 0 s; it stays " + logfmt::Format(fixedStep_));
    return;
  }
  fixedStep_ = seconds;
}

const char* FrameProfile::PhaseName(int phase) {
  static const char* const kNames[kPhaseCount] = {"physics", "hooks", "routines", "animators", "rest"};
  return phase >= 0 && phase < kPhaseCount ? kNames[phase] : "?";
}

void Engine::Switch(FrameProfile::Phase next) {
  const auto now = std::chrono::steady_clock::now();
  // The elapsed time is charged to the phase being left, so phase_ may change only after this
  // line.
  active_->phaseSeconds[phase_] += std::chrono::duration<double>(now - mark_).count();
  mark_ = now;
  phase_ = next;
}

template <class Hook>
void Engine::EachSystem(SystemHook bit, Hook&& hook) {
  // The single hook bit becomes its list index: kSystemAnimate, 1 << 3, selects hooked_[3], the
  // list AddSystem filled for that bit.
  for (EngineSystem* s : hooked_[std::countr_zero(static_cast<unsigned>(bit))]) {
    if (active_) Mark(s->profilePhase());
    hook(*s);
  }
}

void Engine::Frame() {
  // Read once, so a frame rate changed by a hook reaches the systems' dt only in the next frame.
  const float dt = deltaTime();
  SetClock();
  // The profile is fixed for the whole frame; a SetProfile call from a hook takes effect in the
  // next one.
  FrameProfile* const profile = active_ = profile_;
  std::chrono::steady_clock::time_point frameStart;
  if (profile) {
    frameStart = mark_ = std::chrono::steady_clock::now();
    phase_ = FrameProfile::kHooks;
  }

  // 1. Starts and input.
  SceneAccess::RunPendingStarts(*scene_);
  EachSystem(kSystemInput, [&](EngineSystem& s) { s.OnInput(dt); });

  // 2. Fixed steps.
  accumulator_ += frameTime_;
  // At 30 fps with a 0.02 s step, successive frames run 1, 2 and 2 steps, and the remainder is
  // carried over. The small tolerance keeps rounding from pushing a step that is due into the next
  // frame.
  while (accumulator_ >= fixedStep_ - 1e-9) {
    accumulator_ -= fixedStep_;
    Mark(FrameProfile::kHooks);
    SceneAccess::RunFixedUpdate(*scene_);
    const float step = static_cast<float>(fixedStep_);
    EachSystem(kSystemFixedStep, [&](EngineSystem& s) { s.OnFixedStep(step); });
  }

  // 3. Update.
  Mark(FrameProfile::kHooks);
  // Run again so that objects created during input or the fixed steps get their Start before their
  // first Update.
  SceneAccess::RunPendingStarts(*scene_);
  SceneAccess::RunUpdate(*scene_);
  EachSystem(kSystemAfterUpdate, [&](EngineSystem& s) { s.OnAfterUpdate(dt); });

  // 4. Routines, delayed calls, tweens.
  Mark(FrameProfile::kRoutines);
  scheduler_->Step();
  EachSystem(kSystemAnimate, [&](EngineSystem& s) { s.OnAnimate(dt); });

  // 5. Late update, removals, output.
  Mark(FrameProfile::kHooks);
  SceneAccess::RunLateUpdate(*scene_);
  EachSystem(kSystemLateUpdate, [&](EngineSystem& s) { s.OnLateUpdate(dt); });
  Mark(FrameProfile::kRest);
  SceneAccess::ProcessDestroys(*scene_);
  EachSystem(kSystemEndFrame, [&](EngineSystem& s) { s.OnEndFrame(); });

  if (profile) {
    const auto now = std::chrono::steady_clock::now();
    profile->phaseSeconds[phase_] += std::chrono::duration<double>(now - mark_).count();
    profile->frameSeconds.push_back(std::chrono::duration<double>(now - frameStart).count());
    active_ = nullptr;
  }

  ++frame_;
  // Multiplying the frame count, instead of adding frameTime_ each frame, keeps rounding errors
  // from piling up.
  time_ = baseTime_ + static_cast<double>(frame_ - baseFrame_) * frameTime_;
  // Code that runs between frames (loading, tests, tools) belongs to the frame to come.
  SetClock();
}

void Engine::RunFrames(int64_t n) {
  for (int64_t i = 0; i < n; ++i) Frame();
}

void Engine::RunSeconds(double seconds) {
  // A part frame is rounded up: 0.05 s at 30 fps runs two frames. The 1e-9 margin avoids an extra
  // frame when time_ lands just below the target.
  const double end = time_ + seconds - 1e-9;
  while (time_ < end) Frame();
}

double Time::time() { return Engine::Current().time(); }
float Time::deltaTime() { return Engine::Current().deltaTime(); }
int64_t Time::frameCount() { return Engine::Current().frame(); }
float Time::fixedDeltaTime() { return Engine::Current().fixedDeltaTime(); }
void Time::SetFixedDeltaTime(float seconds) { Engine::Current().SetFixedDeltaTime(seconds); }
void Application::SetTargetFrameRate(int fps) { Engine::Current().SetTargetFrameRate(fps); }
int Application::targetFrameRate() { return Engine::Current().targetFrameRate(); }

}  // namespace sd
