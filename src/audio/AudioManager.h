#pragma once
// AudioManager: plays every sound effect of the game by exact, case-sensitive
// name. Each entry of the scene's sound table gets an audio source of its own
// on the manager's object, so different sounds play together while one sound
// never overlaps itself unless played as a one-shot. Gated operations do
// nothing unless the "sfx" preference is exactly 1. An unknown name logs a
// warning naming it and does nothing else.
//
// It also holds the one vibration rule: feedback only while the "vibe"
// preference is exactly 1 and Manager.vibeConfig is 0 or 1. Every vibrating
// site calls AudioManager::Vibrate (or checks CanVibrate) and nothing else.

#include <memory>
#include <string>
#include <vector>

#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/services/Haptics.h"
#include "platform/time/Routine.h"

namespace sd {
struct AudioClip;
class AudioSource;
}  // namespace sd

namespace game {

// One entry of the sound table.
struct Sound {
  std::string name;
  std::shared_ptr<sd::AudioClip> clip;
  float volume = 1;
  float pitch = 1;
  sd::Ref<sd::AudioSource> source;  // made on creation of the manager

  static void Describe(sd::RecordBuilder<Sound>& r);
};

class AudioManager : public sd::Component {
 public:
  static inline sd::Ref<AudioManager> instance;

  std::vector<Sound> sounds;
  std::vector<bool> intervalBools = std::vector<bool>(5, false);
  bool sfxOn = true;
  sd::Routine ZapRout, VibeRout;
  bool isZapping = false;
  float zapTime = 0.3f;
  float zapStandard = 0.5f;
  bool allowWall = true;
  bool isRevving = false;

  static void Describe(sd::TypeBuilder<AudioManager>& t);
  void Awake() override;
  void OnDestroy() override;

  // ---- the haptic rule
  // "vibe" is 1 and Manager.vibeConfig is 0 or 1.
  static bool CanVibrate();
  // Asks the haptics facility for `kind` when the rule allows it.
  static void Vibrate(sd::HapticType kind);
  // Sites that name a kind per style: `atConfig0` for vibeConfig 0,
  // `atConfig1` for vibeConfig 1.
  static void Vibrate(sd::HapticType atConfig0, sd::HapticType atConfig1);
  // The "sfx" preference is 1.
  static bool SfxOn();

  // ---- playing (gated by "sfx")
  void Play(const std::string& name);
  void PlayPop(const std::string& name);
  void PlayOneShot(const std::string& name);
  void PlayLoop(const std::string& name);
  void PlayWall(const std::string& name);
  void ResetWall();
  void PlayDelay(std::string name, float del);
  void PlayDelay(std::string name, float del, bool loopOn);
  void PlayLoopDelay(std::string name, float del);
  void PlayInterval(const std::string& nameIs, float del, int id);
  void Zapping();

  // ---- not gated
  void Stop(const std::string& name);
  bool IsPlaying(const std::string& name);
  void FadeInSound(std::string name);
  void StopFade(const std::string& name);
  void ResetRev();
  void AllowRev();
  void ProcessRev(const std::string& revType);
  void RevChange(float percent);
  void ChangeZap(float distIs);
  void KillZapping();

  // The first entry with this exact name, or null.
  Sound* Find(const std::string& name);

 private:
  // The entry for `name`, or null after a warning naming it.
  Sound* Lookup(const std::string& name, const char* op);
  void Trace(const char* op, const std::string& name);
  sd::Routine PlayDelayRout(std::string name, float del, bool loopOn, const char* op);
  sd::Routine IntervalRout(float del, int id);
  sd::Routine FadeInRout(std::string name);
  sd::Routine ZapSoundRout();
  sd::Routine ZapVibeRout();
};

// The running manager, or null (callers in the game use this when the scene
// may have none, as in small test fixtures).
inline AudioManager* Audio() { return AudioManager::instance.get(); }

}  // namespace game
