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

// Renders the playing voices into interleaved float samples: volume, pitch
// as playback rate (linear interpolation), loops, one-shots overlapping,
// the sum clipped to -1..1.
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

 private:
  int sampleRate_;
  int channels_;
  double carry_ = 0;
};

}  // namespace sd
