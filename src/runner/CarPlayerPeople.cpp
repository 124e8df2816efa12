// CarPlayer: carried people (catches, the sea bridge) and the crowd finish
// (dives, beach balls, crowd jumps).
#include "audio/AudioManager.h"
#include "core/KeyArea.h"
#include "core/LevelManager.h"
#include "core/Manager.h"
#include "platform/anim/Animator.h"
#include "platform/path/PathFollower.h"
#include "platform/path/PathOffset.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Haptics.h"
#include "platform/services/Log.h"
#include "runner/CarPlayer.h"
#include "runner/MoveablePlayer.h"
#include "runner/SpreadCont.h"

namespace game {

namespace {

Manager& M() { return *Manager::instance; }

// Without an audio manager the sound is skipped and the caller goes on.
void PlayDelayed(const char* name, float delay) {
  if (AudioManager* a = Audio()) a->PlayDelay(name, delay);
}

// The dive and the beach ball pulse: light at vibeConfig 0, selection at 1.
void DivePulse() { AudioManager::Vibrate(sd::HapticType::Light, sd::HapticType::Selection); }

}  // namespace

void CarPlayer::DescribePeople(sd::TypeBuilder<CarPlayer>& t) {
  SD_FIELDS(t, spreadCont);
  SD_OPS(t, HitPickupPerson, SetBallZero, DumpRow, EndOfDump, StartDive, StartMainDive, BeachBallPause, BeachBallHit,
         CrowdJumpHit);
}

// ------------------------------------------------------------------ people

void CarPlayer::HitPickupPerson(MoveablePlayer* hitPerson) {
  if (!hitPerson) return;
  // Only the first catch drops carCont to local height 0, keeping its x and z. The test must come
  // before the person is added below, or the list would not be empty.
  if (M().allPpl.empty() && carCont) {
    sd::Transform& t = carCont->transform();
    sd::Vec3 p = t.localPosition();
    p.y = 0;
    t.SetLocalPosition(p);
  }
  if (AudioManager* a = Audio()) a->Play("PickupPpl");
  M().allPpl.emplace_back(hitPerson);
  StartRoutine(PickupRout(hitPerson));
}

sd::Routine CarPlayer::PickupRout(sd::Ref<MoveablePlayer> person) {
  if (!spreadCont) {
    sd::LogWarning("CarPlayer " + gameObject().path() + ": a person caught without a people container (spreadCont)");
  } else if (person) {
    // Attaching the person to the container makes it move with the runner. Without a container the
    // person is still counted in allPpl but keeps its old parent.
    person->gameObject().SetParent(&spreadCont->gameObject(), true);
  }
  co_await sd::Wait(0.2f);
}

// Called when the last carried person is knocked off; the brick wall reads
// the empty list itself.
void CarPlayer::SetBallZero() {}

void CarPlayer::DumpRow() {
  if (spreadCont) spreadCont->DumpRow();
}

void CarPlayer::EndOfDump() {
  // The fold state is cleared before the container closes the gaps that the dumped rows left.
  foldTriggerOn = false;
  if (spreadCont) spreadCont->ReAlign();
}

// ------------------------------------------------------------------ crowd finish

void CarPlayer::StartDive(float) {
  // CrowdJumpHit sets stopMiniJump, so a dive start after a crowd jump is ignored until
  // StartMainDive or BeachBallHit clears the flag.
  if (stopMiniJump) return;
  inFlight = false;
  SetFollowSpeed(runSpeed);
  if (charAnimator) charAnimator->Play("Laying");
  // The counter takes the runner's current offset, so height changes continue from where it is now
  // and not from an older value.
  offSetYCounter = OffsetY();
}

void CarPlayer::StartMainDive(float amIs) {
  DivePulse();
  sd::Log("CarPlayer - StartMainDive amIs ", amIs);
  stopMiniJump = false;
  PlayDelayed("StarVoiceYippee", 0.1f);
  inFlight = true;
  if (charAnimator) charAnimator->Play("Falling");
  offSetYCounter = OffsetY();
}

// The runner stands still until another hook sets a speed; BeachBallHit is the one that sends it
// on at runSpeed.
void CarPlayer::BeachBallPause() { SetFollowSpeed(0); }

void CarPlayer::BeachBallHit() {
  DivePulse();
  PlayDelayed("StarVoiceWee", 0.1f);
  inFlight = true;
  stopMiniJump = false;
  SetFollowSpeed(runSpeed);
  offSetYCounter = OffsetY();
  StartRoutine(BeachBallFallRout());
}

sd::Routine CarPlayer::BeachBallFallRout() {
  // The falling pose starts 0.1 seconds after the hit. The routine then lives on to about 1.5
  // seconds in all (0.1 + 1 + 0.4).
  co_await sd::Wait(0.1f);
  if (charAnimator) charAnimator->Play("Falling");
  co_await sd::Wait(1);
  co_await sd::Wait(0.4f);
}

// Neither argument affects the result. Unlike BeachBallHit this leaves the follow speed alone, and
// it raises stopMiniJump where that one clears it.
void CarPlayer::CrowdJumpHit(float, bool) {
  inFlight = true;
  stopMiniJump = true;
  offSetYCounter = OffsetY();
  if (charAnimator) charAnimator->Play("Falling");
}

}  // namespace game
