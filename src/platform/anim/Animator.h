#pragma once
// Animator: states by name, each a clip of keyframed tracks on objects below
// the animator's own, with events at times; float parameters; one state plays
// at a time and advances in phase 4 of the frame.
//
//   { "type": "Animator", "defaultState": "Idle",
//     "parameters": [ {"name": "RunSpeed", "value": 0} ],
//     "states": [
//       { "name": "Idle", "length": 1, "loop": true },
//       { "name": "JoggingBox", "length": 0.6, "loop": true, "speedParameter": "RunSpeed",
//         "tracks": [
//           { "path": "Body", "property": "position",
//             "keys": [ {"t": 0, "value": [0, 0, 0]}, {"t": 0.3, "value": [0, 0.2, 0]},
//                       {"t": 0.6, "value": [0, 0, 0]} ] },
//           { "path": "Body/Head", "property": "rotation",
//             "keys": [ {"t": 0, "value": [0, -10, 0]}, {"t": 0.6, "value": [0, 10, 0]} ] } ],
//         "events": [ {"time": 0.3, "binding": {"target": ".", "op": "Step"}} ] },
//       { "name": "MainOut", "length": 0.4, "next": "Hidden",
//         "tracks": [ { "path": "", "property": "alpha",
//                       "keys": [ {"t": 0, "value": 1}, {"t": 0.4, "value": 0} ] } ] } ] }
//
// Track properties: "position", "scale", "rotation" (local; rotation keys are
// Euler degrees) and "alpha" (the colour alpha of the UI graphics on the
// object; their CrossFadeAlpha fade is separate and multiplies it). Values between keys are linear and
// held flat before the first and after the last key. A "path" is relative to
// the animator's object ("" is the object itself). A state plays at `speed`
// times the animator's `speed`, times its `speedParameter` when it names
// one. A state that does not loop holds its last frame, or goes on to `next`.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflect/EventBinding.h"
#include "platform/reflect/FieldCodec.h"
#include "platform/scene/Component.h"

namespace sd {

template <class T>
class TypeBuilder;

enum class AnimProperty { Position, Scale, Rotation, Alpha };
template <>
struct EnumNames<AnimProperty> {
  static constexpr std::pair<const char*, int> items[] = {{"position", 0}, {"scale", 1}, {"rotation", 2}, {"alpha", 3}};
};

// A key's value: [x, y, z] for vectors, or one number (an alpha, or a
// uniform scale).
struct AnimValue {
  Vec3 v{0};
};
void LoadValue(AnimValue& v, const Json& j, LoadContext& ctx);

struct AnimKey {
  float t = 0;
  AnimValue value;
  static void Describe(RecordBuilder<AnimKey>& r);
};

struct AnimTrack {
  std::string path;
  AnimProperty property = AnimProperty::Position;
  std::vector<AnimKey> keys;  // by time
  // The curve's value at `time`.
  Vec3 Sample(float time) const;
  // A rotation track's value at `time` as a unit quaternion: the rotation of
  // the blended Euler angles.
  Quat SampleRotation(float time) const;
  static void Describe(RecordBuilder<AnimTrack>& r);
};

struct AnimEvent {
  float time = 0;
  EventBinding binding;
  static void Describe(RecordBuilder<AnimEvent>& r);
};

struct AnimState {
  std::string name;
  float length = 1;  // seconds
  bool loop = false;
  float speed = 1;
  std::string speedParameter;  // a float parameter that scales the speed
  std::string next;            // played when a state that does not loop ends
  std::vector<AnimTrack> tracks;
  std::vector<AnimEvent> events;
  static void Describe(RecordBuilder<AnimState>& r);
};

struct AnimParameter {
  std::string name;
  float value = 0;
  static void Describe(RecordBuilder<AnimParameter>& r);
};

class Animator : public Component {
 public:
  std::vector<AnimState> states;
  std::vector<AnimParameter> parameters;  // the authored defaults
  std::string defaultState;               // empty: the first state
  float speed = 1;

  // Plays a state from its start (restarting it when it is the one playing).
  // An unknown name logs a warning and changes nothing.
  void Play(const std::string& state);
  // The same, starting at a fraction 0..1 of the state's length.
  void PlayAt(const std::string& state, float normalizedTime);
  bool HasState(std::string_view state) const;

  // An unknown parameter logs a warning; SetFloat then changes nothing and
  // GetFloat gives 0.
  void SetFloat(const std::string& parameter, float value);
  float GetFloat(const std::string& parameter) const;
  bool HasParameter(std::string_view parameter) const;

  // The state playing (empty before the first one).
  const std::string& currentState() const { return current_; }
  bool IsInState(std::string_view state) const { return current_ == state; }
  float stateTime() const { return stateTime_; }  // seconds into the state
  float normalizedTime() const;                   // passes, 1.5 = halfway into the second
  int completedLoops() const { return loops_; }

  // One step of playback; the animation system calls it in phase 4.
  void Advance(float dt);

  void Awake() override;
  void OnEnable() override;

  static void Describe(TypeBuilder<Animator>& t);

 private:
  const AnimState* Find(std::string_view name) const;
  float* FindParam(std::string_view name);
  const float* FindParam(std::string_view name) const;
  void EnsureValues() const;
  void Enter(const AnimState& s, float atTime);
  void Apply(const AnimState& s, float time);
  // Events with from <= time < to (and time == to when closedEnd), in order.
  void CollectEvents(const AnimState& s, float from, float to, bool closedEnd, std::vector<EventBinding>& out) const;

  mutable std::vector<float> values_;     // current parameter values, by index of `parameters`
  std::vector<Ref<GameObject>> targets_;  // of the current state's tracks
  std::string current_;
  // Where the current state and its speed parameter were last found, so a
  // frame's advance compares no names while the lists stay as they are.
  mutable const AnimState* cachedState_ = nullptr;
  mutable const void* cachedStates_ = nullptr;
  mutable size_t cachedStateCount_ = 0;
  mutable int cachedParam_ = -2;  // -2: not looked up; -1: none
  const AnimState* CurrentState() const;
  const float* CurrentSpeedParameter(const AnimState& s);
  float stateTime_ = 0;
  int loops_ = 0;
  bool done_ = false;   // a state that does not loop has reached its end
  uint64_t epoch_ = 0;  // bumped on every state change, so events can tell
  bool warnedTargets_ = false;
};

// How an "alpha" track reaches a UI object. The canvas installs a setter that
// returns true when the object has something to fade; without one, or when
// it returns false, alpha keys are skipped.
using AnimAlphaSetter = std::function<bool(GameObject& target, float alpha)>;
void SetAnimAlphaSetter(AnimAlphaSetter setter);

}  // namespace sd
