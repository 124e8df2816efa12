#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/audio/AudioSource.h"

namespace sd {

AudioSystem* AudioSystem::Current() {
  Engine* e = Engine::CurrentOrNull();
  return e ? e->Find<AudioSystem>() : nullptr;
}

void AudioSystem::Track(AudioSource& source) {
  source.tracked_ = true;
  sources_.emplace_back(&source);
}

void AudioSystem::OnLateUpdate(float) {
  const double now = Engine::Current().time();
  std::erase_if(sources_, [now](const Ref<AudioSource>& r) {
    AudioSource* s = r.get();
    if (!s) return true;
    s->Settle(now);
    if (!s->voices_.empty()) return false;
    s->tracked_ = false;  // joins again when it next plays
    return true;
  });
}

std::vector<AudioSystem::Playing> AudioSystem::PlayingVoices() {
  std::vector<Playing> out;
  for (const Ref<AudioSource>& r : sources_) {
    AudioSource* s = r.get();
    if (!s || s->mute || !s->isActiveAndEnabled()) continue;
    for (AudioVoice& v : s->voices_)
      if (!v.mixDone && v.clip) out.push_back({s, &v});
  }
  return out;
}

// ------------------------------------------------------------------ Mixer

Mixer::Mixer(int sampleRate, int channels)
    : sampleRate_(sampleRate > 0 ? sampleRate : 44100), channels_(std::clamp(channels, 1, 8)) {}

void Mixer::Render(AudioSystem& system, std::vector<float>& out, int frames) {
  out.resize(size_t(std::max(0, frames)) * size_t(channels_));
  Render(system, out.data(), frames);
}

void Mixer::Render(AudioSystem& system, float* out, int frames) {
  if (frames <= 0) return;
  const size_t total = size_t(frames) * size_t(channels_);
  std::fill(out, out + total, 0.0f);
  if (system.paused) return;
  const float listener = std::clamp(system.volume, 0.0f, 1.0f);
  for (const AudioSystem::Playing& p : system.PlayingVoices()) {
    AudioVoice& v = *p.voice;
    v.clip->Render();  // a recipe's samples are made when first heard
    const AudioClip& clip = *v.clip;
    const size_t n = clip.samples.size();
    if (n == 0 || clip.sampleRate <= 0) {
      v.mixDone = true;
      continue;
    }
    const bool loops = !v.oneShot && p.source->loop;
    const double step = double(clip.sampleRate) / sampleRate_ * std::max(0.0f, p.source->pitch);
    const float gain = std::clamp(p.source->volume, 0.0f, 1.0f) * v.volumeScale * listener;
    double cursor = v.mixCursor;
    for (int f = 0; f < frames; ++f) {
      if (cursor >= double(n)) {
        if (!loops) {
          v.mixDone = true;
          break;
        }
        cursor = std::fmod(cursor, double(n));
      }
      const size_t i = size_t(cursor);
      const float frac = float(cursor - double(i));
      const float a = clip.samples[i];
      const float b = i + 1 < n ? clip.samples[i + 1] : (loops ? clip.samples[0] : 0.0f);
      const float s = (a + (b - a) * frac) * gain;
      float* frame = out + size_t(f) * size_t(channels_);
      for (int c = 0; c < channels_; ++c) frame[c] += s;
      cursor += step;
    }
    v.mixCursor = cursor;
  }
  for (size_t i = 0; i < total; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

int Mixer::FramesFor(double dt) {
  if (!(dt > 0)) return 0;
  carry_ += dt * sampleRate_;
  const double whole = std::floor(carry_);
  carry_ -= whole;
  return int(whole);
}

}  // namespace sd
