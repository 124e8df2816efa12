/*
 * Models playback as arithmetic on the game clock: a voice stores a clip position and the game
 * time at which it held, and whatever is asked about it is worked out from those two and the
 * pitch. Play and PlayOneShot add voices and, when there is an audio system, have it track the
 * source; Settle then moves the anchors forward and drops voices that have ended. The voice list
 * keeps an order that Main relies on: the main sound, if there is one, stands first and one-shots
 * follow.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/audio/AudioSystem.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/GameObject.h"
#include "platform/services/Log.h"

namespace sd {
namespace {
// Seconds, in double: the clock is double too, so a clip of exactly three
// frames ends on the third frame after it started.
double LengthOf(const AudioClip& c) { return c.sampleRate > 0 ? double(c.sampleCount()) / c.sampleRate : 0.0; }
// Absorbs the rounding of summed frame times, so a voice a hair short of its length still counts
// as ended.
constexpr double kEps = 1e-9;
}  // namespace

double AudioSource::Now() const {
  Engine* e = Engine::CurrentOrNull();
  return e ? e->time() : 0.0;
}

// At pitch 2, a voice anchored at 0.5 clip seconds is at 1.5 half a second later. The result is
// not wrapped for loops; time() and Settle do that.
double AudioSource::PositionAt(const AudioVoice& v, double now) const {
  return v.position + std::max(0.0, now - v.anchorTime) * Rate();
}

// A clip of no length has ended even when looping, which also keeps a zero length out of the fmod
// in time().
bool AudioSource::Ended(const AudioVoice& v, double now) const {
  if (!v.clip) return true;
  const double len = LengthOf(*v.clip);
  if (len <= 0) return true;
  if (!v.oneShot && loop) return false;
  return PositionAt(v, now) >= len - kEps;
}

const AudioVoice* AudioSource::Main() const {
  return !voices_.empty() && !voices_.front().oneShot ? &voices_.front() : nullptr;
}

bool AudioSource::CanPlay(const char* what) const {
  if (isActiveAndEnabled()) return true;
  LogWarning(std::string("AudioSource on ") + gameObject().path() + ": " + what + " ignored while it is inactive");
  return false;
}

void AudioSource::Play() {
  if (!CanPlay("Play")) return;
  if (!clip) {
    LogWarning("AudioSource on " + gameObject().path() + ": Play without a clip");
    return;
  }
  // Only the main voice is replaced; one-shots already sounding carry on.
  if (Main()) voices_.erase(voices_.begin());
  AudioSystem* sys = AudioSystem::Current();
  AudioVoice v;
  v.id = sys ? sys->NextVoiceId() : 0;
  v.clip = clip;
  v.anchorTime = Now();
  voices_.insert(voices_.begin(), std::move(v));
  if (sys && !tracked_) sys->Track(*this);
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShotClip, float volumeScale) {
  if (!CanPlay("PlayOneShot")) return;
  if (!oneShotClip) {
    LogWarning("AudioSource on " + gameObject().path() + ": PlayOneShot without a clip");
    return;
  }
  AudioSystem* sys = AudioSystem::Current();
  AudioVoice v;
  v.id = sys ? sys->NextVoiceId() : 0;
  v.clip = std::move(oneShotClip);
  v.volumeScale = std::max(0.0f, volumeScale);
  v.oneShot = true;
  v.anchorTime = Now();
  voices_.push_back(std::move(v));
  if (sys && !tracked_) sys->Track(*this);
}

void AudioSource::Stop() { voices_.clear(); }

bool AudioSource::isPlaying() const {
  const AudioVoice* m = Main();
  return m && !Ended(*m, Now());
}

float AudioSource::time() const {
  const AudioVoice* m = Main();
  if (!m || !m->clip) return 0;
  const double now = Now();
  if (Ended(*m, now)) return 0;
  const double len = LengthOf(*m->clip);
  const double pos = PositionAt(*m, now);
  return float(loop ? std::fmod(pos, len) : std::min(pos, len));
}

int AudioSource::oneShotCount() const {
  const double now = Now();
  return int(
      std::count_if(voices_.begin(), voices_.end(), [&](const AudioVoice& v) { return v.oneShot && !Ended(v, now); }));
}

void AudioSource::Settle(double now) {
  for (AudioVoice& v : voices_) {
    // The position must be taken before the anchor moves, or the elapsed time would be lost.
    v.position = PositionAt(v, now);
    v.anchorTime = now;
    if (!v.oneShot && loop && v.clip) {
      const double len = LengthOf(*v.clip);
      // Because the position is kept wrapped, a loop switched off later finishes its current pass
      // instead of ending at once.
      if (len > 0) v.position = std::fmod(v.position, len);
    }
  }
  std::erase_if(voices_, [&](const AudioVoice& v) { return Ended(v, now); });
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
  SD_FIELDS(t, clip, volume, pitch, loop, mute, playOnAwake);
  SD_OPS(t, Play, Stop);
}

}  // namespace sd
