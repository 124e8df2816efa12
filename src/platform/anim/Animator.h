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

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflect/EventBinding.h"
#include "platform/reflect/FieldCodec.h"
#include "platform/scene/Component.h"

namespace sd {

template <class T>
class TypeBuilder;
class AnimationSystem;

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

// A list loaded once with its template and then shared, unchanged, by every
// copy: 5,600 figures of one template keep one set of states and keys.
// One pointer per copy: the count of its holders sits with the list.
template <class T>
class SharedList {
  struct Block {
    std::atomic<uint32_t> holders{1};
    std::vector<T> items;
  };

 public:
  SharedList() = default;
  SharedList(const SharedList& o) : block_(o.block_) { Hold(); }
  SharedList& operator=(const SharedList& o) {
    if (this == &o || block_ == o.block_) return *this;
    Drop();
    block_ = o.block_;
    Hold();
    return *this;
  }
  ~SharedList() { Drop(); }

  const std::vector<T>& get() const {
    static const std::vector<T> none;
    return block_ ? block_->items : none;
  }
  // Starts a new list of its own, empty, for loading; copies made later share it.
  std::vector<T>& Fresh() {
    Drop();
    block_ = new Block;
    return block_->items;
  }

 private:
  void Hold() {
    if (block_) block_->holders.fetch_add(1, std::memory_order_relaxed);
  }
  void Drop() {
    if (block_ && block_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
    block_ = nullptr;
  }
  Block* block_ = nullptr;
};

// The states of an animator. The states, tracks and keys are shared; an
// event's binding names objects of its own copy, so a copy of an animator
// whose states have events keeps its own bindings (every state's in turn).
struct AnimStates : SharedList<AnimState> {
  // Null when the bindings are the states' own (no events, or not a copy).
  std::unique_ptr<std::vector<EventBinding>> bindings;
  bool ownBindings() const { return bindings != nullptr; }
};

template <class T>
struct FieldCodec<SharedList<T>> {
  static void Load(SharedList<T>& v, const Json& j, LoadContext& ctx) {
    // Deferred references point into the new list's storage, which stays put;
    // a load that fails leaves `v` as it was.
    SharedList<T> loaded;
    FieldCodec<std::vector<T>>::Load(loaded.Fresh(), j, ctx);
    v = loaded;
  }
  static void Copy(SharedList<T>& d, const SharedList<T>& s, CopyContext&) { d = s; }
};

template <>
struct FieldCodec<AnimStates> {
  static void Load(AnimStates& v, const Json& j, LoadContext& ctx);
  static void Copy(AnimStates& d, const AnimStates& s, CopyContext& ctx);
};

class Animator;

// What the animation system keeps per animator, in one contiguous list: the
// state playing, its time and pace, and which tracks hold their pose back
// until something reads it. A clock that only counts time (a looping state
// without events whose poses all wait for a reader) is not visited every
// frame: it is brought up to date, step by step, when it is read or changed.
struct AnimClock {
  Animator* owner = nullptr;         // null: the animator is gone
  const AnimState* state = nullptr;  // null: none plays
  float time = 0;                    // seconds into the state
  float rate = 0;                    // speed x state speed x parameter; never below 0
  int loops = 0;                     // passes completed
  uint32_t held = 0;                 // bit i: track i's pose is held back
  uint32_t holdable = 0;             // bits of the tracks that may be held
  uint32_t steps = 0;                // passes of the animation system it has been brought to
  uint32_t stopAt = 0;               // stopped: the passes before this one it still steps
  bool running = false;              // enabled on an active object
  bool simple = false;               // loops, has a length, no events: no animator call
  bool done = false;                 // a state that does not loop has reached its end
  bool listed = false;               // visited by the system's next pass
};

class Animator : public Component {
 public:
  ~Animator() override;

  // The authored states and parameter defaults, shared with every copy.
  const std::vector<AnimState>& states() const { return states_.get(); }
  const std::vector<AnimParameter>& parameters() const { return parameters_.get(); }
  // The state played on enabling; empty: the first state.
  const std::string& defaultState() const;
  void SetDefaultState(const std::string& state);

  // The animator's own pace, times every state's.
  float speed() const { return speed_; }
  void SetSpeed(float speed);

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
  const std::string& currentState() const;
  bool IsInState(std::string_view state) const { return currentState() == state; }
  float stateTime() const { return Clock().time; }  // seconds into the state
  float normalizedTime() const;                     // passes, 1.5 = halfway into the second
  int completedLoops() const { return Clock().loops; }

  // One step of playback; the animation system calls it in phase 4 for
  // states it does not step itself.
  void Advance(float dt);
  // Writes (or holds back) the pose of every track not held.
  void Place(AnimClock& c);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<Animator>& t);

 private:
  friend class AnimationSystem;
  friend struct AnimatorAccess;
  const AnimState* Find(std::string_view name) const;
  int FindParam(std::string_view name) const;
  void EnsureValues() const;
  void Enter(const AnimState& s, float atTime);
  void Refresh(AnimClock& c);  // rate and the fast-path flag
  // Writes every held pose of this animator, before its state or time
  // changes; keepGoing leaves those of objects being removed held.
  void WriteHeld(bool keepGoing = false);
  // Forgets them (the animator goes with its objects).
  void DropHeld();
  // Holds track `bit`'s pose on `t` back, when `t` allows it.
  bool Hold(Transform& t, uint32_t bit);
  static void WriteTrack(const AnimTrack& track, float time, Transform& tr);
  const EventBinding& Binding(const AnimState& s, size_t i) const;
  // Events with from <= time < to (and time == to when closedEnd), in order.
  void CollectEvents(const AnimState& s, float from, float to, bool closedEnd,
                     std::vector<const EventBinding*>& out) const;
  // The clock, up to date; the non-const one also has the system visit it
  // from the next pass on (whoever takes it may change what it needs).
  AnimClock& Clock();
  const AnimClock& Clock() const;
  // The clock as it stands, for what needs no time from it.
  AnimClock& RawClock();
  // The clock kept before the animator joins a system (made on first use).
  AnimClock& OwnClock();

  uint32_t defaultState_ = 0;  // the interned name's number plus one; 0: empty
  float speed_ = 1;
  AnimStates states_;
  SharedList<AnimParameter> parameters_;

  // Short lists, one per copy: their storage comes from the pools.
  mutable pool::Array<float> values_;     // current parameter values, by index of `parameters`
  pool::Array<Ref<GameObject>> targets_;  // of the current state's tracks
  AnimationSystem* system_ = nullptr;     // where the clock is, once awake
  std::unique_ptr<AnimClock> own_;        // the clock before the animator joins a system
  uint32_t clock_ = 0;                    // its index there
  int param_ = -1;                        // the current state's speed parameter
  uint32_t eventBase_ = 0;                // the current state's first own binding
  uint32_t holds_ = 0;                    // first of its held poses (AnimatorAccess)
  uint32_t epoch_ = 0;                    // bumped on every state change, so events can tell
  bool warnedTargets_ = false;
};

// How an "alpha" track reaches a UI object. The canvas installs a setter that
// returns true when the object has something to fade; without one, or when
// it returns false, alpha keys are skipped.
using AnimAlphaSetter = std::function<bool(GameObject& target, float alpha)>;
void SetAnimAlphaSetter(AnimAlphaSetter setter);

// Lets transforms write the poses animators hold back (the animation system
// installs it).
void InstallAnimPoseHook();

}  // namespace sd
