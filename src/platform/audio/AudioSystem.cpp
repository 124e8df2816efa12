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

float Limiter::Curve(float x) {
  if (x <= kKnee) return x;
  constexpr float span = kCeiling - kKnee;
  return kKnee + span * std::tanh((x - kKnee) / span);
}

Mixer::Mixer(int sampleRate, int channels)
    : sampleRate_(sampleRate > 0 ? sampleRate : 44100),
      channels_(std::clamp(channels, 1, 8)),
      lookahead_(std::max(1, int(std::lround(Limiter::kLookahead * float(sampleRate_))))),
      ring_(size_t(lookahead_), 1.0f),
      ringSum_(double(lookahead_)) {}

void Mixer::Render(AudioSystem& system, std::vector<float>& out, int frames) {
  out.resize(size_t(std::max(0, frames)) * size_t(channels_));
  Render(system, out.data(), frames);
}

void Mixer::Render(AudioSystem& system, float* out, int frames) {
  if (frames <= 0) return;
  const size_t total = size_t(frames) * size_t(channels_);
  std::fill(out, out + total, 0.0f);
  if (system.paused) return;
  // The voices are mixed in mono, `lookahead_` frames further than asked:
  // those are not played now (the voices do not move on over them), only
  // looked at, so that the limiter sees a peak coming.
  const int span = frames + lookahead_;
  mix_.assign(size_t(span), 0.0f);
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
    bool saved = false;
    for (int f = 0; f < span; ++f) {
      if (f == frames) {
        v.mixCursor = cursor;
        saved = true;
      }
      if (cursor >= double(n)) {
        if (!loops) {
          if (f < frames) v.mixDone = true;
          break;
        }
        cursor = std::fmod(cursor, double(n));
      }
      const size_t i = size_t(cursor);
      const float frac = float(cursor - double(i));
      const float a = clip.samples[i];
      const float b = i + 1 < n ? clip.samples[i + 1] : (loops ? clip.samples[0] : 0.0f);
      mix_[size_t(f)] += (a + (b - a) * frac) * gain;
      cursor += step;
    }
    if (!saved) v.mixCursor = cursor;
  }
  Limit(out, frames);
}

void Mixer::Limit(float* out, int frames) {
  const size_t span = mix_.size();
  float peak = 0;
  for (float s : mix_) peak = std::max(peak, std::abs(s));
  auto put = [&](int f, float s) {
    float* frame = out + size_t(f) * size_t(channels_);
    for (int c = 0; c < channels_; ++c) frame[c] = s;
  };
  if (idle_ && peak <= Limiter::kKnee) {
    for (int f = 0; f < frames; ++f) put(f, mix_[size_t(f)]);
    lastGain_ = 1;
    return;
  }
  idle_ = false;
  // The most gain each frame can take and stay on the curve.
  gains_.resize(span);
  for (size_t i = 0; i < span; ++i) {
    const float x = std::abs(mix_[i]);
    gains_[i] = x > Limiter::kKnee ? Limiter::Curve(x) / x : 1.0f;
  }
  // Each frame holds the least gain of the next `lookahead_` (a sliding
  // minimum), recovering slowly after; the applied gain is the average of
  // the last `lookahead_` held ones. Every held gain in that average saw
  // this frame's limit coming, so the average is within it: the gain glides
  // down before a peak instead of jumping at it.
  const size_t L = size_t(lookahead_);
  const float recover = 1 - std::exp(-1.0f / (Limiter::kRelease * float(sampleRate_)));
  std::vector<size_t>& window = window_;
  window.clear();
  size_t head = 0, next = 0;
  for (int f = 0; f < frames; ++f) {
    const size_t i = size_t(f);
    for (; next < std::min(span, i + L); ++next) {
      while (window.size() > head && gains_[window.back()] >= gains_[next]) window.pop_back();
      window.push_back(next);
    }
    while (window[head] < i) ++head;
    const float least = gains_[window[head]];
    held_ = std::min(least, held_ + (1 - held_) * recover);
    ringSum_ += double(held_) - double(ring_[ringAt_]);
    ring_[ringAt_] = held_;
    ringAt_ = (ringAt_ + 1) % L;
    // What the look ahead could not see (a sound started since) still
    // keeps to the curve.
    const float g = std::min(float(ringSum_ / double(L)), gains_[i]);
    put(f, mix_[i] * g);
    lastGain_ = g;
  }
  ringSum_ = 0;
  for (float g : ring_) ringSum_ += g;
  // Within a thousandth of 1 (-0.01 dB) the rest is given back at once.
  if (held_ > 0.999f && ringSum_ > 0.999 * double(L)) {
    held_ = 1;
    std::fill(ring_.begin(), ring_.end(), 1.0f);
    ringSum_ = double(L);
    idle_ = true;
    lastGain_ = 1;
  }
}

int Mixer::FramesFor(double dt) {
  if (!(dt > 0)) return 0;
  carry_ += dt * sampleRate_;
  const double whole = std::floor(carry_);
  carry_ -= whole;
  return int(whole);
}

}  // namespace sd
