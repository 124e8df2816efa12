#include "platform/anim/Animator.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/anim/AnimationSystem.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/GameObject.h"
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

// ------------------------------------------------------------------ Animator

const AnimState* Animator::Find(std::string_view name) const {
  for (const AnimState& s : states)
    if (s.name == name) return &s;
  return nullptr;
}

const AnimState* Animator::CurrentState() const {
  if (cachedState_ && cachedStates_ == states.data() && cachedStateCount_ == states.size() &&
      cachedState_->name.size() == current_.size())
    return cachedState_;
  cachedState_ = Find(current_);
  cachedStates_ = states.data();
  cachedStateCount_ = states.size();
  cachedParam_ = -2;
  return cachedState_;
}

const float* Animator::CurrentSpeedParameter(const AnimState& s) {
  EnsureValues();
  if (cachedParam_ == -2 || cachedParam_ >= static_cast<int>(parameters.size()) ||
      (cachedParam_ >= 0 && parameters[size_t(cachedParam_)].name.size() != s.speedParameter.size())) {
    cachedParam_ = -1;
    for (size_t i = 0; i < parameters.size(); ++i)
      if (parameters[i].name == s.speedParameter) cachedParam_ = static_cast<int>(i);
  }
  return cachedParam_ >= 0 ? &values_[size_t(cachedParam_)] : nullptr;
}

bool Animator::HasState(std::string_view state) const { return Find(state) != nullptr; }

void Animator::EnsureValues() const {
  if (values_.size() == parameters.size()) return;
  values_.clear();
  for (const AnimParameter& p : parameters) values_.push_back(p.value);
}

float* Animator::FindParam(std::string_view name) {
  EnsureValues();
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return &values_[i];
  return nullptr;
}

const float* Animator::FindParam(std::string_view name) const { return const_cast<Animator*>(this)->FindParam(name); }

bool Animator::HasParameter(std::string_view parameter) const { return FindParam(parameter) != nullptr; }

void Animator::SetFloat(const std::string& parameter, float value) {
  if (float* v = FindParam(parameter)) {
    *v = value;
    return;
  }
  LogWarning("Animator on " + gameObject().path() + ": no parameter \"" + parameter + "\"");
}

float Animator::GetFloat(const std::string& parameter) const {
  if (const float* v = FindParam(parameter)) return *v;
  LogWarning("Animator on " + gameObject().path() + ": no parameter \"" + parameter + "\"");
  return 0;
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
  current_ = s.name;
  cachedState_ = nullptr;
  stateTime_ = atTime;
  loops_ = 0;
  done_ = false;
  ++epoch_;
  targets_.clear();
  for (const AnimTrack& t : s.tracks) {
    GameObject* target = t.path.empty() ? &gameObject() : gameObject().Find(t.path);
    if (!target && !warnedTargets_) {
      warnedTargets_ = true;
      LogWarning("Animator on " + gameObject().path() + ": state \"" + s.name + "\" animates \"" + t.path +
                 "\", which is not there");
    }
    targets_.emplace_back(target);
  }
  if (!s.speedParameter.empty() && !HasParameter(s.speedParameter))
    LogWarning("Animator on " + gameObject().path() + ": state \"" + s.name + "\" is paced by \"" + s.speedParameter +
               "\", which is not a parameter");
}

float Animator::normalizedTime() const {
  const AnimState* s = Find(current_);
  if (!s || s->length <= 0) return 0;
  return float(loops_) + stateTime_ / s->length;
}

void Animator::Apply(const AnimState& s, float time) {
  for (size_t i = 0; i < s.tracks.size() && i < targets_.size(); ++i) {
    const AnimTrack& track = s.tracks[i];
    GameObject* target = targets_[i].get();
    if (!target || track.keys.empty()) continue;
    // A pose that is already there is left alone, so a held frame or a
    // paused state moves nothing below it.
    Transform& tr = target->transform();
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
        if (AlphaSetter()) AlphaSetter()(*target, track.Sample(time).x);
        break;
    }
  }
}

void Animator::CollectEvents(const AnimState& s, float from, float to, bool closedEnd,
                             std::vector<EventBinding>& out) const {
  if (s.events.empty()) return;
  for (const AnimEvent& e : s.events)
    if (e.time >= from && (e.time < to || (closedEnd && e.time <= to))) out.push_back(e.binding);
}

void Animator::Advance(float dt) {
  if (current_.empty()) return;
  const AnimState* s = CurrentState();
  if (!s) return;
  float rate = speed * s->speed;
  if (!s->speedParameter.empty())
    if (const float* p = CurrentSpeedParameter(*s)) rate *= *p;
  if (!(rate > 0)) rate = 0;
  const float length = std::max(0.0f, s->length);
  float step = dt * rate;
  std::vector<EventBinding> due;
  bool ended = false;

  if (s->loop && length > 0) {
    // Passes skipped whole by a very long step keep no events (they would
    // all fire in one frame anyway).
    if (step > 64 * length) {
      const float whole = std::floor(step / length) - 1;
      loops_ += int(whole);
      step -= whole * length;
    }
    float t = stateTime_;
    while (step > 0) {
      float segEnd = t + step;
      const bool reachesEnd = segEnd >= length - kSnap;
      if (reachesEnd) segEnd = length;
      CollectEvents(*s, t, segEnd, reachesEnd, due);
      if (!reachesEnd) {
        t = segEnd;
        break;
      }
      step -= length - t;
      if (step < kSnap) step = 0;
      t = 0;
      ++loops_;
    }
    stateTime_ = t;
  } else if (!done_) {
    const float from = stateTime_;
    float to = std::min(from + step, length);
    if (length - to < kSnap && step > 0) to = length;
    CollectEvents(*s, from, to, to >= length, due);
    stateTime_ = to;
    ended = done_ = to >= length;
  }

  Apply(*s, stateTime_);
  if (!due.empty()) {
    const uint64_t epoch = epoch_;
    const Handle self = handle();
    for (const EventBinding& b : due) {
      b.Invoke();
      // An event may play another state, or remove the animator.
      if (!Object::Resolve(self) || epoch_ != epoch) return;
    }
  }
  if (ended && !s->next.empty()) {
    if (const AnimState* next = Find(s->next))
      Enter(*next, 0);
    else
      LogWarning("Animator on " + gameObject().path() + ": state \"" + s->name + "\" goes on to \"" + s->next +
                 "\", which is not a state");
  }
}

void Animator::Awake() {
  EnsureValues();
  if (AnimationSystem* sys = AnimationSystem::Current()) sys->Track(*this);
}

void Animator::OnEnable() {
  // Becoming active (again) starts over in the default state; parameter
  // values are kept, so values set while the object was hidden hold.
  const AnimState* s = defaultState.empty() ? (states.empty() ? nullptr : &states.front()) : Find(defaultState);
  if (!s) {
    if (!defaultState.empty())
      LogWarning("Animator on " + gameObject().path() + ": no default state \"" + defaultState + "\"");
    current_.clear();
    cachedState_ = nullptr;
    return;
  }
  Enter(*s, 0);
}

void Animator::Describe(TypeBuilder<Animator>& t) {
  SD_FIELDS(t, states, parameters, defaultState, speed);
  SD_OPS(t, Play, SetFloat);
}

}  // namespace sd
