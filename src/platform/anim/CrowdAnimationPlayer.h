#pragma once
// Plays a numbered baked animation on a crowd object: the crowd's figures
// share one animation at a time (0 idle, 1 cheer, ... as the content numbers
// them). It keeps the index and the time into it; drawing may bob the
// figures by them.
//
// While it is enabled on an active object its time moves on by the frame
// step times `speed` in every pass of the animation system, but only counts
// up to date when something reads or changes it: the steps it missed are
// then added one by one, exactly as the passes would have added them. So a
// crowd that only stands costs nothing per frame.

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
  float bobHeight = 0.1f;               // drawing only
  float cycleLength = 1;                // seconds of one bob

  // The pace of the animation; 0 or below holds it where it is.
  float speed() const { return speed_; }
  void SetSpeed(float speed);

  // Starts animation `animationIndex` from its beginning. A negative index, or
  // one past `animations` when names are given, logs a warning and changes
  // nothing.
  void Play(int animationIndex);
  void Stop();

  int playingIndex() const { return playing_; }  // -1: none
  // Seconds into the playing animation, and whether one plays.
  float time() const {
    Settle();
    return time_;
  }
  bool isPlaying() const { return playing_ >= 0; }
  // The figures' height offset now, for drawing.
  float BobOffset() const;

  ~CrowdAnimationPlayer() override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<CrowdAnimationPlayer>& t);

 private:
  friend class AnimationSystem;
  // The time brought up to the animation system's last pass.
  void Settle() const;

  int playing_ = -1;
  float speed_ = 1;
  mutable float time_ = 0;
  mutable uint32_t passes_ = 0;        // the system's passes that time_ includes
  AnimationSystem* system_ = nullptr;  // the system it runs in, while enabled
  uint32_t slot_ = 0;                  // its place in that system's list
};

}  // namespace sd
