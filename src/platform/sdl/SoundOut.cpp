/*
 * Turns game time into queued sound. Open leaves the device paused; each Feed asks the mixer how
 * many frames the game step is worth, adjusts that to the queue's fill level, renders and queues
 * the block, and then starts the device unless a hold is set. Samples are therefore waiting before
 * playback first begins.
 */
#include "platform/sdl/SoundOut.h"

#include <SDL.h>

#include <algorithm>

namespace sd {

int SoundFramesToQueue(int queued, int gameFrames, int minLead, int maxLead) {
  int n = std::max(gameFrames, 0);
  // With the default leads of 3528 and 11025 frames, an empty queue and a 735-frame step give
  // 3528, while 11000 queued frames leave room for only 25. The upper limit comes last, so it wins
  // over the top-up.
  if (queued + n < minLead) n = minLead - queued;
  if (queued + n > maxLead) n = std::max(maxLead - queued, 0);
  return n;
}

SoundOut::SoundOut() : mixer_(kSampleRate, kChannels) {}

SoundOut::~SoundOut() { Close(); }

bool SoundOut::Open(std::string* why, bool startPaused) {
  Close();
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      if (why) *why = std::string("no audio: ") + SDL_GetError();
      return false;
    }
    startedSubsystem_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = kChannels;
  want.samples = 1024;
  want.callback = nullptr;  // queued, never pulled from the game
  SDL_AudioSpec got{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
  if (!device_) {
    if (why) *why = std::string("no audio device: ") + SDL_GetError();
    return false;
  }
  paused_ = true;
  holdPaused_ = startPaused;
  return true;
}

void SoundOut::Close() {
  if (device_) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  // Only a subsystem started by this object is shut down, so audio that was already running stays
  // up for its other users.
  if (startedSubsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    startedSubsystem_ = false;
  }
}

int SoundOut::queuedFrames() const {
  if (!device_) return 0;
  return int(SDL_GetQueuedAudioSize(device_) / (sizeof(float) * kChannels));
}

void SoundOut::Resume() {
  holdPaused_ = false;
  if (device_ && paused_) {
    SDL_PauseAudioDevice(device_, 0);
    paused_ = false;
  }
}

void SoundOut::Pause() {
  holdPaused_ = true;
  if (device_ && !paused_) {
    SDL_PauseAudioDevice(device_, 1);
    paused_ = true;
  }
}

void SoundOut::Feed(AudioSystem& system, double dt) {
  // The mixer keeps its own count of game time, even when nothing can be heard.
  const int gameFrames = mixer_.FramesFor(dt);
  if (!device_) return;
  const int n = SoundFramesToQueue(queuedFrames(), gameFrames, minLead_, maxLead_);
  if (n > 0) {
    block_.resize(size_t(n) * kChannels);
    mixer_.Render(system, block_.data(), n);
    SDL_QueueAudio(device_, block_.data(), uint32_t(size_t(n) * kChannels * sizeof(float)));
    rendered_ += n;
    if (tap_) tap_(block_.data(), n);
  }
  if (!holdPaused_) Resume();
}

}  // namespace sd
