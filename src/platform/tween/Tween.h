#pragma once
// Tweens: timed animations of an object's position, scale or rotation, or of a
// plain value, built with a typed builder:
//
//   Tween::ScaleTo(arrow, {1.1f, 1.1f, 1.1f}).Time(0.2f).Loop(Loop::PingPong);
//   Tween::MoveTo(gauge).Local().Y(1500).Time(0.7f);      // only y is driven
//   Tween::MoveTo(hand, target).Time(0.5f).OnComplete("Arrived");
//   Tween::RotateTo(needle, {0, 0, -149}).Local().Time(5);
//   Tween::Value(0, 1, 0.3f, [&](float a) { text->SetAlpha(a); });
//   Tween::Stop(arrow);
//
// The builder registers the tween at once and each setter changes it in place,
// so the whole statement is in effect before the tween's first step.
//
// Rules:
// - Tweens step in the animation phase of the frame (after routines and delayed
//   calls) by the frame time, only while their object is active in hierarchy;
//   a paused tween keeps its place and its delay. They end when their object is
//   removed.
// - The start value is read when the tween starts, that is on its first step
//   after the delay has run out.
// - Only the axes given are driven: MoveTo(o).Y(5) leaves x and z to whatever
//   else moves them. MoveTo(o, v) / Position(v) / Rotation(v) give all three.
// - Move and rotate act in world space unless Local() is given; scale is always
//   the local scale.
// - A rotation turns each Euler angle from its present 0..360 reading to the
//   target along the shorter way round (0 -> -149 turns by -149; a reading of
//   211 towards -149 does not move). Axes not given keep their start reading.
// - Loop::None ends on the target exactly and then runs the on-complete.
//   Loop::PingPong runs to the target in `time`, back in `time`, and so on until
//   stopped; it never completes, so its on-complete never runs. Its delay is
//   waited once, before the first leg. The ease is applied to each leg as a
//   mirror of the first, so the way back retraces the way out.
// - A new move, scale or rotate tween on an object replaces the one of the same
//   kind running on it (the replaced one ends without its on-complete). Value
//   tweens never replace each other.
// - On-complete by name is sent as a message to the tweened object (or the one
//   named): every component of it that has the operation runs it.
// - The ease is linear unless another is given.
// - Time 0 lands on the target at the first step. Negative or NaN times and
//   delays count as 0.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/reflect/FieldCodec.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"

namespace sd {

enum class Ease { Linear, EaseInSine, EaseOutSine };
enum class Loop { None, PingPong };
enum class TweenKind { Move, Scale, Rotate, Value };

// The eased fraction of t in 0..1 (t is clamped).
float EaseValue(Ease ease, float t);

template <>
struct EnumNames<Ease> {
  static constexpr std::pair<const char*, int> items[] = {{"linear", 0}, {"easeInSine", 1}, {"easeOutSine", 2}};
};
template <>
struct EnumNames<Loop> {
  static constexpr std::pair<const char*, int> items[] = {{"none", 0}, {"pingPong", 1}};
};

class TweenSystem;

// A handle on one tween and the builder that sets it up. Copies name the same
// tween; a handle whose tween has ended ignores every setter.
class Tween {
 public:
  Tween() = default;

  // ---- starting
  static Tween MoveTo(Ref<GameObject> obj);
  static Tween MoveTo(Ref<GameObject> obj, Vec3 position);
  static Tween ScaleTo(Ref<GameObject> obj);
  static Tween ScaleTo(Ref<GameObject> obj, Vec3 scale);
  static Tween RotateTo(Ref<GameObject> obj);
  static Tween RotateTo(Ref<GameObject> obj, Vec3 eulerDegrees);
  // A value from `from` to `to` over `time`, handed to `onUpdate` at every
  // step (the last call gets `to` exactly). Without an owner it runs on its
  // own; with one it pauses and ends with that object. A callback that reaches
  // into a component or an object should name it as the owner, so that the
  // tween cannot outlive what the callback touches.
  static Tween Value(float from, float to, float time, std::function<void(float)> onUpdate);
  static Tween Value(Ref<GameObject> owner, float from, float to, float time, std::function<void(float)> onUpdate);

  // ---- stopping and queries (a null object is ignored)
  static void Stop(Ref<GameObject> obj);  // every tween on obj, value tweens it owns included
  static void Stop(Ref<GameObject> obj, TweenKind kind);
  static void StopAll();
  static bool IsRunning(Ref<GameObject> obj);  // any tween on obj, waiting on its delay included
  static bool IsRunning(Ref<GameObject> obj, TweenKind kind);
  static int Count();  // tweens alive

  // ---- parameters ("x", "y", "z", "position", "rotation", "time", "delay",
  // "easetype", "isLocal", "loopType", "oncomplete", "oncompletetarget")
  Tween& X(float v);
  Tween& Y(float v);
  Tween& Z(float v);
  Tween& Position(Vec3 v);  // every axis (move)
  Tween& Rotation(Vec3 v);  // every axis (rotate), Euler degrees
  Tween& To(Vec3 v);        // every axis, whatever the kind
  Tween& Time(float seconds);
  Tween& Delay(float seconds);
  Tween& Ease(sd::Ease e);
  Tween& Loop(sd::Loop l);
  Tween& Local(bool local = true);
  Tween& World() { return Local(false); }
  // Sends `op` as a message to the tweened object (or the owner of a value tween).
  Tween& OnComplete(std::string op);
  // Sends `op` as a message to `target` instead.
  Tween& OnComplete(std::string op, Ref<GameObject> target);
  Tween& OnComplete(std::function<void()> fn);
  // Gives a value tween an owner after the fact.
  Tween& Owner(Ref<GameObject> owner);

  // ---- this tween
  bool running() const;
  void Cancel();  // ends it where it is, without its on-complete
  uint64_t id() const { return id_; }
  TweenKind kind() const { return kind_; }
  explicit operator bool() const { return running(); }

 private:
  friend class TweenSystem;
  Tween(uint64_t id, TweenKind k) : id_(id), kind_(k) {}
  uint64_t id_ = 0;
  TweenKind kind_ = TweenKind::Value;
};

}  // namespace sd
