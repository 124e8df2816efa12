#include "platform/anim/Animator.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/anim/AnimationSystem.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Interned.h"
#include "platform/services/Log.h"

namespace sd {
namespace {
// Steps of a frame add up in single precision: a state six frames long
// must end on the sixth frame, not a rounding error later.
constexpr float kSnap = 1e-5f;

AnimAlphaSetter& AlphaSetter() {
  static AnimAlphaSetter setter;
  return setter;
}
}  // namespace

void SetAnimAlphaSetter(AnimAlphaSetter setter) { AlphaSetter() = std::move(setter); }

void LoadValue(AnimValue& v, const Json& j, LoadContext& ctx) {
  if (j.is_number()) {
    float x = 0;
    LoadValue(x, j, ctx);
    v.v = Vec3(x);
    return;
  }
  LoadValue(v.v, j, ctx);
}

void AnimKey::Describe(RecordBuilder<AnimKey>& r) {
  r.Name("AnimKey");
  SD_FIELDS(r, t, value);
}

void AnimTrack::Describe(RecordBuilder<AnimTrack>& r) {
  r.Name("AnimTrack");
  SD_FIELDS(r, path, property, keys);
}

void AnimEvent::Describe(RecordBuilder<AnimEvent>& r) {
  r.Name("AnimEvent");
  SD_FIELDS(r, time, binding);
}

void AnimState::Describe(RecordBuilder<AnimState>& r) {
  r.Name("AnimState");
  SD_FIELDS(r, name, length, loop, speed, speedParameter, next, tracks, events);
}

void AnimParameter::Describe(RecordBuilder<AnimParameter>& r) {
  r.Name("AnimParameter");
  SD_FIELDS(r, name, value);
}

Vec3 AnimTrack::Sample(float time) const {
  if (keys.empty()) return Vec3(0);
  if (time <= keys.front().t) return keys.front().value.v;
  for (size_t i = 1; i < keys.size(); ++i) {
    const AnimKey& a = keys[i - 1];
    const AnimKey& b = keys[i];
    if (time <= b.t) {
      const float span = b.t - a.t;
      return span > 0 ? math::Lerp(a.value.v, b.value.v, (time - a.t) / span) : b.value.v;
    }
  }
  return keys.back().value.v;
}

namespace {
// math::Euler of blended angles, with the turn about an axis at exactly zero
// (most tracks sway about one or two axes) left out: the same rotation.
Quat EulerOfBlend(Vec3 d) {
  Quat q(1, 0, 0, 0);
  if (d.y != 0) q = glm::angleAxis(d.y * kDeg2Rad, math::kUp);
  if (d.x != 0) q = q * glm::angleAxis(d.x * kDeg2Rad, math::kRight);
  if (d.z != 0) q = q * glm::angleAxis(d.z * kDeg2Rad, math::kForward);
  return glm::normalize(q);
}
}  // namespace

Quat AnimTrack::SampleRotation(float time) const {
  if (keys.empty()) return Quat(1, 0, 0, 0);
  if (time <= keys.front().t) return EulerOfBlend(keys.front().value.v);
  for (size_t i = 1; i < keys.size(); ++i) {
    const AnimKey& a = keys[i - 1];
    const AnimKey& b = keys[i];
    if (time > b.t) continue;
    const float span = b.t - a.t;
    if (!(span > 0)) return EulerOfBlend(b.value.v);
    return EulerOfBlend(math::Lerp(a.value.v, b.value.v, (time - a.t) / span));
  }
  return EulerOfBlend(keys.back().value.v);
}

void FieldCodec<AnimStates>::Load(AnimStates& v, const Json& j, LoadContext& ctx) {
  FieldCodec<SharedList<AnimState>>::Load(v, j, ctx);
  v.bindings.reset();
}

void FieldCodec<AnimStates>::Copy(AnimStates& d, const AnimStates& s, CopyContext& ctx) {
  static_cast<SharedList<AnimState>&>(d) = s;
  d.bindings.reset();
  size_t events = 0;
  for (const AnimState& st : s.get()) events += st.events.size();
  if (events == 0) return;
  // The bindings name objects of the copy: each copy remaps its own.
  d.bindings = std::make_unique<std::vector<EventBinding>>(events);
  std::vector<EventBinding>& out = *d.bindings;
  size_t k = 0;
  if (s.ownBindings()) {
    for (const EventBinding& b : *s.bindings) CopyValue(out[k++], b, ctx);
  } else {
    for (const AnimState& st : s.get())
      for (const AnimEvent& e : st.events) CopyValue(out[k++], e.binding, ctx);
  }
}

// ------------------------------------------------------------------ held poses

// A track's pose not yet written: which animator holds it back, on which
// transform, and for which of its tracks. Slot 0 is never used.
struct AnimatorAccess {
  struct Hold {
    Animator* owner = nullptr;
    Transform* transform = nullptr;
    uint32_t tracks = 0;
    uint32_t next = 0;  // the owner's next hold, or the next free slot
  };
  static std::vector<Hold>& Holds() {
    static std::vector<Hold> holds(1);
    return holds;
  }
  static uint32_t& FreeHolds() {
    static uint32_t free = 0;
    return free;
  }

  static uint32_t NewHold(Animator& a, Transform& t, uint32_t tracks) {
    Transform::SetPoseHook(&OnHeldPose);  // also for an animator stepped without a system
    std::vector<Hold>& holds = Holds();
    uint32_t slot = FreeHolds();
    if (slot) {
      FreeHolds() = holds[slot].next;
    } else {
      slot = static_cast<uint32_t>(holds.size());
      // Grown by half, as the clocks are: a whole field holds its poses at once.
      if (holds.size() == holds.capacity()) holds.reserve(std::max<size_t>(16, holds.capacity() * 3 / 2));
      holds.emplace_back();
    }
    holds[slot] = Hold{&a, &t, tracks, a.holds_};
    a.holds_ = slot;
    t.HoldPose(slot);
    return slot;
  }

  // Takes the slot off its owner's list and frees it; gives what it held.
  static Hold Release(uint32_t slot) {
    std::vector<Hold>& holds = Holds();
    const Hold h = holds[slot];
    uint32_t* link = &h.owner->holds_;
    while (*link != slot) link = &holds[*link].next;
    *link = h.next;
    holds[slot] = Hold{nullptr, nullptr, 0, FreeHolds()};
    FreeHolds() = slot;
    return h;
  }

  // The transform's hook: write the held tracks (in track order, so a later
  // track on the same value wins as it would have), or forget them when the
  // transform goes.
  static void OnHeldPose(Transform& t, uint32_t slot, bool gone) {
    const Hold h = Release(slot);
    if (gone) {
      // Nothing to write, so no need to bring the clock up to date.
      h.owner->RawClock().held &= ~h.tracks;
      return;
    }
    AnimClock& c = h.owner->Clock();
    c.held &= ~h.tracks;
    if (!c.state) return;
    for (uint32_t bits = h.tracks; bits; bits &= bits - 1) {
      const size_t i = static_cast<size_t>(std::countr_zero(bits));
      if (i < c.state->tracks.size()) Animator::WriteTrack(c.state->tracks[i], c.time, t);
    }
  }
};

void InstallAnimPoseHook() { Transform::SetPoseHook(&AnimatorAccess::OnHeldPose); }

void Animator::WriteHeld(bool keepGoing) {
  // Reading a held transform writes its pose (and releases the hold).
  if (!keepGoing) {
    while (holds_) (void)AnimatorAccess::Holds()[holds_].transform->localScale();
    return;
  }
  // Poses on objects being removed stay held: written only should anything
  // read them before they go (a removed figure costs no catching up).
  std::vector<const Transform*> write;
  for (uint32_t slot = holds_; slot; slot = AnimatorAccess::Holds()[slot].next) {
    const Transform* t = AnimatorAccess::Holds()[slot].transform;
    if (!t->gameObject().isPendingDestroy()) write.push_back(t);
  }
  for (const Transform* t : write)
    if (t->heldPose()) (void)t->localScale();
}

void Animator::DropHeld() {
  while (holds_) {
    const AnimatorAccess::Hold h = AnimatorAccess::Release(holds_);
    h.transform->HoldPose(0);
  }
  // The animator is going: its clock is not brought up to date for this.
  RawClock().held = 0;
}

bool Animator::Hold(Transform& t, uint32_t bit) {
  if (t.CanHoldPose()) {
    AnimatorAccess::NewHold(*this, t, bit);
    return true;
  }
  if (const uint32_t slot = t.heldPose()) {
    AnimatorAccess::Hold& h = AnimatorAccess::Holds()[slot];
    if (h.owner == this) {
      h.tracks |= bit;
      return true;
    }
  }
  return false;
}

// ------------------------------------------------------------------ Animator

Animator::~Animator() {
  // The poses it still holds on objects that stay are written (a stopped
  // animator may hold some); those on objects going with it are dropped
  // (their objects may be half gone).
  WriteHeld(/*keepGoing=*/true);
  DropHeld();
  if (system_) system_->Leave(*this);
}

AnimClock& Animator::OwnClock() {
  if (!own_) own_ = std::make_unique<AnimClock>();
  return *own_;
}

AnimClock& Animator::Clock() { return system_ ? system_->Touched(clock_) : OwnClock(); }
const AnimClock& Animator::Clock() const {
  static const AnimClock none;
  if (system_) return system_->Synced(clock_);
  return own_ ? *own_ : none;
}
AnimClock& Animator::RawClock() { return system_ ? system_->clocks_[clock_] : OwnClock(); }

const std::string& Animator::defaultState() const {
  static const std::string none;
  return defaultState_ ? InternedText(defaultState_ - 1) : none;
}

void Animator::SetDefaultState(const std::string& state) { defaultState_ = state.empty() ? 0 : InternId(state) + 1; }

const AnimState* Animator::Find(std::string_view name) const {
  for (const AnimState& s : states())
    if (s.name == name) return &s;
  return nullptr;
}

const std::string& Animator::currentState() const {
  static const std::string none;
  const AnimClock& c = Clock();
  return c.state ? c.state->name : none;
}

bool Animator::HasState(std::string_view state) const { return Find(state) != nullptr; }

void Animator::EnsureValues() const {
  const std::vector<AnimParameter>& params = parameters();
  if (values_.size() == params.size()) return;
  values_.Reset(params.size());
  for (size_t i = 0; i < params.size(); ++i) values_[i] = params[i].value;
}

int Animator::FindParam(std::string_view name) const {
  EnsureValues();
  const std::vector<AnimParameter>& params = parameters();
  for (size_t i = 0; i < params.size(); ++i)
    if (params[i].name == name) return static_cast<int>(i);
  return -1;
}

bool Animator::HasParameter(std::string_view parameter) const { return FindParam(parameter) >= 0; }

void Animator::SetFloat(const std::string& parameter, float value) {
  if (const int i = FindParam(parameter); i >= 0) {
    values_[size_t(i)] = value;
    if (i == param_) Refresh(Clock());
    return;
  }
  LogWarning("Animator on " + gameObject().path() + ": no parameter \"" + parameter + "\"");
}

float Animator::GetFloat(const std::string& parameter) const {
  if (const int i = FindParam(parameter); i >= 0) return values_[size_t(i)];
  LogWarning("Animator on " + gameObject().path() + ": no parameter \"" + parameter + "\"");
  return 0;
}

void Animator::SetSpeed(float speed) {
  speed_ = speed;
  Refresh(Clock());
}

void Animator::Refresh(AnimClock& c) {
  if (!c.state) return;
  const AnimState& s = *c.state;
  float rate = speed_ * s.speed;
  if (param_ >= 0) rate *= values_[size_t(param_)];
  c.rate = rate > 0 ? rate : 0;
  c.simple = s.loop && s.length > 0 && s.events.empty() && s.tracks.size() <= 32;
  const size_t n = std::min<size_t>(s.tracks.size(), 32);
  c.holdable = n == 32 ? ~0u : (1u << n) - 1;
}

void Animator::Play(const std::string& state) { PlayAt(state, 0); }

void Animator::PlayAt(const std::string& state, float normalizedTime) {
  const AnimState* s = Find(state);
  if (!s) {
    LogWarning("Animator on " + gameObject().path() + ": no state \"" + state + "\"");
    return;
  }
  Enter(*s, std::max(0.0f, s->length) * math::Clamp01(normalizedTime));
}

void Animator::Enter(const AnimState& s, float atTime) {
  WriteHeld();  // the poses of the state that was playing, at its time
  AnimClock& c = Clock();
  c.state = &s;
  c.time = atTime;
  c.loops = 0;
  c.done = false;
  c.held = 0;
  ++epoch_;
  targets_.Reset(s.tracks.size());
  size_t k = 0;
  for (const AnimTrack& t : s.tracks) {
    GameObject* target = t.path.empty() ? &gameObject() : gameObject().Find(t.path);
    if (!target && !warnedTargets_) {
      warnedTargets_ = true;
      LogWarning("Animator on " + gameObject().path() + ": state \"" + s.name + "\" animates \"" + t.path +
                 "\", which is not there");
    }
    targets_[k++] = Ref<GameObject>(target);
  }
  param_ = -1;
  if (!s.speedParameter.empty()) {
    param_ = FindParam(s.speedParameter);
    if (param_ < 0)
      LogWarning("Animator on " + gameObject().path() + ": state \"" + s.name + "\" is paced by \"" + s.speedParameter +
                 "\", which is not a parameter");
  }
  eventBase_ = 0;
  if (states_.ownBindings())
    for (const AnimState& before : states()) {
      if (&before == &s) break;
      eventBase_ += static_cast<uint32_t>(before.events.size());
    }
  Refresh(c);
}

float Animator::normalizedTime() const {
  const AnimClock& c = Clock();
  if (!c.state || c.state->length <= 0) return 0;
  return float(c.loops) + c.time / c.state->length;
}

void Animator::WriteTrack(const AnimTrack& track, float time, Transform& tr) {
  // A pose that is already there is left alone, so a held frame or a
  // paused state moves nothing below it.
  switch (track.property) {
    case AnimProperty::Position:
      if (const Vec3 v = track.Sample(time); !(tr.localPosition() == v)) tr.SetLocalPosition(v);
      break;
    case AnimProperty::Scale:
      if (const Vec3 v = track.Sample(time); !(tr.localScale() == v)) tr.SetLocalScale(v);
      break;
    case AnimProperty::Rotation:
      if (const Quat q = track.SampleRotation(time); !(tr.localRotation() == q)) tr.SetLocalRotationNormalized(q);
      break;
    case AnimProperty::Alpha:
      if (AlphaSetter()) AlphaSetter()(tr.gameObject(), track.Sample(time).x);
      break;
  }
}

void Animator::Place(AnimClock& c) {
  const AnimState& s = *c.state;
  const size_t n = std::min(s.tracks.size(), targets_.size());
  for (size_t i = 0; i < n; ++i) {
    const uint32_t bit = i < 32 ? 1u << i : 0;
    if (c.held & bit) continue;
    const AnimTrack& track = s.tracks[i];
    if (track.keys.empty()) continue;
    GameObject* target = targets_[i].get();
    if (!target) continue;
    Transform& tr = target->transform();
    // Held back while nothing has read the transform since its last change;
    // the first read writes it.
    if (bit && track.property != AnimProperty::Alpha && Hold(tr, bit)) {
      c.held |= bit;
      continue;
    }
    WriteTrack(track, c.time, tr);
  }
}

const EventBinding& Animator::Binding(const AnimState& s, size_t i) const {
  return states_.ownBindings() ? (*states_.bindings)[eventBase_ + i] : s.events[i].binding;
}

void Animator::CollectEvents(const AnimState& s, float from, float to, bool closedEnd,
                             std::vector<const EventBinding*>& out) const {
  for (size_t i = 0; i < s.events.size(); ++i) {
    const AnimEvent& e = s.events[i];
    if (e.time >= from && (e.time < to || (closedEnd && e.time <= to))) out.push_back(&Binding(s, i));
  }
}

void Animator::Advance(float dt) {
  AnimClock& c = Clock();
  if (!c.state) return;
  const AnimState& s = *c.state;
  const float length = std::max(0.0f, s.length);
  float step = dt * c.rate;
  std::vector<const EventBinding*> due;
  bool ended = false;

  if (s.loop && length > 0) {
    // Passes skipped whole by a very long step keep no events (they would
    // all fire in one frame anyway).
    if (step > 64 * length) {
      const float whole = std::floor(step / length) - 1;
      c.loops += int(whole);
      step -= whole * length;
    }
    float t = c.time;
    while (step > 0) {
      float segEnd = t + step;
      const bool reachesEnd = segEnd >= length - kSnap;
      if (reachesEnd) segEnd = length;
      if (!s.events.empty()) CollectEvents(s, t, segEnd, reachesEnd, due);
      if (!reachesEnd) {
        t = segEnd;
        break;
      }
      step -= length - t;
      if (step < kSnap) step = 0;
      t = 0;
      ++c.loops;
    }
    c.time = t;
  } else if (!c.done) {
    const float from = c.time;
    float to = std::min(from + step, length);
    if (length - to < kSnap && step > 0) to = length;
    if (!s.events.empty()) CollectEvents(s, from, to, to >= length, due);
    c.time = to;
    ended = c.done = to >= length;
  }

  Place(c);
  // From here on the clock may move: an event may create animators.
  if (!due.empty()) {
    const uint32_t epoch = epoch_;
    const Handle self = handle();
    for (const EventBinding* b : due) {
      b->Invoke();
      // An event may play another state, or remove the animator.
      if (!Object::Resolve(self) || epoch_ != epoch) return;
    }
  }
  if (ended && !s.next.empty()) {
    if (const AnimState* next = Find(s.next))
      Enter(*next, 0);
    else
      LogWarning("Animator on " + gameObject().path() + ": state \"" + s.name + "\" goes on to \"" + s.next +
                 "\", which is not a state");
  }
}

void Animator::Awake() {
  EnsureValues();
  if (AnimationSystem* sys = AnimationSystem::Current()) sys->Track(*this);
}

void Animator::OnEnable() {
  Clock().running = true;
  // Becoming active (again) starts over in the default state; parameter
  // values are kept, so values set while the object was hidden hold.
  const std::string& first = defaultState();
  const AnimState* s = first.empty() ? (states().empty() ? nullptr : &states().front()) : Find(first);
  if (!s) {
    if (!first.empty()) LogWarning("Animator on " + gameObject().path() + ": no default state \"" + first + "\"");
    WriteHeld();
    Clock().state = nullptr;
    return;
  }
  Enter(*s, 0);
}

void Animator::OnDisable() {
  if (system_) {
    // The clock stops where it is. Its poses still wait for a reader, as
    // they would have been had they been written now: whatever reads, moves
    // or plays them first writes them at the time the clock stopped (which
    // it reaches only then). A hidden or removed field costs no catching up.
    system_->Stop(clock_);
    return;
  }
  WriteHeld();
  if (own_) own_->running = false;
}

void Animator::Describe(TypeBuilder<Animator>& t) {
  t.Field("states", &Animator::states_);
  t.Field("parameters", &Animator::parameters_);
  t.Field("speed", &Animator::speed_);
  t.Property("defaultState", &Animator::defaultState, &Animator::SetDefaultState);
  SD_OPS(t, Play, SetFloat);
}

}  // namespace sd
