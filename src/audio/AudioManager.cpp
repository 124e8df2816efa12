/*
 * Turns sound names into playback on audio sources that Awake builds from the scene's table, and
 * decides when the device may vibrate. A play request passes the "sfx" preference, then Lookup,
 * then the source, and leaves a trace event. Delays, fades, interval locks and the zapping loops
 * run as routines on this component; those that use a sound after a wait find it again by name.
 * One live manager is shared through instance, so Awake must have run before a name can be played.
 */
#include "audio/AudioManager.h"

#include <algorithm>
#include <set>

#include "core/Manager.h"
#include "platform/Engine.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/services/Log.h"
#include "platform/services/Preferences.h"
#include "platform/services/Trace.h"

namespace game {

// The source is left out because Awake creates it at run time.
void Sound::Describe(sd::RecordBuilder<Sound>& r) {
  r.Name("Sound");
  SD_FIELDS(r, name, clip, volume, pitch);
}

void AudioManager::Describe(sd::TypeBuilder<AudioManager>& t) {
  SD_FIELDS(t, sounds, intervalBools, sfxOn, zapTime, zapStandard);

  SD_OPS(t, Play, PlayPop, PlayOneShot, PlayLoop, PlayWall, ResetWall);
  // PlayDelay is overloaded, so a lambda picks the two-argument form for binding.
  t.Op("PlayDelay", [](AudioManager& a, std::string name, float del) { a.PlayDelay(std::move(name), del); });
  SD_OPS(t, PlayLoopDelay, Zapping, Stop, IsPlaying, FadeInSound, StopFade, ResetRev, AllowRev, ProcessRev, RevChange,
         ChangeZap, KillZapping);
}

// The first manager claims instance and outlives scene changes. A later one destroys its own
// object and returns before it makes any sources.
void AudioManager::Awake() {
  AudioManager* current = instance.get();
  if (current && current != this) {
    sd::Destroy(&gameObject());
    return;
  }
  if (!current) {
    instance = this;
    gameObject().MarkDontDestroyOnLoad();
  }
  for (Sound& s : sounds) {
    sd::AudioSource* src = gameObject().AddComponent<sd::AudioSource>();
    src->clip = s.clip;
    src->volume = s.volume;
    src->pitch = s.pitch;
    // Sources stay silent until an operation asks for them.
    src->playOnAwake = false;
    s.source = src;
  }
  // The table may come from scene data with fewer slots; PlayInterval then still has ids 0 to 4.
  if (intervalBools.size() < 5) intervalBools.resize(5, false);
}

// The test keeps a discarded duplicate from clearing the surviving manager's reference.
void AudioManager::OnDestroy() {
  if (instance.get() == this) instance.Reset();
}

// ------------------------------------------------------------------ haptic rule

bool AudioManager::CanVibrate() {
  // Without a Manager the style counts as 0, so the preference alone decides. A vibeConfig of 2
  // forbids vibration whatever the preference says.
  const int config = Manager::instance ? Manager::instance->vibeConfig : 0;
  return sd::PlayerPrefs::GetInt("vibe", 1) == 1 && (config == 0 || config == 1);
}

void AudioManager::Vibrate(sd::HapticType kind) {
  if (!CanVibrate()) return;
  if (sd::Engine* e = sd::Engine::CurrentOrNull())
    if (auto* haptics = e->Find<sd::Haptics>()) haptics->Trigger(kind);
}

void AudioManager::Vibrate(sd::HapticType atConfig0, sd::HapticType atConfig1) {
  if (!CanVibrate()) return;
  Vibrate(Manager::instance && Manager::instance->vibeConfig == 1 ? atConfig1 : atConfig0);
}

// A missing "sfx" counts as on: start-up writes it as 1 anyway.
bool AudioManager::SfxOn() { return sd::PlayerPrefs::GetInt("sfx", 1) == 1; }

// ------------------------------------------------------------------ look-up

Sound* AudioManager::Find(const std::string& name) {
  for (Sound& s : sounds)
    if (s.name == name) return &s;
  return nullptr;
}

// An entry whose source has not been made is treated like an unknown name, so callers may use the
// source of a non-null result without a check.
Sound* AudioManager::Lookup(const std::string& name, const char* op) {
  Sound* s = Find(name);
  if (s && s->source) return s;
  // One warning per name: some callers ask every frame.
  static std::set<std::string> warned;
  // The set is shared by the operations: a name already reported by Play is not reported again by
  // Stop.
  if (warned.insert(name).second)
    sd::LogWarning(std::string("AudioManager.") + op + ": no sound named \"" + name + "\"");
  return nullptr;
}

void AudioManager::Trace(const char* op, const std::string& name) {
  sd::TraceEvent("sound", {{"op", op}, {"name", name}});
}

// ------------------------------------------------------------------ playing

void AudioManager::Play(const std::string& name) {
  if (!SfxOn()) return;
  Sound* s = Lookup(name, "Play");
  // A request made while the sound is still running is dropped, and leaves no trace event.
  if (!s || s->source->isPlaying()) return;
  s->source->Play();
  Trace("Play", name);
}

void AudioManager::PlayPop(const std::string& name) {
  if (!SfxOn()) return;
  Sound* s = Lookup(name, "PlayPop");
  if (!s || s->source->isPlaying()) return;
  s->source->Play();
  Trace("PlayPop", name);
}

void AudioManager::PlayOneShot(const std::string& name) {
  if (!SfxOn()) return;
  Sound* s = Lookup(name, "PlayOneShot");
  if (!s) return;
  // No isPlaying test here: one-shots of the same clip may overlap.
  s->source->PlayOneShot(s->clip, 1);
  Trace("PlayOneShot", name);
}

void AudioManager::PlayLoop(const std::string& name) {
  if (!SfxOn()) return;
  Sound* s = Lookup(name, "PlayLoop");
  if (!s) return;
  // The loop flag stays on the source after this call, so a later Play of the same name loops too,
  // until PlayDelayRout writes the flag again.
  s->source->loop = true;
  s->source->Play();
  Trace("PlayLoop", name);
}

// Limits how often wall sounds start. The allowWall gate is shared by all names passed here, so
// one wall sound also holds back a different one.
void AudioManager::PlayWall(const std::string& name) {
  if (!SfxOn()) return;
  Sound* s = Lookup(name, "PlayWall");
  if (!s) return;
  if (allowWall) {
    allowWall = false;
    s->source->Play();
    Trace("PlayWall", name);
  }
  // Scheduled for a refused call as well as for one that played. The method is given by name, so
  // renaming ResetWall means changing this string.
  Invoke("ResetWall", 0.2f);
}

void AudioManager::ResetWall() { allowWall = true; }

void AudioManager::PlayDelay(std::string name, float del) { PlayDelay(std::move(name), del, false); }

void AudioManager::PlayDelay(std::string name, float del, bool loopOn) {
  if (!SfxOn()) return;
  // Checked now so that an unknown name is reported at the request and starts no routine.
  if (!Lookup(name, "PlayDelay")) return;
  StartRoutine(PlayDelayRout(std::move(name), del, loopOn, "PlayDelay"));
}

void AudioManager::PlayLoopDelay(std::string name, float del) {
  if (!SfxOn()) return;
  if (!Lookup(name, "PlayLoopDelay")) return;
  StartRoutine(PlayDelayRout(std::move(name), del, true, "PlayLoopDelay"));
}

// The name is taken by value because the routine outlives its caller. op is kept as a bare
// pointer, so it must be a string literal or live as long.
sd::Routine AudioManager::PlayDelayRout(std::string name, float del, bool loopOn, const char* op) {
  co_await sd::Wait(del);
  // The preference was read when the play was asked for.
  Sound* s = Find(name);
  if (!s || !s->source) co_return;
  s->source->loop = loopOn;
  s->source->Play();
  Trace(op, name);
}

// Plays a sound at most once per del seconds for a slot. The lock belongs to id, not to the name:
// two sounds sharing slot 2 block each other.
void AudioManager::PlayInterval(const std::string& nameIs, float del, int id) {
  if (!SfxOn()) return;
  if (id < 0 || id >= static_cast<int>(intervalBools.size())) {
    sd::LogWarning("AudioManager.PlayInterval: no interval slot " + std::to_string(id));
    return;
  }
  if (intervalBools[static_cast<size_t>(id)]) return;
  Sound* s = Lookup(nameIs, "PlayInterval");
  if (!s) return;
  // Taken after the lookup, so an unknown name does not occupy the slot.
  intervalBools[static_cast<size_t>(id)] = true;
  s->source->Play();
  Trace("PlayInterval", nameIs);
  StartRoutine(IntervalRout(del, id));
}

sd::Routine AudioManager::IntervalRout(float del, int id) {
  co_await sd::Wait(del);
  // The index was range-checked by PlayInterval before this routine started.
  intervalBools[static_cast<size_t>(id)] = false;
}

// ------------------------------------------------------------------ not gated

void AudioManager::Stop(const std::string& name) {
  if (Sound* s = Lookup(name, "Stop")) s->source->Stop();
}

bool AudioManager::IsPlaying(const std::string& name) {
  Sound* s = Lookup(name, "IsPlaying");
  return s && s->source->isPlaying();
}

// Moves the volume only; it does not start the source, and it works whatever the "sfx" preference
// is.
void AudioManager::FadeInSound(std::string name) {
  Sound* s = Lookup(name, "FadeInSound");
  if (!s) return;
  s->volume = 0;
  s->source->volume = 0;
  StartRoutine(FadeInRout(std::move(name)));
}

sd::Routine AudioManager::FadeInRout(std::string name) {
  float v = 0;
  for (;;) {
    co_await sd::NextFrame();
    v += 0.01f;
    if (v >= 1) co_return;
    Sound* s = Find(name);
    if (!s || !s->source) co_return;
    s->volume = v;
    s->source->volume = v;
  }
}

void AudioManager::StopFade(const std::string& name) {
  Sound* s = Lookup(name, "StopFade");
  if (!s) return;
  s->volume = 0;
  s->source->volume = 0;
}

void AudioManager::ResetRev() { isRevving = true; }

void AudioManager::AllowRev() { isRevving = false; }

// isRevving makes these act on a change of state, so repeating "High" does not restart the fade.
void AudioManager::ProcessRev(const std::string& revType) {
  if (revType == "High" && !isRevving) {
    isRevving = true;
    FadeInSound("Rev2");
  } else if (revType == "Med" && isRevving) {
    StopFade("Rev2");
    isRevving = false;
    FadeInSound("IdleRev");
  }
}

void AudioManager::RevChange(float percent) {
  if (percent > 0.1f && !isRevving) {
    isRevving = true;
    FadeInSound("IdleRev");
  } else if (percent <= 0.1f && isRevving) {
    isRevving = false;
    StopFade("IdleRev");
  }
}

// ------------------------------------------------------------------ zapping

void AudioManager::Zapping() {
  if (!SfxOn() || isZapping) return;
  isZapping = true;
  // Called just for its warning; the loop below looks the name up quietly with Find.
  Lookup("Zapping", "Zapping");
  // Zero makes the first pulse come without a delay; ChangeZap then sets the rhythm.
  zapTime = 0;
  ZapRout = StartRoutine(ZapSoundRout());
  VibeRout = StartRoutine(ZapVibeRout());
}

// Runs until KillZapping stops it. zapTime is read afresh on each pass, so a change takes effect
// from the next wait.
sd::Routine AudioManager::ZapSoundRout() {
  for (;;) {
    co_await sd::Wait(zapTime);
    if (Sound* s = Find("Zapping"); s && s->source) {
      s->source->PlayOneShot(s->clip, 1);
      Trace("Zapping", "Zapping");
    }
  }
}

sd::Routine AudioManager::ZapVibeRout() {
  for (;;) {
    co_await sd::Wait(zapTime);
    Vibrate(sd::HapticType::Light);
  }
}

// The interval grows with distance and has a floor of 0.25 seconds. With zapStandard 0.5 and a
// beam of 15, distance 15 gives 0.5, while distance 3 gives 0.1 and is raised to 0.25.
void AudioManager::ChangeZap(float distIs) {
  const float beam = Manager::instance ? Manager::instance->beamDist : 15.0f;
  zapTime = std::max(0.25f, zapStandard * distIs / beam);
}

// Both loops are endless, so both must be stopped here; clearing isZapping lets Zapping start them
// again.
void AudioManager::KillZapping() {
  if (!isZapping) return;
  isZapping = false;
  StopRoutine(ZapRout);
  StopRoutine(VibeRout);
}

}  // namespace game
