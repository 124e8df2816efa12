#pragma once
// Plays a numbered baked animation on a crowd object: the crowd's figures
// share one animation at a time (0 idle, 1 cheer, ... as the content numbers
// them). It keeps the index and the time into it; drawing may bob the
// figures by them.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/Component.h"

namespace sd {

template <class T>
class TypeBuilder;
class AnimationSystem;

class CrowdAnimationPlayer : public Component {
 public:
  std::vector<std::string> animations;  // names, for messages and drawing; may be empty
  int defaultAnimation = 0;             // played on creation; -1: none
  float speed = 1;
  float bobHeight = 0.1f;  // drawing only
  float cycleLength = 1;   // seconds of one bob

  // Starts animation `animationIndex` from its beginning. A negative index, or
  // one past `animations` when names are given, logs a warning and changes
  // nothing.
  void Play(int animationIndex);
  void Stop();

  int playingIndex() const { return playing_; }  // -1: none
  // Seconds into the playing animation, and whether one plays.
  float time() const { return time_; }
  bool isPlaying() const { return playing_ >= 0; }
  // The figures' height offset now, for drawing.
  float BobOffset() const;

  // Moves the playing animation on by `dt` (the animation system calls it).
  void Advance(float dt) {
    if (playing_ >= 0 && speed > 0) time_ += dt * speed;
  }
  ~CrowdAnimationPlayer() override;
  void Awake() override;
  // While enabled on an active object, the animation system moves it on.
  void OnEnable() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<CrowdAnimationPlayer>& t);

 private:
  friend class AnimationSystem;
  int playing_ = -1;
  float time_ = 0;
  AnimationSystem* system_ = nullptr;  // the system it runs in, while enabled
  uint32_t slot_ = 0;                  // its place in that system's list
};

}  // namespace sd
