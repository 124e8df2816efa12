#pragma once
// Sound out through SDL's audio device. The engine's mixer renders on the
// main thread after each frame and the result is queued to the device
// (SDL_QueueAudio); no audio callback ever touches game state. The queue is
// kept a little ahead of the device so that a slow frame never leaves it
// without samples, and never so far ahead that sounds lag the picture.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/AudioSystem.h"

namespace sd {

// How many frames to render now: a game frame's worth, topped up to the
// lower lead when the device is about to run dry, cut back so the queue
// never holds more than the upper lead.
int SoundFramesToQueue(int queuedFrames, int gameFrames, int minLead, int maxLead);

class SoundOut {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kChannels = 2;

  SoundOut();
  ~SoundOut();
  SoundOut(const SoundOut&) = delete;
  SoundOut& operator=(const SoundOut&) = delete;

  // Opens the default output device (float stereo at 44.1 kHz; SDL converts
  // if the device wants otherwise). False with `why` when there is none: the
  // game then plays silently. `startPaused` holds the device until Resume
  // (the first Feed resumes it otherwise).
  bool Open(std::string* why, bool startPaused = false);
  void Close();
  bool isOpen() const { return device_ != 0; }

  // Renders what the frame of length `dt` made heard and queues it.
  void Feed(AudioSystem& system, double dt);
  void Resume();
  // Holds the device silent (what is queued stays queued) until Resume.
  void Pause();

  // Frames of sound waiting in the device.
  int queuedFrames() const;
  // Frames mixed so far, and the least and most queued ahead (diagnostics).
  int64_t renderedFrames() const { return rendered_; }
  int minLead() const { return minLead_; }
  int maxLead() const { return maxLead_; }
  // The lead in frames (kept at least one block apart).
  void SetLead(int minFrames, int maxFrames) {
    minLead_ = minFrames > 0 ? minFrames : 0;
    maxLead_ = maxFrames > minLead_ ? maxFrames : minLead_ + 1024;
  }

  // Sees every block as it is queued (interleaved floats, `frames` frames).
  using Tap = std::function<void(const float* samples, int frames)>;
  void SetTap(Tap tap) { tap_ = std::move(tap); }

 private:
  uint32_t device_ = 0;
  bool startedSubsystem_ = false;
  bool paused_ = true;
  bool holdPaused_ = false;
  Mixer mixer_;
  std::vector<float> block_;
  int64_t rendered_ = 0;
  int minLead_ = kSampleRate * 8 / 100;   // 80 ms
  int maxLead_ = kSampleRate * 25 / 100;  // 250 ms
  Tap tap_;
};

}  // namespace sd
