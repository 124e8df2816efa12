#pragma once
// Timed routines: C++20 coroutines that wait in game seconds or frames.
//
//   Routine GameController::InitialStart(float startDel) {
//     co_await Wait(startDel);
//     uiController->OpenChangerJust();
//   }
//   StartRoutine(InitialStart(0.7f));
//
// A Routine is a shared handle. Calling a routine function prepares it without
// running anything; StartRoutine runs it at once up to its first co_await and
// the scheduler resumes it when its wait has ended. A wait of t seconds ends
// on the first frame whose time is at least start + t - 1e-6; a wait of 0 s and
// NextFrame() end on the next frame; a routine resumes at most once per frame.

#include <coroutine>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"

namespace sd {

class Scheduler;
class Component;

namespace detail {
struct RoutineState;
}

class Routine {
 public:
  struct promise_type {
    detail::RoutineState* state = nullptr;
    Routine get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Routine() = default;
  // Whether it holds a routine, and whether that has started.
  bool valid() const { return state_ != nullptr; }
  bool started() const;
  // Started and neither finished nor stopped.
  bool running() const;
  bool done() const;
  bool operator==(const Routine& o) const { return state_ == o.state_; }

 private:
  friend class Scheduler;
  explicit Routine(std::shared_ptr<detail::RoutineState> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::RoutineState> state_;
};

namespace detail {
struct RoutineState {
  std::coroutine_handle<Routine::promise_type> handle;
  Scheduler* scheduler = nullptr;
  Handle owner;  // the component that started it
  double waitUntil = 0;
  int64_t resumeFrame = 0;
  bool started = false;
  bool finished = false;
  bool killed = false;
  bool running = false;
  ~RoutineState();
  void DestroyFrame();
};

struct WaitAwaiter {
  double seconds;  // negative: the next frame, whatever the time
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
  void await_resume() const noexcept {}
};
}  // namespace detail

// co_await Wait(seconds): resumes on the first frame at least `seconds` later
// (0 s: the next frame).
inline detail::WaitAwaiter Wait(float seconds) { return {seconds < 0 ? 0.0 : double(seconds)}; }
// co_await NextFrame(): resumes on the next frame.
inline detail::WaitAwaiter NextFrame() { return {-1.0}; }

// Runs routines and delayed calls on the game clock.
class Scheduler : public SceneObserver {
 public:
  Scheduler();
  ~Scheduler() override;

  // The scheduler of the running engine.
  static Scheduler& Current();
  static Scheduler* CurrentOrNull();

  // Sets the frame and time that waits are measured from.
  void SetClock(int64_t frame, double time) {
    frame_ = frame;
    time_ = time;
  }
  int64_t frame() const { return frame_; }
  double time() const { return time_; }

  Routine Start(Routine r, Component& owner);
  void Stop(const Routine& r);
  void StopAll(const Component& owner);
  size_t runningCount() const;

  // Delayed calls of a registered operation by name.
  void Invoke(Component& target, std::string op, double delaySeconds);
  void CancelInvoke(const Component& target, std::string_view op);  // empty op: all of target's
  bool IsInvoking(const Component& target, std::string_view op) const;

  // Phase 4 of the frame: resume routines whose wait has ended, then run due calls.
  void Step();

  void OnSubtreeDeactivated(GameObject& root) override;
  void OnSubtreeDestroyed(GameObject& root) override;
  void OnComponentDestroyed(Component& c) override;

 private:
  void Resume(detail::RoutineState& s);
  void Kill(detail::RoutineState& s);
  void KillWhere(bool (*pred)(const Component*));
  bool Due(double due, int64_t minFrame) const { return frame_ >= minFrame && time_ >= due; }

  struct DelayedCall {
    Handle target;
    std::string op;
    double due;
    int64_t minFrame;
    bool cancelled = false;
  };

  std::vector<std::shared_ptr<detail::RoutineState>> routines_;
  std::vector<DelayedCall> calls_;
  int64_t frame_ = 0;
  double time_ = 0;
  bool stepping_ = false;
};

}  // namespace sd
