#pragma once
// Keeps the playing voices of every audio source on the game clock (late in
// each frame) and hands them to the mixer. Runs on the main thread; no audio
// thread ever touches game state: a front end asks the mixer for samples and
// queues them to its device.

#include <cstdint>
#include <vector>

#include "platform/EngineSystem.h"
#include "platform/scene/Ref.h"

namespace sd {

class AudioSource;
struct AudioVoice;

class AudioSystem : public EngineSystem {
 public:
  // The running engine's audio system, or null.
  static AudioSystem* Current();

  void OnLateUpdate(float dt) override;

  // A source joins when it first plays; removed sources drop out.
  void Track(AudioSource& source);
  uint64_t NextVoiceId() { return ++lastVoiceId_; }

  struct Playing {
    AudioSource* source;
    AudioVoice* voice;
  };
  // Every voice that sounds now: sources active, enabled and not muted.
  std::vector<Playing> PlayingVoices();

  float volume = 1;  // the listener's volume
  bool paused = false;

 private:
  std::vector<Ref<AudioSource>> sources_;
  uint64_t lastVoiceId_ = 0;
};

// The master bus's limiter: below `knee` the mix passes untouched (so a
// single clip at its scene volume is heard exactly as made); above it the
// level is bent smoothly towards `ceiling`, never reaching it. The gain
// falls ahead of a peak (the mixer knows the next samples of every playing
// voice, so this adds no delay) and recovers over `release` seconds, so a
// burst of overlapping sounds is held down without clicks or pumping.
struct Limiter {
  static constexpr float kKnee = 0.75f;
  static constexpr float kCeiling = 0.98f;
  static constexpr float kRelease = 0.15f;     // s
  static constexpr float kLookahead = 0.004f;  // s
  // The level a sample of level x comes out at once limited (x >= 0).
  static float Curve(float x);
};

// Renders the playing voices into interleaved float samples: volume, pitch
// as playback rate (linear interpolation), loops, one-shots overlapping,
// the sum through the master bus's limiter, so it never reaches full scale.
class Mixer {
 public:
  explicit Mixer(int sampleRate = 44100, int channels = 2);

  // The output's samples per second and channels.
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }

  // Overwrites out[0 .. frames × channels) with the next `frames` frames.
  void Render(AudioSystem& system, float* out, int frames);
  void Render(AudioSystem& system, std::vector<float>& out, int frames);

  // How many frames cover `dt` seconds of game time, carrying the fraction
  // over to the next call so that no sample is lost over a session.
  int FramesFor(double dt);

  // The gain the limiter gave the last frame rendered (1: not limiting).
  float limiterGain() const { return lastGain_; }

 private:
  void Limit(float* out, int frames);

  int sampleRate_;
  int channels_;
  double carry_ = 0;
  int lookahead_;               // frames
  std::vector<float> mix_;      // mono: the frames to render and the lookahead after them
  std::vector<float> gains_;    // the gain each frame may have at most
  std::vector<size_t> window_;  // the sliding minimum's candidates
  std::vector<float> ring_;     // the last `lookahead_` held gains, averaged into the applied one
  size_t ringAt_ = 0;
  double ringSum_ = 0;
  float held_ = 1;  // the held gain, recovering towards 1
  float lastGain_ = 1;
  bool idle_ = true;  // the gain is 1 and the ring all ones: nothing to do below the knee
};

}  // namespace sd
