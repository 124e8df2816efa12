/*
 * Runs coroutines and named delayed calls on a clock that SetClock moves from outside. Start runs
 * a routine to its first wait, WaitAwaiter writes the wake-up frame and time into the shared
 * RoutineState, and Step compares them with the clock and resumes what is due. Stopping or
 * cancelling only marks an entry; Step erases marked entries after each pass, so its indexes hold
 * while callbacks add to the lists.
 */
#include "platform/time/Routine.h"

#include <algorithm>

#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/GameObject.h"
#include "platform/services/Log.h"

namespace sd {
namespace {
Scheduler* g_current = nullptr;
}

// ------------------------------------------------------------------ Routine

Routine Routine::promise_type::get_return_object() {
  auto s = std::make_shared<detail::RoutineState>();
  s->handle = std::coroutine_handle<promise_type>::from_promise(*this);
  // A raw pointer, because the state owns the coroutine frame that holds this promise; a shared
  // one would be a cycle.
  state = s.get();
  return Routine(std::move(s));
}

// Rethrows the current exception to get at its text. Returning normally takes the coroutine to its
// final suspend point, so Resume sees it as done and the other routines go on.
void Routine::promise_type::unhandled_exception() {
  std::string what = "unknown error";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  auto* owner = static_cast<Component*>(Object::Resolve(state->owner));
  if (owner)
    Scene::ReportHookError(*owner, "routine", what.c_str());
  else
    LogError("routine: " + what);
}

bool Routine::started() const { return state_ && state_->started; }
bool Routine::running() const { return state_ && state_->started && !state_->finished && !state_->killed; }
bool Routine::done() const { return state_ && (state_->finished || state_->killed); }

namespace detail {
RoutineState::~RoutineState() { DestroyFrame(); }

void RoutineState::DestroyFrame() {
  if (handle) {
    auto h = handle;
    // Cleared before destroy, so destructors of the coroutine's locals that lead back here find
    // nothing to free twice.
    handle = nullptr;
    h.destroy();
  }
}

// Both limits must pass before Step resumes the routine. At frame 10 and time 2.0, Wait(0.5) gives
// frame 11 and time 2.499999; the small allowance absorbs rounding in summed frame times. The
// frame limit keeps a wait of 0 s from ending in the same frame, and -1 leaves NextFrame to that
// limit alone.
void WaitAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
  RoutineState* s = h.promise().state;
  const Scheduler& sched = *s->scheduler;
  s->resumeFrame = sched.frame() + 1;
  s->waitUntil = seconds < 0 ? -1.0 : sched.time() + seconds - 1e-6;
}
}  // namespace detail

// ------------------------------------------------------------------ Scheduler

Scheduler::Scheduler() { g_current = this; }

Scheduler::~Scheduler() {
  // A newer scheduler may have taken the slot, and then it stays.
  if (g_current == this) g_current = nullptr;
  // Routine handles held elsewhere can outlive the scheduler, so the frames are freed here and not
  // left to the states.
  for (auto& r : routines_) r->DestroyFrame();
}

Scheduler& Scheduler::Current() {
  if (!g_current) throw NullReferenceError("no scheduler is running");
  return *g_current;
}

Scheduler* Scheduler::CurrentOrNull() { return g_current; }

Routine Scheduler::Start(Routine r, Component& owner) {
  detail::RoutineState* s = r.state_.get();
  if (!s) {
    LogWarning("StartRoutine on " + owner.gameObject().path() + ": the routine is empty");
    return r;
  }
  if (s->started) {
    LogWarning("StartRoutine on " + owner.gameObject().path() + ": the routine was already started");
    return r;
  }
  // A refused routine stays unstarted, so the same handle can be started later.
  if (!owner.gameObject().activeInHierarchy()) {
    LogWarning("StartRoutine: " + owner.gameObject().path() + " is inactive; the routine does not start");
    return r;
  }
  s->started = true;
  // Set before Resume, because the first co_await reads the clock through this pointer.
  s->scheduler = this;
  s->owner = owner.handle();
  // Listed before it runs, so StopAll called from the routine's own first leg finds it.
  routines_.push_back(r.state_);
  Resume(*s);
  return r;
}

void Scheduler::Resume(detail::RoutineState& s) {
  if (!s.handle || s.killed || s.finished) return;
  // While this is set, Kill leaves the frame alone, since destroying a coroutine that is executing
  // is undefined behaviour; the frame is freed below once control is back.
  s.running = true;
  s.handle.resume();
  s.running = false;
  if (!s.handle || s.handle.done()) s.finished = true;
  if (s.finished || s.killed) s.DestroyFrame();
}

void Scheduler::Kill(detail::RoutineState& s) {
  if (s.killed || s.finished) return;
  s.killed = true;
  if (!s.running) s.DestroyFrame();  // a routine that stops itself is freed when it next suspends
}

void Scheduler::Stop(const Routine& r) {
  if (r.state_ && r.state_->started) Kill(*r.state_);
}

void Scheduler::StopAll(const Component& owner) {
  for (auto& r : routines_)
    if (r->owner == owner.handle()) Kill(*r);
}

size_t Scheduler::runningCount() const {
  return static_cast<size_t>(
      std::count_if(routines_.begin(), routines_.end(), [](auto& r) { return !r->finished && !r->killed; }));
}

// The predicate gets null when the owner no longer resolves.
void Scheduler::KillWhere(bool (*pred)(const Component*)) {
  for (auto& r : routines_) {
    if (r->finished || r->killed) continue;
    if (pred(static_cast<const Component*>(Object::Resolve(r->owner)))) Kill(*r);
  }
}

// The root is not used: every live routine is tested by its owner's active state, so the subtree
// must already read as inactive when this is called.
void Scheduler::OnSubtreeDeactivated(GameObject&) {
  KillWhere([](const Component* c) { return !c || !c->gameObject().activeInHierarchy(); });
}

void Scheduler::OnSubtreeDestroyed(GameObject&) {
  KillWhere([](const Component* c) { return !c || !c->gameObject().activeInHierarchy(); });
  // Delayed calls are cancelled only by destruction; deactivation leaves them waiting.
  for (auto& call : calls_) {
    auto* c = static_cast<Component*>(Object::Resolve(call.target));
    if (!c || c->gameObject().isPendingDestroy()) call.cancelled = true;
  }
}

void Scheduler::OnComponentDestroyed(Component& c) {
  StopAll(c);
  CancelInvoke(c, {});
}

void Scheduler::Invoke(Component& target, std::string op, double delay) {
  if (!FindOperation(target, op)) {
    LogWarning("Invoke: " + target.typeName() + " has no operation \"" + op + "\"");
    return;
  }
  // A negative delay counts as 0, and the frame limit puts the call in the next frame at the
  // earliest.
  calls_.push_back({target.handle(), std::move(op), time_ + std::max(0.0, delay) - 1e-6, frame_ + 1});
}

void Scheduler::CancelInvoke(const Component& target, std::string_view op) {
  for (auto& c : calls_)
    if (c.target == target.handle() && (op.empty() || c.op == op)) c.cancelled = true;
}

bool Scheduler::IsInvoking(const Component& target, std::string_view op) const {
  return std::any_of(calls_.begin(), calls_.end(), [&](const DelayedCall& c) {
    return !c.cancelled && c.target == target.handle() && (op.empty() || c.op == op);
  });
}

void Scheduler::Step() {
  // Routines started during this step have already run to their first wait.
  const size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    // A copy of the pointer, since a resumed routine may start others and make the list
    // reallocate.
    std::shared_ptr<detail::RoutineState> s = routines_[i];
    if (s->finished || s->killed || !Due(s->waitUntil, s->resumeFrame)) continue;
    const auto* owner = static_cast<const Component*>(Object::Resolve(s->owner));
    // A routine that is due while its owner is inactive is stopped for good, not paused.
    if (!owner || !owner->gameObject().activeInHierarchy()) {
      Kill(*s);
      continue;
    }
    Resume(*s);
  }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& r) { return r->finished || r->killed; }),
                  routines_.end());

  // Delayed calls keep running while their object is inactive.
  const size_t m = calls_.size();
  for (size_t i = 0; i < m; ++i) {
    if (calls_[i].cancelled || !Due(calls_[i].due, calls_[i].minFrame)) continue;
    // Marked before the call runs, so each entry fires once and IsInvoking no longer counts it
    // while the operation runs.
    calls_[i].cancelled = true;
    const DelayedCall call = calls_[i];  // the list may grow while it runs
    auto* c = static_cast<Component*>(Object::Resolve(call.target));
    if (!c || c->gameObject().isPendingDestroy()) continue;
    Scene::Guard(*c, "Invoke", [&] { CallOperation(*c, call.op); });
  }
  calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](auto& c) { return c.cancelled; }), calls_.end());
}

// ------------------------------------------------------------------ Component glue

Routine Component::StartRoutine(Routine routine) { return Scheduler::Current().Start(std::move(routine), *this); }
void Component::StopRoutine(const Routine& routine) { Scheduler::Current().Stop(routine); }
void Component::StopAllRoutines() { Scheduler::Current().StopAll(*this); }
void Component::Invoke(std::string_view op, float delaySeconds) {
  Scheduler::Current().Invoke(*this, std::string(op), delaySeconds);
}
void Component::CancelInvoke(std::string_view op) { Scheduler::Current().CancelInvoke(*this, op); }
bool Component::IsInvoking(std::string_view op) const { return Scheduler::Current().IsInvoking(*this, op); }

}  // namespace sd
