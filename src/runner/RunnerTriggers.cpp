/*
 * Turns volume contacts into calls on the runner, with one component for each kind of volume. Each
 * handler tests the other collider's tag or name, then calls an operation of the CarPlayer it
 * refers to or of the level object that owns the volume. Contacts meant to count once are guarded
 * either by switching the other collider off or by a flag. Two counters, floorsHit and
 * barriersHit, pair entries with exits so that only leaving the last floor or barrier piece has an
 * effect.
 */
#include "runner/RunnerTriggers.h"

#include "audio/AudioManager.h"
#include "core/Manager.h"
#include "level_objects/BeachBallController.h"
#include "level_objects/BrickController.h"
#include "level_objects/PotController.h"
#include "level_objects/StackObjects.h"
#include "platform/physics/Collider.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"
#include "platform/tween/Tween.h"
#include "runner/CarPlayer.h"
#include "tools/Piece.h"

namespace game {

namespace {

bool HasTag(const sd::Collider& c, std::string_view tag) { return c.gameObject().CompareTag(tag); }
bool HasName(const sd::Collider& c, std::string_view name) { return c.gameObject().name() == name; }

// Level objects carry their component on the parent and the volume on a child, so the lookup goes
// one level up and no further.
template <class T>
T* OnParent(const sd::Collider& c) {
  sd::GameObject* p = c.gameObject().parent();
  return p ? p->GetComponent<T>() : nullptr;
}

// Does nothing when there is no audio manager, so callers need no check of their own.
void PlaySound(const char* name) {
  if (AudioManager* a = Audio()) a->Play(name);
}

// The level object a volume belongs to, or null after a warning naming the
// component the volume's parent lacks (`stackdash validate` reports these).
template <class T>
T* OwnerOf(const sd::Collider& c, const char* typeName) {
  T* owner = OnParent<T>(c);
  if (!owner)
    sd::LogWarning(std::string("\"") + c.gameObject().name() + "\" volume " + c.gameObject().path() + " has no " +
                   typeName + " on its parent");
  return owner;
}

// The runner's world height above the barrier's top (0 for a barrier without one).
float HeightAbove(const CarPlayer& cp, const BarrierPenisCont& b) {
  if (!b.barrierTop) return 0;
  return cp.transform().position().y - b.barrierTop->transform().position().y;
}

}  // namespace

// ------------------------------------------------------------------ CarTrigger

void CarTrigger::Describe(sd::TypeBuilder<CarTrigger>& t) { SD_FIELDS(t, carPlayer, crowdBool); }

// The order of the tests matters, since one contact runs at most one branch. Tags and names are
// mixed in the chain, so a new test placed higher up can take contacts away from the ones below
// it.
void CarTrigger::OnTriggerEnter(sd::Collider& other) {
  CarPlayer& cp = *carPlayer;
  if (HasTag(other, "LetterTrigger")) {
    sd::Log("Hit LetterTrigger -----");
    cp.LetterTriggerHit();
  } else if (HasTag(other, "ClimbTrigger")) {
    sd::Log("Hit ClimbTrigger -----");
    if (auto* climb = OwnerOf<HeightChangeController>(other, "HeightChangeController"))
      cp.ClimbTriggerHit(climb->blocksH);
  } else if (HasTag(other, "MultiGate")) {
    sd::Log("Hit MultiGate -----");
    if (auto* gate = OwnerOf<GateController>(other, "GateController")) {
      cp.MultiGateHit(gate->gateAm);
      // Switched off after gateAm has been read and used, so the same gate does not act a second
      // time.
      gate->gameObject().SetActive(false);
    }
  } else if (HasTag(other, "Patch")) {
    // Patches act when the runner leaves them.
  } else if (HasName(other, "EnPieceOld")) {
    other.SetEnabled(false);
  } else if (HasName(other, "FallTrigger")) {
    other.SetEnabled(false);
    cp.Finished(true, false);
  } else if (HasName(other, "Caps")) {
    CapsController* caps = OwnerOf<CapsController>(other, "CapsController");
    // Caps of another colour are left alone: their volume stays on and neither side is told of the
    // contact.
    if (caps && caps->colorNum == cp.colorNum) {
      caps->CapsHit(&cp);
      cp.CapsHit(caps->capsMat, caps->colorNum);
    }
  } else if (HasName(other, "BarrierDrop")) {
    if (auto* b = OwnerOf<BarrierPenisCont>(other, "BarrierPenisCont")) cp.BarrierDrop(HeightAbove(cp, *b));
  } else if (HasName(other, "BarrierClear")) {
    other.SetEnabled(false);
    if (auto* b = OwnerOf<BarrierPenisCont>(other, "BarrierPenisCont")) cp.BarrierClear(HeightAbove(cp, *b));
  } else if (HasName(other, "BarrierClearEnd")) {
    other.SetEnabled(false);
    if (auto* b = OwnerOf<BarrierPenisCont>(other, "BarrierPenisCont")) {
      // The top is brought to the runner's height before the height is measured, so
      // BarrierClearEnd receives about 0, the same value as for a barrier without a top.
      if (b->barrierTop) {
        sd::Transform& top = b->barrierTop->transform();
        sd::Vec3 p = top.position();
        p.y = cp.transform().position().y;
        top.SetPosition(p);
      }
      cp.BarrierClearEnd(HeightAbove(cp, *b));
    }
  } else if (HasName(other, "Barrier")) {
    other.SetEnabled(false);
    cp.BarrierDeath();
  } else if (HasName(other, "ChipperClear")) {
    other.SetEnabled(false);
    cp.ChipperClear();
  } else if (HasTag(other, "DiverTrigger")) {
    cp.StartMainDive(50);
  } else if (HasTag(other, "BeachballTrigger") && crowdBool) {
    // The routine pauses the runner after 0.01 s, hits the ball at about 0.06 s and reports the
    // hit to the runner at about 0.11 s. It holds a Ref, which it tests again after the waits
    // because the ball may be gone by then.
    if (BeachBallController* bb = OnParent<BeachBallController>(other))
      StartRoutine(BeachBallRout(bb));
    else
      sd::LogWarning("CarTrigger: \"BeachballTrigger\" " + other.gameObject().path() +
                     " has no BeachBallController on its parent");
  } else if (HasTag(other, "CrowdJump") && !cp.inFlight && crowdBool) {
    if (BeachBallController* bb = OnParent<BeachBallController>(other))
      StartRoutine(CrowdJumpRout(bb));
    else
      sd::LogWarning("CarTrigger: \"CrowdJump\" " + other.gameObject().path() +
                     " has no BeachBallController on its parent");
  } else if (HasTag(other, "CrowdTrigger") && crowdBool) {
    cp.StartDive(sd::Random::Get().Range(0.1f, 0.2f));
  } else if (HasTag(other, "OnCrowdTrigger") && crowdBool) {
    AudioManager::Vibrate(sd::HapticType::Selection);
  } else if (HasTag(other, "FloorRunningTrigger")) {
    sd::Log("FloorRunningTrigger ----- Enter floorsHit ", floorsHit);
    ++floorsHit;
  } else if (HasTag(other, "BonusSign") && !cp.hitBonus) {
    sd::Log("BonusSign -----");
    cp.hitBonus = true;
  } else if (HasName(other, "FinishTrigger") && !cp.hasFinished) {
    // The flag is set for each runner that reaches the line, but the crossing and its sound belong
    // to the main runner alone.
    cp.hasFinished = true;
    if (cp.isMain) {
      cp.CrossedFinish();
      PlaySound("FinishLine");
    }
  }
}

void CarTrigger::OnTriggerExit(sd::Collider& other) {
  if (HasTag(other, "Patch")) {
    // Unlike the parent lookups on entry, the PatchController is sought on the volume's own
    // object.
    carPlayer->ExitPatch(other.gameObject().GetComponent<PatchController>());
  } else if (HasTag(other, "DiverTrigger") || HasTag(other, "CrowdTrigger") || HasTag(other, "OnCrowdTrigger")) {
    // Crowd volumes need nothing on the way out.
  } else if (HasTag(other, "FloorRunningTrigger")) {
    --floorsHit;
    sd::Log("FloorRunningTrigger EXITTT ----- floorsHit ", floorsHit);
    // Crossing from one floor to the next counts 1, 2, 1 as long as their volumes overlap. A gap
    // between them, or leaving the second before another is entered, brings the count to 0 and
    // means a fall.
    if (floorsHit == 0) carPlayer->FallOffEdgeDeath();
  }
}

// ------------------------------------------------------------------ CarContPlayer

void CarContPlayer::Describe(sd::TypeBuilder<CarContPlayer>& t) { SD_FIELDS(t, hasFinished, hasDeath); }

// The component has to sit exactly two levels below the runner. The reference is not a template
// field, so nothing but this lookup fills it, and the handlers below use it without a test.
void CarContPlayer::Awake() {
  if (sd::GameObject* p = gameObject().parent())
    if (sd::GameObject* gp = p->parent()) carPlayer = gp->GetComponent<CarPlayer>();
}

void CarContPlayer::OnTriggerEnter(sd::Collider& other) {
  if (HasName(other, "FinishTrigger") && !hasFinished) {
    // The same flag guards the fail pad, so whichever is met first, line or pad, shuts out the
    // other. It also has to be set before windows break.
    hasFinished = true;
    // The finish lean stops the player's camera and input: a second runner
    // at the line marks only itself.
    if (carPlayer->isMain) carPlayer->FinishedSetLean();
  } else if ((HasTag(other, "DeathRight") || HasTag(other, "DeathLeft")) && !hasDeath) {
    // One flag serves both sides, so a container that touches left and right rolls only once,
    // towards the side met first.
    hasDeath = true;
    Manager::instance->cameraStarted = false;
    StartRoutine(RoteToDeathSide(other.gameObject().tag()));
  } else if (HasName(other, "FailPad") && !hasFinished) {
    hasFinished = true;
    carPlayer->Finished(true, false);
  } else if (HasName(other, "WindowTrigger") && hasFinished) {
    // No flag is set here: each window entered after the finish breaks its own glass, plays the
    // sound and calls Finished again.
    if (PotController* pot = OnParent<PotController>(other)) pot->BreakGlass();
    PlaySound("Glass");
    carPlayer->Finished(false, false);
  }
}

// The tag is taken by value because the routine outlives the contact that started it; the copy
// stays in the coroutine through the wait.
sd::Routine CarContPlayer::RoteToDeathSide(std::string tagIs) {
  co_await sd::Wait(0.2f);
  // Positive and negative 180 degrees would be the same orientation; stopping one degree short
  // keeps the two sides distinct.
  const sd::Vec3 target{0, 0, tagIs == "DeathRight" ? 179.0f : -179.0f};
  sd::Log("roteTodeathSide  ---   " + tagIs + "  ", target);
  // Both tweens start together and run for 4 s, so the container rolls while it sinks.
  sd::Tween::RotateTo(&gameObject(), target).Local().Time(4).Ease(sd::Ease::Linear);
  sd::Tween::MoveTo(&gameObject()).Local().Y(-500).Time(4).Ease(sd::Ease::Linear);
}

// ------------------------------------------------------------------ NormalTrigger

void NormalTrigger::Describe(sd::TypeBuilder<NormalTrigger>& t) { SD_FIELDS(t, carPlayer); }

void NormalTrigger::OnTriggerEnter(sd::Collider& other) {
  if (HasName(other, "BridgeTrigger")) {
    sd::Log("Hit BridgeTrigger -----");
    carPlayer->BridgeTrigger();
  } else if (HasName(other, "BackTrigger")) {
    // The volume's own CarTrigger leads to the runner it belongs to. The push passes only from an
    // engaged runner to one not yet engaged, so it cannot bounce back.
    const CarTrigger* back = other.gameObject().GetComponent<CarTrigger>();
    CarPlayer* pusher = back ? back->carPlayer.get() : nullptr;
    if (pusher && pusher->engaged && !carPlayer->engaged) {
      other.SetEnabled(false);
      carPlayer->engaged = true;
      carPlayer->HitBack(pusher);
    }
  } else if (HasName(other, "EnPiece")) {
    // The piece is counted while Push and HitBarrier run. With one top piece already inside, the
    // count goes 1, 2 and back to 1.
    ++barriersHit;
    if (auto* pec = OwnerOf<PushEnController>(other, "PushEnController")) {
      pec->Push();
      carPlayer->HitBarrier(&pec->gameObject(), pec);
    }
    other.SetEnabled(false);
    // A volume switched off in its own entry never reports the leave: the
    // piece leaves the count here, silently (no leave happened, so the pen
    // hears no barrier exit from it).
    if (barriersHit > 0) --barriersHit;
  } else if (HasName(other, "ReleaseTrigger") && carPlayer->isMain) {
    // Reached only by the main runner; another runner passes through and leaves the trigger on for
    // it.
    other.SetEnabled(false);
    carPlayer->ReleaseBarrier();
  } else if (HasName(other, "TopPiece")) {
    // Stays counted until the exit handler sees the piece leave, as its collider is not switched
    // off here.
    ++barriersHit;
    carPlayer->HitTop();
  }
}

void NormalTrigger::OnTriggerExit(sd::Collider& other) {
  if (HasName(other, "EnPiece") || HasName(other, "TopPiece")) LeaveBarrierPiece();
}

// An exit at count 0 is ignored, which keeps the count from going negative. Going from 2 to 1 is
// silent; going from 1 to 0 calls BarrierExit, after the count has been updated.
void NormalTrigger::LeaveBarrierPiece() {
  if (barriersHit <= 0) return;
  const bool last = barriersHit == 1;
  --barriersHit;
  if (last) carPlayer->BarrierExit();
}

// ------------------------------------------------------------------ brick triggers

void BrickBigger::Describe(sd::TypeBuilder<BrickBigger>& t) { SD_FIELDS(t, carPlayer); }

void BrickBigger::OnTriggerEnter(sd::Collider& other) {
  if (!HasTag(other, "Brick")) return;
  if (BrickController* brick = other.gameObject().GetComponent<BrickController>()) brick->HitBrick();
  // The size is read after HitBrick, so a change that call makes to the list already counts. Five
  // people left stop the runner, six do not.
  if (Manager::instance->allPpl.size() <= 5 && !carPlayer->hasEnded) carPlayer->BrickStop();
}

void BrickHitter::Describe(sd::TypeBuilder<BrickHitter>& t) {
  SD_FIELDS(t, carPlayer, allowBrick);
  SD_OPS(t, AllowBrickAgain);
}

void BrickHitter::OnTriggerEnter(sd::Collider& other) {
  if (!HasTag(other, "Brick") || !allowBrick) return;
  // Lowered before the stop and raised again by the invoked method a second later. Bricks entered
  // in between are dropped, not queued. The string has to match the method's name.
  allowBrick = false;
  Invoke("AllowBrickAgain", 1);
  carPlayer->BrickStop();
}

void BrickHitter::AllowBrickAgain() { allowBrick = true; }

}  // namespace game
