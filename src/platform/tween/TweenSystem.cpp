/*
 * Keeps the list of tweens, moves each one along once per frame, and implements the builder that
 * sets them up. A Tween handle holds only an id and a kind; each setter looks the state up by id
 * and does nothing once it is gone. Step walks the list, Advance turns elapsed time into a value
 * and writes it, and Complete ends the tween and sends its on-complete. Ending a tween marks it
 * dead and drops its id at once, but the state stays in the list until Compact, which waits for
 * the end of a running pass.
 */
#include "platform/tween/TweenSystem.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/Engine.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Log.h"

namespace sd {

namespace detail {

// The first group of fields is what the builder sets, the second is progress that Advance keeps.
// Each state has its own heap allocation, so pointers in byId_ and the reference held by Advance
// stay good when the list grows.
struct TweenState {
  uint64_t id = 0;
  TweenKind kind = TweenKind::Value;
  Ref<GameObject> target;  // the tweened object, or a value tween's owner
  bool hasOwner = false;   // value tweens: whether `target` was given
  // Which parts of `to` are driven; the others are ignored.
  bool axis[3] = {false, false, false};
  Vec3 to{0};
  float from1 = 0, to1 = 0;  // value tweens
  std::function<void(float)> onUpdate;
  // Seconds for one leg, so a ping-pong round trip takes twice this. A move, scale or rotate tween
  // that is given no time takes 1 s.
  double time = 1;
  double delay = 0;
  Ease ease = Ease::Linear;
  Loop loop = Loop::None;
  bool local = false;
  std::string completeOp;
  Ref<GameObject> completeTarget;
  bool completeTargetGiven = false;
  std::function<void()> completeFn;

  bool started = false;
  bool dead = false;
  double elapsed = 0;  // since creation, delay included
  Vec3 start{0};
  // For rotations this may lie outside 0..360, so that a plain Lerp goes the shorter way.
  Vec3 end{0};
};

}  // namespace detail

using detail::TweenState;

namespace {

// Infinity counts as 0 too; otherwise such a tween would never reach its end.
double SafeSeconds(float s) { return std::isfinite(s) && s > 0 ? double(s) : 0.0; }

// Reads in the same space that WriteValue writes to, which keeps start and end comparable. Value
// tweens have no transform, and the callers here leave them out.
Vec3 ReadValue(const TweenState& t, const Transform& tr) {
  switch (t.kind) {
    case TweenKind::Move: return t.local ? tr.localPosition() : tr.position();
    case TweenKind::Scale: return tr.localScale();
    case TweenKind::Rotate: return t.local ? tr.localEulerAngles() : tr.eulerAngles();
    case TweenKind::Value: break;
  }
  return Vec3(0);
}

// Writes the driven axes of `v`; the others keep what the transform has now
// (rotations keep their start reading: Euler readings of a changing rotation
// are not stable enough to mix).
void WriteValue(const TweenState& t, Transform& tr, Vec3 v) {
  if (t.kind == TweenKind::Rotate) {
    Vec3 e = t.start;
    for (int i = 0; i < 3; ++i)
      if (t.axis[i]) e[i] = v[i];
    if (t.local)
      tr.SetLocalRotation(math::Euler(e));
    else
      tr.SetRotation(math::Euler(e));
    return;
  }
  Vec3 cur = ReadValue(t, tr);
  for (int i = 0; i < 3; ++i)
    if (t.axis[i]) cur[i] = v[i];
  if (t.kind == TweenKind::Scale)
    tr.SetLocalScale(cur);
  else if (t.local)
    tr.SetLocalPosition(cur);
  else
    tr.SetPosition(cur);
}

}  // namespace

// Halfway, at t = 0.5, EaseInSine gives about 0.293 and EaseOutSine about 0.707.
float EaseValue(Ease ease, float t) {
  t = math::Clamp01(t);
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::EaseInSine: return 1.0f - std::cos(t * kPi * 0.5f);
    case Ease::EaseOutSine: return std::sin(t * kPi * 0.5f);
  }
  return t;
}

// ------------------------------------------------------------------ system

TweenSystem::TweenSystem() {
  // Without a scene no destroy notices arrive, and tweens on removed objects end when Step next
  // checks their target.
  scene_ = Scene::CurrentOrNull();
  if (scene_) scene_->AddObserver(this);
}

TweenSystem::~TweenSystem() {
  // The engine frees its scene before its systems; only a live scene is told.
  if (scene_ && Scene::CurrentOrNull() == scene_) scene_->RemoveObserver(this);
}

TweenSystem* TweenSystem::GetOrNull() {
  Engine* e = Engine::CurrentOrNull();
  return e ? e->Find<TweenSystem>() : nullptr;
}

// For starting tweens, where a missing system is an error. Stops, queries and setters use
// GetOrNull and then do nothing or answer false or 0.
TweenSystem& TweenSystem::Get() {
  TweenSystem* s = GetOrNull();
  if (!s) throw NullReferenceError("tweens need a running engine with a TweenSystem (AddStandardSystems)");
  return *s;
}

// The tween is live on return but drives no axis until a setter names one. Stopping the old one
// also covers a tween that is still waiting on its delay.
Tween TweenSystem::Create(TweenKind kind, GameObject& obj) {
  // A new tween of a kind replaces the one of that kind on the object.
  if (kind != TweenKind::Value) Stop(obj, &kind);
  auto t = std::make_unique<TweenState>();
  // Ids only count up, so a handle to an ended tween cannot reach a newer one.
  t->id = nextId_++;
  t->kind = kind;
  t->target = &obj;
  tweens_.push_back(std::move(t));
  byId_[tweens_.back()->id] = tweens_.back().get();
  return Tween(tweens_.back()->id, kind);
}

Tween TweenSystem::CreateValue(GameObject* owner, float from, float to, float time,
                               std::function<void(float)> onUpdate) {
  auto t = std::make_unique<TweenState>();
  t->id = nextId_++;
  t->kind = TweenKind::Value;
  t->target = owner;
  // Kept apart from `target`, because an owner that has gone and an owner never given both read as
  // null.
  t->hasOwner = owner != nullptr;
  t->from1 = from;
  t->to1 = to;
  t->time = SafeSeconds(time);
  t->onUpdate = std::move(onUpdate);
  tweens_.push_back(std::move(t));
  byId_[tweens_.back()->id] = tweens_.back().get();
  return Tween(tweens_.back()->id, TweenKind::Value);
}

TweenState* TweenSystem::Find(uint64_t id) {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

// Ends a tween without its on-complete; a second call does nothing. Handles go stale at once
// through byId_, while the state stays allocated because Step or Advance may still be using it.
void TweenSystem::KillState(TweenState& t) {
  if (t.dead) return;
  t.dead = true;
  byId_.erase(t.id);
  // Callbacks may hold references into game objects; drop them now.
  t.onUpdate = nullptr;
  t.completeFn = nullptr;
}

void TweenSystem::Kill(uint64_t id) {
  if (TweenState* t = Find(id)) KillState(*t);
  if (!stepping_) Compact();
}

// A null kind matches every kind, including value tweens that obj owns.
void TweenSystem::Stop(const GameObject& obj, const TweenKind* kind) {
  for (auto& t : tweens_)
    if (!t->dead && t->target.get() == &obj && (!kind || t->kind == *kind)) KillState(*t);
  if (!stepping_) Compact();
}

void TweenSystem::StopAll() {
  for (auto& t : tweens_) KillState(*t);
  if (!stepping_) Compact();
}

bool TweenSystem::IsRunning(const GameObject& obj, const TweenKind* kind) const {
  for (const auto& t : tweens_)
    if (!t->dead && t->target.get() == &obj && (!kind || t->kind == *kind)) return true;
  return false;
}

// Only the tweened object or owner counts here. A separate on-complete target is looked at when
// the tween completes, and a target that already reads as null is left to Step.
void TweenSystem::OnSubtreeDestroyed(GameObject& root) {
  for (auto& t : tweens_) {
    if (t->dead) continue;
    GameObject* o = t->target.get();
    if (o && o->IsChildOf(root)) KillState(*t);
  }
  if (!stepping_) Compact();
}

// Frees the dead states and shifts the rest, so it must not run during a pass: the loop in Step
// would skip entries and Advance could be left with a freed state.
void TweenSystem::Compact() {
  tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return t->dead; }), tweens_.end());
}

void TweenSystem::OnAnimate(float dt) { Step(dt); }

void TweenSystem::Step(float dt) {
  stepping_ = true;
  // Tweens made by callbacks during this pass take their first step next frame.
  const size_t n = tweens_.size();
  for (size_t i = 0; i < n; ++i) {
    TweenState& t = *tweens_[i];
    if (t.dead) continue;
    // A value tween without an owner has nothing to check and steps every frame.
    if (t.kind != TweenKind::Value || t.hasOwner) {
      GameObject* o = t.target.get();
      if (!o || o->isPendingDestroy()) {
        KillState(t);
        continue;
      }
      // Advance is not called, so elapsed stands still and both the delay and the progress are
      // kept.
      if (!o->activeInHierarchy()) continue;  // paused
    }
    Advance(t, dt);
  }
  stepping_ = false;
  Compact();
}

void TweenSystem::Advance(TweenState& t, float dt) {
  t.elapsed += dt;
  // The allowance lets a frame count when summed frame times fall a hair short of the delay.
  if (t.elapsed < t.delay - 1e-6) return;

  if (!t.started) {
    t.started = true;
    if (t.kind != TweenKind::Value) {
      // Read only now, so whatever moved the object during the delay is taken into account.
      t.start = ReadValue(t, t.target->transform());
      t.end = t.start;
      for (int i = 0; i < 3; ++i) {
        if (!t.axis[i]) continue;
        // The end is the start plus the signed shorter turn: from a reading of 350 to a target of
        // 10 it is 370, so the Lerp passes through 360 and does not run back through 180.
        t.end[i] = t.kind == TweenKind::Rotate ? t.start[i] + math::DeltaAngle(t.start[i], t.to[i]) : t.to[i];
      }
    }
  }

  // The part of the frame beyond the delay counts: with a delay of 0.5 and elapsed 0.52, run is
  // 0.02. The lower limit covers a start let through just early by the allowance above.
  const double run = std::max(0.0, t.elapsed - t.delay);
  double p;  // leg fraction 0..1
  bool finished = false;
  // Handled first because the other branches divide by time. A ping-pong tween of time 0 sits on
  // its target and never finishes.
  if (t.time <= 0) {
    p = 1;
    finished = t.loop == Loop::None;
  } else if (t.loop == Loop::PingPong) {
    // Folds the run into one round trip of 0..2. With time 0.2, a run of 0.3 gives phase 1.5 and p
    // 0.5 on the way back; a run of 0.5 gives phase 0.5 and p 0.5 on the way out.
    const double phase = std::fmod(run / t.time, 2.0);
    p = phase <= 1.0 ? phase : 2.0 - phase;
  } else if (run >= t.time - 1e-6) {
    p = 1;
    finished = true;
  } else {
    p = run / t.time;
  }

  // The last step uses the end value itself, here and below, so rounding in the ease or the Lerp
  // cannot leave it slightly off.
  const float k = finished ? 1.0f : EaseValue(t.ease, static_cast<float>(p));
  if (t.kind == TweenKind::Value) {
    const float v = finished ? t.to1 : math::Lerp(t.from1, t.to1, k);
    if (t.onUpdate) {
      try {
        t.onUpdate(v);
      } catch (const std::exception& ex) {
        LogError(std::string("tween update failed: ") + ex.what());
        // Ended without its on-complete, so a failing callback is logged once and not at every
        // frame.
        KillState(t);
        return;
      }
    }
  } else {
    const Vec3 v = finished ? t.end : math::Lerp(t.start, t.end, k);
    WriteValue(t, t.target->transform(), v);
  }
  // A tween that its own update callback stopped is dead by now and must not complete.
  if (finished && !t.dead) Complete(t);
}

void TweenSystem::Complete(TweenState& t) {
  // Ended before the on-complete runs, so it may start a new tween of the kind.
  std::string op = std::move(t.completeOp);
  // Moved out first, because KillState clears completeFn.
  std::function<void()> fn = std::move(t.completeFn);
  // A target that was named but has gone gives null; the message does not fall back to the tweened
  // object.
  GameObject* receiver = t.completeTargetGiven ? t.completeTarget.get() : t.target.get();
  KillState(t);
  // A function and a named operation can both be set. The function goes first, and a standard
  // exception from it is logged without holding back the message.
  if (fn) {
    try {
      fn();
    } catch (const std::exception& ex) {
      LogError(std::string("tween on-complete failed: ") + ex.what());
    }
  }
  if (!op.empty() && !receiver && !t.completeTargetGiven && !t.hasOwner && t.kind == TweenKind::Value)
    LogWarning("tween on-complete \"" + op + "\": a value tween without an owner needs a target object");
  // A receiver that is gone or about to be destroyed is passed over without a warning.
  if (!op.empty() && receiver && !receiver->isPendingDestroy()) {
    if (!SendMessage(*receiver, op))
      LogWarning("tween on-complete: no component of " + receiver->path() + " has operation \"" + op + "\"");
  }
}

// ------------------------------------------------------------------ builder

namespace {
// A null object throws here, unlike in Stop and IsRunning; `what` names the builder call in the
// message.
Tween Start(TweenKind kind, const Ref<GameObject>& obj, const char* what) {
  GameObject* o = obj.get();
  if (!o) throw NullReferenceError(std::string("Tween.") + what + ": the object is null");
  return TweenSystem::Get().Create(kind, *o);
}
}  // namespace

Tween Tween::MoveTo(Ref<GameObject> obj) { return Start(TweenKind::Move, obj, "MoveTo"); }
Tween Tween::MoveTo(Ref<GameObject> obj, Vec3 position) { return MoveTo(obj).Position(position); }
Tween Tween::ScaleTo(Ref<GameObject> obj) { return Start(TweenKind::Scale, obj, "ScaleTo"); }
Tween Tween::ScaleTo(Ref<GameObject> obj, Vec3 scale) { return ScaleTo(obj).To(scale); }
Tween Tween::RotateTo(Ref<GameObject> obj) { return Start(TweenKind::Rotate, obj, "RotateTo"); }
Tween Tween::RotateTo(Ref<GameObject> obj, Vec3 eulerDegrees) { return RotateTo(obj).Rotation(eulerDegrees); }

Tween Tween::Value(float from, float to, float time, std::function<void(float)> onUpdate) {
  return TweenSystem::Get().CreateValue(nullptr, from, to, time, std::move(onUpdate));
}

Tween Tween::Value(Ref<GameObject> owner, float from, float to, float time, std::function<void(float)> onUpdate) {
  GameObject* o = owner.get();
  if (!o) throw NullReferenceError("Tween.Value: the owner is null");
  return TweenSystem::Get().CreateValue(o, from, to, time, std::move(onUpdate));
}

void Tween::Stop(Ref<GameObject> obj) {
  TweenSystem* s = TweenSystem::GetOrNull();
  if (GameObject* o = obj.get(); s && o) s->Stop(*o, nullptr);
}

void Tween::Stop(Ref<GameObject> obj, TweenKind kind) {
  TweenSystem* s = TweenSystem::GetOrNull();
  if (GameObject* o = obj.get(); s && o) s->Stop(*o, &kind);
}

void Tween::StopAll() {
  if (TweenSystem* s = TweenSystem::GetOrNull()) s->StopAll();
}

bool Tween::IsRunning(Ref<GameObject> obj) {
  TweenSystem* s = TweenSystem::GetOrNull();
  GameObject* o = obj.get();
  return s && o && s->IsRunning(*o, nullptr);
}

bool Tween::IsRunning(Ref<GameObject> obj, TweenKind kind) {
  TweenSystem* s = TweenSystem::GetOrNull();
  GameObject* o = obj.get();
  return s && o && s->IsRunning(*o, &kind);
}

int Tween::Count() {
  TweenSystem* s = TweenSystem::GetOrNull();
  return s ? s->count() : 0;
}

namespace {
// Null for a default handle, an ended tween or no running system, which is what turns the setters
// into no-ops. Use the pointer at once and do not keep it, since Compact frees the state.
TweenState* StateOf(uint64_t id) {
  TweenSystem* s = id ? TweenSystem::GetOrNull() : nullptr;
  return s ? s->Find(id) : nullptr;
}
}  // namespace

// Storing a coordinate also marks its axis as driven. Advance copies `to` into `end` on the first
// step after the delay, so a later change does not move the target, and an axis first named then
// is held at its start reading.
Tween& Tween::X(float v) {
  if (TweenState* t = StateOf(id_)) t->to.x = v, t->axis[0] = true;
  return *this;
}
Tween& Tween::Y(float v) {
  if (TweenState* t = StateOf(id_)) t->to.y = v, t->axis[1] = true;
  return *this;
}
Tween& Tween::Z(float v) {
  if (TweenState* t = StateOf(id_)) t->to.z = v, t->axis[2] = true;
  return *this;
}
// Later setters win, so To(v).Y(5) takes x and z from v and y from the 5. On a value tween these
// have no effect, since it runs between from1 and to1.
Tween& Tween::To(Vec3 v) { return X(v.x).Y(v.y).Z(v.z); }
Tween& Tween::Position(Vec3 v) { return To(v); }
Tween& Tween::Rotation(Vec3 v) { return To(v); }

Tween& Tween::Time(float seconds) {
  if (TweenState* t = StateOf(id_)) t->time = SafeSeconds(seconds);
  return *this;
}
Tween& Tween::Delay(float seconds) {
  if (TweenState* t = StateOf(id_)) t->delay = SafeSeconds(seconds);
  return *this;
}
Tween& Tween::Ease(sd::Ease e) {
  if (TweenState* t = StateOf(id_)) t->ease = e;
  return *this;
}
Tween& Tween::Loop(sd::Loop l) {
  if (TweenState* t = StateOf(id_)) t->loop = l;
  return *this;
}
// Set this before the first step: start and end are kept as numbers in the space chosen then.
Tween& Tween::Local(bool local) {
  if (TweenState* t = StateOf(id_)) t->local = local;
  return *this;
}
Tween& Tween::OnComplete(std::string op) {
  if (TweenState* t = StateOf(id_)) {
    t->completeOp = std::move(op);
    // Goes back to the tweened object even if an earlier call named another target.
    t->completeTargetGiven = false;
  }
  return *this;
}
Tween& Tween::OnComplete(std::string op, Ref<GameObject> target) {
  if (TweenState* t = StateOf(id_)) {
    t->completeOp = std::move(op);
    t->completeTarget = target;
    t->completeTargetGiven = true;
  }
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
  if (TweenState* t = StateOf(id_)) t->completeFn = std::move(fn);
  return *this;
}
Tween& Tween::Owner(Ref<GameObject> owner) {
  // Other kinds are left alone, because their target is the object being moved. A null owner lets
  // the value tween run on its own again.
  if (TweenState* t = StateOf(id_); t && t->kind == TweenKind::Value) {
    t->target = owner;
    t->hasOwner = owner.get() != nullptr;
  }
  return *this;
}

// Also true while the tween is paused or waiting on its delay.
bool Tween::running() const { return StateOf(id_) != nullptr; }

void Tween::Cancel() {
  if (TweenSystem* s = id_ ? TweenSystem::GetOrNull() : nullptr) s->Kill(id_);
}

}  // namespace sd
