#pragma once
// An audio source: a clip played with a volume, a pitch and a loop flag.
//
// The source is its own model of what plays, in every front end: "is
// playing" follows the game clock and the clip's length over the pitch, so
// headless runs and replays see exactly what a player would hear. A looping
// source plays until stopped; one-shots overlap the main sound and end by
// themselves. The mixer reads the same voices to make sound on the desktop.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/scene/Component.h"

namespace sd {

template <class T>
class TypeBuilder;

struct AudioVoice {
  uint64_t id = 0;
  std::shared_ptr<AudioClip> clip;
  float volumeScale = 1;
  bool oneShot = false;
  double position = 0;    // clip seconds at `anchorTime`
  double anchorTime = 0;  // game time
  double mixCursor = 0;   // the mixer's read position, in clip samples
  bool mixDone = false;   // the mixer has played it to its end
};

class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1;  // 0..1
  float pitch = 1;   // playback rate; 0 and below hold the sound where it is
  bool loop = false;
  bool mute = false;
  bool playOnAwake = false;

  // Plays the clip from its start, restarting it when it plays.
  void Play();
  // Plays `clip` once more over whatever plays, at volume × volumeScale.
  void PlayOneShot(std::shared_ptr<AudioClip> oneShotClip, float volumeScale = 1);
  // Stops the main sound and every one-shot.
  void Stop();
  // The main sound plays (one-shots do not count).
  bool isPlaying() const;
  // Seconds into the clip of the main sound (0 when it does not play).
  float time() const;
  int oneShotCount() const;

  // Brings every voice to game time `now` and drops the ones that have ended.
  // The audio system calls it each frame; changing `pitch` between calls is
  // taken as happening at the last one.
  void Settle(double now);
  std::vector<AudioVoice>& voices() { return voices_; }
  const std::vector<AudioVoice>& voices() const { return voices_; }

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<AudioSource>& t);

 private:
  friend class AudioSystem;
  double Now() const;
  double Rate() const { return pitch > 0 ? pitch : 0.0; }
  double PositionAt(const AudioVoice& v, double now) const;
  bool Ended(const AudioVoice& v, double now) const;
  const AudioVoice* Main() const;
  bool CanPlay(const char* what) const;

  std::vector<AudioVoice> voices_;  // the main sound, when playing, first
  bool tracked_ = false;            // known to the audio system
};

}  // namespace sd
