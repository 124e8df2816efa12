// The letter stack: road cells (letters, materials, merging), the block
// carrier's laying, adding and losing, climbs, gates and the egg, caps,
// barriers and push blocks, on the runner of fixtures/stack.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <variant>
#include <vector>

#include "level_objects/RoadCell.h"
#include "level_objects/StackObjects.h"
#include "platform/anim/Animator.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/assets/Instantiate.h"
#include "platform/path/PathFollower.h"
#include "platform/path/PathOffset.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Text.h"
#include "runner/RunnerTriggers.h"
#include "runner/RunnerWorld.h"
#include "runner/StackCarrier.h"

namespace game::test {
namespace {

const char* kFixture = "runner/fixtures/stack";

// The runner's height is read from the y of key 0 of its path offset, which climbs, drops and
// falls change.
float KeyY(CarPlayer& cp) { return cp.offset->GetOffset(0).y; }
RoadCell& Top(CarPlayer& cp) { return *cp.boxCarrier->activeCell; }
std::string Letter(RoadCell& c) { return c.labelsList[0]->textNums[0]->text; }
std::string MatName(RoadCell& c) { return c.mr->sharedMaterial() ? c.mr->sharedMaterial()->name : ""; }

// The comparison adds 1 for each equal string and 0 otherwise.
int Count(const std::vector<std::string>& v, const std::string& s) {
  int n = 0;
  for (const std::string& x : v) n += x == s;
  return n;
}

// Frames of the sound records with this name.
std::vector<int64_t> SoundFrames(RunnerWorld& rw, const std::string& name) {
  std::vector<int64_t> out;
  for (const sd::TraceRecord* r : rw.w.trace.Of("sound", "name", name)) out.push_back(r->frame);
  return out;
}

std::vector<std::string> Haptics(RunnerWorld& rw) {
  std::vector<std::string> out;
  for (const sd::TraceRecord* r : rw.w.trace.Of("haptic"))
    if (const sd::TraceValue* v = r->Find("type")) out.push_back(std::get<std::string>(*v));
  return out;
}

// A copy of a fixture template `ahead` units in front of the runner.
sd::GameObject* Prop(RunnerWorld& rw, const std::string& file, float ahead) {
  // Loads by file name from the current database, so a test can change the loaded template first
  // and have the copy made here carry the change, as the push block test does.
  sd::GameObject* proto = sd::AssetDatabase::Current().LoadTemplate(file);
  const sd::Vec3 at = rw.runner().transform().position();
  return sd::Instantiate(*proto, nullptr, sd::Vec3{at.x, at.y, at.z + ahead}, sd::Quat{1, 0, 0, 0});
}

// A level object with component T whose child volume has the given name and tag.
template <class T>
T* Owner(RunnerWorld& rw, const std::string& volume, const std::string& tag, float ahead = 0) {
  sd::GameObject* owner = rw.w.scene().CreateObject("Owner");
  T* c = owner->AddComponent<T>();
  // The volume is placed in front of the runner first and then hung under the owner with its world
  // position kept, so `ahead` still counts from the runner. It becomes the owner's child 0, which
  // the barrier test relies on.
  rw.Volume(volume, tag, ahead)->SetParent(owner, true);
  return c;
}

// A free block made from the carrier's template, at a world position.
RoadCell* Block(RunnerWorld& rw, sd::Vec3 at, int colId) {
  RoadCell* c = sd::Instantiate(*rw.runner().boxCarrier->roadCellPre, nullptr, at, sd::Quat{1, 0, 0, 0})
                    ->GetComponent<RoadCell>();
  // Gives the copy its own id right away, so it does not keep whatever the template shows. With no
  // parent, its local position equals its world position.
  c->Assign(colId, 0, false, 0);
  return c;
}

// ------------------------------------------------------------------ cells

TEST(StackTest, AssignShowsTheLetterAndTheColourOfTheId) {
  RunnerWorld rw(kFixture);
  RoadCell& cell = Top(rw.runner());
  struct Row {
    int id;
    const char* letter;  // "" : labels hidden
    const char* mat;
    bool warns;
  } rows[] = {
      {0, "A", "Block0", false},  {4, "E", "Block0", false}, {5, "F", "Block1", false},
      {25, "Z", "Block1", false}, {100, "", "Cell", false},  {-1, "", "Cell", true},  // kept
      {7, "H", "Block3", false},  {26, "H", "Block3", true},                          // kept
  };
  // One cell takes the rows in order, so the order matters. An id that cannot be shown is still
  // stored but keeps the last look: -1 keeps the hidden labels and Cell of 100, and 26 keeps the H
  // and Block3 of 7. The letter colours repeat every four ids: 4 looks like 0, and 25 = 4 * 6 + 1
  // looks like 1.
  for (const Row& r : rows) {
    // Counted afresh for each row, because the trace keeps the warnings of earlier rows.
    const size_t warnings = rw.w.trace.Of("log", "level", "warning").size();
    cell.Assign(r.id, 0, false, 0);
    EXPECT_EQ(cell.colId, r.id);
    const bool shown = cell.labelsList[0]->gameObject().activeSelf();
    EXPECT_EQ(shown, std::string(r.letter) != "") << r.id;
    if (shown) {
      EXPECT_EQ(Letter(cell), r.letter) << r.id;
      EXPECT_EQ(cell.labelsList[0]->textNums[1]->text, r.letter) << "every label of the set, id " << r.id;
      EXPECT_EQ(cell.labelsList[0]->textNums[0]->fontSize, 80);
    }
    EXPECT_EQ(MatName(cell), r.mat) << r.id;
    EXPECT_EQ(rw.w.trace.Of("log", "level", "warning").size() > warnings, r.warns) << r.id;
  }
}

TEST(StackTest, AssignKeepsWhatItCannotIndex) {
  RunnerWorld rw(kFixture);
  RoadCell& cell = Top(rw.runner());
  cell.Assign(2, 0, false, 0);
  cell.Assign(3, 9, false, 0);  // no such direction: it stays
  EXPECT_EQ(cell.dirId, 0);
  EXPECT_EQ(Letter(cell), "D");
  cell.Assign(1, 3, false, 0);
  EXPECT_EQ(cell.dirIs, "z1");
  cell.Assign(1, 0, false, 0);
  // With two materials left, id 3 would need the fourth, so the cell keeps the Block1 of id 1
  // while its letter still changes to D.
  cell.cellMats.resize(2);  // a short material list
  cell.Assign(3, 0, false, 0);
  EXPECT_EQ(Letter(cell), "D");
  EXPECT_EQ(MatName(cell), "Block1");
  // Three letters reach as far as C, so id 4 has none and the D stays. Together with the direction
  // 9 and the missing material this makes the three warnings asked for below.
  cell.labelsList[0]->alpha.resize(3);  // a short letter list
  cell.Assign(4, 0, false, 0);
  EXPECT_EQ(Letter(cell), "D");
  EXPECT_GE(rw.w.trace.Of("log", "level", "warning").size(), 3u);
}

// A block sliding down into a merge trigger: "Trig2048" merges whatever the
// colours, "Trig2048Old" only on the same colour, else the block bounces
// back; into a sleeper it returns slowly.
TEST(StackTest, MergingByTriggerAndColour) {
  // The three results a contact can have. Each row names the trigger of the lower block, both ids
  // and whether the lower block sleeps; the last row has equal colours, so it is the sleeper flag
  // alone that stops the merge.
  enum Outcome { Merge, Bounce, Sleeper };
  struct Row {
    const char* trigger;
    int moverId, intoId;
    bool sleeper;
    Outcome want;
  } rows[] = {
      {"Trig2048", 2, 6, false, Merge},
      {"Trig2048Old", 6, 6, false, Merge},
      {"Trig2048Old", 2, 6, false, Bounce},
      {"Trig2048Old", 6, 6, true, Sleeper},
  };
  for (const Row& r : rows) {
    RunnerWorld rw(kFixture);
    rw.manager().vibeConfig = 0;
    RoadCell* into = Block(rw, {20, 0, 300}, r.intoId);
    into->isSleeper = r.sleeper;
    into->gameObject().Find("Trig2048")->SetName(r.trigger);
    RoadCell* mover = Block(rw, {20, 10, 300}, r.moverId);
    // The place a refused block returns to. Both blocks are far from the runner, so nothing else
    // touches them.
    mover->origLocalPos = {20, 10, 300};
    // This frame lets physics see the blocks apart, so that the move to y 5 below is a new entry
    // into the trigger.
    rw.Step();
    // Into the trigger's reach, sliding.
    mover->transform().SetLocalPosition({20, 5, 300});
    // Marks the block as sliding when the contact comes; the contact itself must clear the flag,
    // whatever the outcome.
    mover->isPushing = true;
    rw.Step();
    const std::string what = std::string(r.trigger) + " " + std::to_string(r.moverId);
    EXPECT_FALSE(mover->isPushing) << what;
    rw.Step(3);  // 0.1 s
    const float y = mover->transform().localPosition().y;
    if (r.want == Merge) {
      EXPECT_LT(y, 5) << "slides into the other's place " << what;
      EXPECT_FALSE(mover->bc->enabled());
      // Three more frames make 0.2 s since the contact. The lower block has then counted up by one
      // (6 to 7, shown as H), while the mover is hidden rather than left on top of it.
      rw.Step(3);
      EXPECT_FALSE(mover->gameObject().activeSelf()) << "hidden after 0.2 s " << what;
      EXPECT_EQ(into->colId, r.intoId + 1) << what;
      EXPECT_EQ(Letter(*into), std::string(1, static_cast<char>('A' + r.intoId + 1)));
      EXPECT_EQ(rw.manager().blocksMatched, 1);
      EXPECT_EQ(Count(rw.Sounds(), "MatchBlock"), 1);
      EXPECT_EQ(Haptics(rw), std::vector<std::string>{"medium"});
    } else {
      if (r.want == Bounce) {
        EXPECT_NEAR(y, 10, 1e-3) << "back in 0.1 s " << what;
      }
      if (r.want == Sleeper) {
        // After 0.1 s a normal bounce is already back at 10, while here the block is still below
        // 7. Five more frames bring it home.
        EXPECT_LT(y, 7) << "a sleeper sends it back slowly";
        rw.Step(5);
        EXPECT_NEAR(mover->transform().localPosition().y, 10, 1e-3);
      }
      // The extra wait would let a late merge show itself before the checks that nothing was
      // merged.
      rw.Step(20);
      EXPECT_TRUE(mover->gameObject().activeSelf()) << what;
      EXPECT_EQ(into->colId, r.intoId) << what;
      EXPECT_EQ(rw.manager().blocksMatched, 0);
      EXPECT_EQ(Count(rw.Sounds(), "MatchBlock"), 0);
    }
  }
}

TEST(StackTest, MatchHapticFollowsVibeConfigAndLogsTheCompleteSet) {
  struct Row {
    int config;
    std::vector<std::string> haptics;
  } rows[] = {{0, {"medium"}}, {1, {"selection"}}, {2, {}}};
  for (const Row& r : rows) {
    RunnerWorld rw(kFixture);
    rw.manager().vibeConfig = r.config;
    // The message comes when blocksCount equals blocksMatched + 1. The first match makes
    // blocksMatched 1 and 2 == 1 + 1 holds; the second makes it 2, and 2 == 3 does not, so the
    // line is logged once.
    rw.manager().blocksCount = 2;
    Top(rw.runner()).Match();
    EXPECT_EQ(Haptics(rw), r.haptics) << r.config;
    EXPECT_TRUE(rw.w.Logged("We are done here we have a complete set --- "));  // 2 == 1 + 1
    Top(rw.runner()).Match();
    EXPECT_EQ(rw.LogCount("We are done here we have a complete set --- "), 1);
  }
}

// ------------------------------------------------------------------ the carrier

TEST(StackTest, AddingDropsCopiesOntoTheStackAndEachMergesIntoTheTop) {
  RunnerWorld rw(kFixture);
  CarPlayer& cp = rw.runner();
  BoxCarrierCont& carrier = *cp.boxCarrier;
  // First the timing alone, with the top's merge trigger off.
  carrier.activeCell->gameObject().Find("Trig2048")->SetActive(false);
  const int before = carrier.gameObject().childCount();
  // The routine runs up to its first wait at once, so the first copy exists before any frame has
  // passed. It is appended after the old children, at index `before`, and shows 5, one more than
  // the top's 4.
  carrier.StartRoutine(carrier.IncreaseAlpha(2));
  EXPECT_TRUE(rw.w.Logged("Am is --- 2"));
  sd::GameObject* first = carrier.gameObject().GetChild(before);
  ASSERT_TRUE(first);
  EXPECT_FLOAT_EQ(first->transform().localPosition().y, 7);
  EXPECT_EQ(first->GetComponent<RoadCell>()->colId, 5);
  // Each copy starts dropping 0.07 s after it is made and lies on the stack
  // 0.3 s later; the next is made 0.2 s after the drop starts.
  auto cellAt = [&](int i) { return carrier.gameObject().GetChild(before + i)->GetComponent<RoadCell>(); };
  int frame = 0, pushing0 = -1, made1 = -1, pushing1 = -1;
  // The state is read before each step, so `frame` is the number of frames run so far. The second
  // copy is looked up only once made1 is set, as it does not exist before that.
  for (; frame < 30; ++frame) {
    if (pushing0 < 0 && cellAt(0)->isPushing) pushing0 = frame;
    if (made1 < 0 && carrier.gameObject().childCount() > before + 1) made1 = frame;
    if (made1 >= 0 && pushing1 < 0 && cellAt(1)->isPushing) pushing1 = frame;
    // At 30 frames a second 0.3 s is 9 frames. Four frames into the drop the copy must still be
    // above 3, so it falls over time and does not jump.
    if (pushing0 >= 0 && frame == pushing0 + 9) {
      EXPECT_NEAR(cellAt(0)->transform().localPosition().y, 0, 1e-3);
    }
    if (pushing0 >= 0 && frame == pushing0 + 4) {
      EXPECT_GT(cellAt(0)->transform().localPosition().y, 3);
    }
    rw.Step();
  }
  // 0.2 s is 6 frames. The 0.07 s wait is 2.1 frames and therefore ends on the third.
  EXPECT_EQ(made1 - pushing0, 6);
  EXPECT_EQ(pushing1 - made1, 3);
  // The second copy counts on from the first, although the top has stayed at 4 because nothing
  // merged.
  EXPECT_EQ(cellAt(1)->colId, 6);
  EXPECT_EQ(carrier.gameObject().childCount(), before + 2);
}

// With the top's merge trigger on, the copies merge: the top counts up by one each.
TEST(StackTest, AddedCopiesMergeIntoTheTop) {
  RunnerWorld rw2(kFixture);
  RoadCell& top = Top(rw2.runner());
  rw2.runner().boxCarrier->StartRoutine(rw2.runner().boxCarrier->IncreaseAlpha(2));
  // The second drop starts about 0.4 s in and takes 0.3 s, so 1.2 s leaves time for both merges: 4
  // to 5, then 5 to 6.
  rw2.w.Seconds(1.2);
  EXPECT_EQ(top.colId, 6);
  EXPECT_EQ(Letter(top), "G");
  EXPECT_EQ(rw2.manager().blocksMatched, 2);
  EXPECT_EQ(Count(rw2.Sounds(), "MatchBlock"), 2);
}

TEST(StackTest, LosingThrowsCopiesOff007SecondsApart) {
  RunnerWorld rw(kFixture);
  CarPlayer& cp = rw.runner();
  cp.boxCarrier->DecreaseAlpha(-3);
  EXPECT_TRUE(rw.w.Logged("Decreasing ....  amIs -3"));
  EXPECT_TRUE(rw.w.Logged("Am is --- -3"));
  // The top's collider is off as soon as the loss begins, before any frame has run.
  EXPECT_FALSE(Top(cp).bc->enabled());
  rw.Step(10);
  const std::vector<int64_t> frames = SoundFrames(rw, "LoseBlock");
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[1] - frames[0], 3);  // 0.07 s
  EXPECT_EQ(frames[2] - frames[1], 3);
  EXPECT_EQ(Top(cp).colId, 1);
  EXPECT_EQ(Letter(Top(cp)), "B");
  sd::GameObject* spent = rw.levelManager().spentCellsCont.get();
  ASSERT_EQ(spent->childCount(), 3);
  for (int i = 0; i < 3; ++i) {
    RoadCell* thrown = spent->GetChild(i)->GetComponent<RoadCell>();
    // Each thrown copy carries the id the top had before that step down: 4, 3 and 2. The top
    // itself ends on 4 - 3 = 1, the letter B.
    EXPECT_EQ(thrown->colId, 4 - i);
    EXPECT_FALSE(thrown->rb->isKinematic);
  }
}

// ------------------------------------------------------------------ climbs

TEST(StackTest, AClimbOfFourLaysFourBlocksAndStepsDownAfterTheTop) {
  RunnerWorld rw(kFixture);
  CarPlayer& cp = rw.runner();
  cp.StartPlayer();
  rw.Step(2);
  // blocksH is set before the next frame, in which physics first sees the volume, so the contact
  // reads 4.
  Owner<HeightChangeController>(rw, "Climb", "ClimbTrigger", 3)->blocksH = 4;
  rw.Step(2);
  ASSERT_TRUE(rw.w.Logged("Hit ClimbTrigger -----"));
  EXPECT_TRUE(rw.w.Logged("ClimbTrigger Hit "));
  EXPECT_FALSE(rw.manager().cameraStarted);
  EXPECT_TRUE(cp.charAnimator->IsInState("Idle"));
  // Lifted by 3.7 at the contact; the first rising tick ran in the same frame.
  EXPECT_NEAR(KeyY(cp), 3.7f + 0.35f, 1e-4);
  EXPECT_NEAR(cp.jumpLimit, 18.5f, 1e-4);
  EXPECT_EQ(cp.boxCarrier->gameObject().parent(), cp.climbPos.get());

  // Starts at 1 because the first tick is already in the height read above.
  int rising = 1;
  float last = KeyY(cp);
  while (cp.goingUp && rising < 100) {
    rw.Step();
    if (KeyY(cp) > last + 1e-4) ++rising;
    last = KeyY(cp);
  }
  // From 3.7 in ticks of 0.35, 42 ticks reach 18.4, still under the limit of 18.5; the 43rd gives
  // 18.75 and ends the rise.
  EXPECT_EQ(rising, 43);
  EXPECT_NEAR(KeyY(cp), 18.75f, 1e-3);
  // Four blocks, 0.16 s apart, showing E D C B; the top ends on A.
  const std::vector<int64_t> laid = SoundFrames(rw, "LoseBlock");
  ASSERT_EQ(laid.size(), 4u);
  // 0.16 s is 4.8 frames, so each block follows the last by 5.
  for (size_t i = 1; i < laid.size(); ++i) EXPECT_EQ(laid[i] - laid[i - 1], 5);
  EXPECT_EQ(Top(cp).colId, 0);
  EXPECT_EQ(Letter(Top(cp)), "A");
  sd::GameObject* spent = rw.levelManager().spentCellsCont.get();
  ASSERT_EQ(spent->childCount(), 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(Letter(*spent->GetChild(i)->GetComponent<RoadCell>()), std::string(1, "EDCB"[i]));

  // The top reached: RestartPlayer. The carrier goes back and the camera on
  // the next frame, the runner runs on, and 0.2 s later it steps down 4.7.
  rw.Step();
  EXPECT_EQ(cp.boxCarrier->gameObject().parent(), &cp.gameObject().Find("CarCont")->transform().gameObject());
  EXPECT_TRUE(rw.manager().cameraStarted);
  rw.Step();
  EXPECT_TRUE(cp.charAnimator->IsInState("JoggingBox"));
  rw.Step(5);
  EXPECT_NEAR(KeyY(cp), 18.75f, 1e-3);
  rw.Step();
  // Seven frames after the top the height is still 18.75; the eighth takes off 4.7 in one go,
  // which leaves 14.05.
  EXPECT_NEAR(KeyY(cp), 14.05f, 1e-3);
}

TEST(StackTest, AClimbOfNoBlocksStillLiftsAndStepsDown) {
  RunnerWorld rw(kFixture);
  CarPlayer& cp = rw.runner();
  cp.StartPlayer();
  cp.ClimbTriggerHit(0);
  EXPECT_NEAR(KeyY(cp), 3.7f, 1e-4);
  rw.Step(12);
  EXPECT_FALSE(cp.goingUp);
  // The lift of 3.7 and the step down of 4.7 do not cancel out: with no blocks climbed the runner
  // ends at -1.
  EXPECT_NEAR(KeyY(cp), -1.0f, 1e-3);
  EXPECT_EQ(Count(rw.Sounds(), "LoseBlock"), 0);
  EXPECT_EQ(Top(cp).colId, 4);
}

// A climb past "A" counts on below 0; the blocks keep the look they had and
// warn, and nothing indexes out of range.
TEST(StackTest, AClimbPastALeavesTheLettersAsTheyWere) {
  RunnerWorld rw(kFixture);
  CarPlayer& cp = rw.runner();
  // Starting from 1, three blocks take the id to 0, -1 and -2. Id 0 is the last that can be shown,
  // hence the A and Block0 below.
  Top(cp).Assign(1, 0, false, 0);
  cp.StartPlayer();
  cp.ClimbTriggerHit(3);
  rw.Step(20);
  EXPECT_EQ(Top(cp).colId, -2);
  EXPECT_EQ(Letter(Top(cp)), "A");  // the last letter it could show
  EXPECT_EQ(MatName(Top(cp)), "Block0");
  EXPECT_EQ(Count(rw.Sounds(), "LoseBlock"), 3);
  EXPECT_FALSE(rw.w.trace.Of("log", "level", "warning").empty());
}

// After an ending the end of a climb and a release reopen neither the camera
// nor the drag pad.
TEST(StackTest, NeitherAClimbsEndNorAReleaseReopensAnEndedLevel) {
  RunnerWorld rw(kFixture);
  CarPlayer& cp = rw.runner();
  cp.StartPlayer();
  cp.ClimbTriggerHit(1);
  cp.BarrierDeath();
  rw.w.Seconds(0.6);  // the finish delay has ended the level
  ASSERT_EQ(rw.Endings(), std::vector<bool>{true});
  // Both flags are cleared by hand after the ending, so anything that opens them again shows up at
  // once. onBlock is set so that the release has something to let go of, and the ten frames cover
  // what RestartPlayer does later.
  rw.manager().cameraStarted = false;
  rw.manager().allowShot = false;
  cp.RestartPlayer();
  cp.onBlock = true;
  cp.ReleaseBarrier();
  rw.Step(10);
  EXPECT_FALSE(rw.manager().cameraStarted);
  EXPECT_FALSE(rw.manager().allowShot);
  EXPECT_FALSE(cp.onBlock);
  EXPECT_EQ(cp.boxCarrier->gameObject().parent(), cp.gameObject().Find("CarCont")) << "the carrier still goes back";
}

// A second runner's climb leaves the player's camera as it is.
TEST(StackTest, ASecondRunnersClimbLeavesThePlayersCamera) {
  RunnerWorld rw(kFixture);
  CarPlayer& other = rw.second();
  rw.manager().cameraStarted = true;
  other.ClimbTriggerHit(2);
  EXPECT_TRUE(rw.manager().cameraStarted);
  EXPECT_NEAR(KeyY(other), 3.7f, 1e-4);
  other.RestartPlayer();
  // Cleared only after RestartPlayer, so the frames that follow show whether the delayed end of
  // the climb starts the camera.
  rw.manager().cameraStarted = false;
  rw.Step(10);
  EXPECT_FALSE(rw.manager().cameraStarted);
}

// ------------------------------------------------------------------ gates and the egg

TEST(StackTest, GatesShowTheirValue) {
  RunnerWorld rw(kFixture);
  struct Row {
    int am;
    const char* text;
    const char* mat;
  } rows[] = {{3, "x3", "Plus"}, {-3, "/3", "Minus"}, {0, "0", "Even"}, {INT_MIN, "/2147483648", "Minus"}};
  sd::GameObject* proto = sd::AssetDatabase::Current().LoadTemplate("gate.json");
  for (const Row& r : rows) {
    // The value goes into the template before the copy is made, since text and material are
    // checked without running a frame.
    proto->GetComponent<GateController>()->gateAm = r.am;
    GateController* g = sd::Instantiate(*proto)->GetComponent<GateController>();
    EXPECT_EQ(g->gateText->text, r.text);
    EXPECT_EQ(g->mr->sharedMaterial()->name, r.mat);
  }
}

TEST(StackTest, EachGateShrinksTheEggAndAnEggAt20OrLessFails) {
  struct Row {
    float scale;
    // The size at the contact decides: 20.5 shrinks to 15.5 and the run goes on, while exactly 20
    // fails and still shrinks to 15.
    bool fails;
  } rows[] = {{30, false}, {20.5f, false}, {20, true}, {8, true}};
  for (const Row& r : rows) {
    RunnerWorld rw(kFixture);
    CarPlayer& cp = rw.runner();
    cp.StartPlayer();
    sd::GameObject& egg = cp.eggCont->gameObject();
    egg.transform().SetLocalScale({r.scale, r.scale, r.scale});
    sd::GameObject* gate = Prop(rw, "gate.json", 3);
    gate->GetComponent<GateController>()->gateAm = -3;  // the value changes nothing
    rw.Step(2);
    EXPECT_TRUE(rw.w.Logged("Hit MultiGate -----"));
    EXPECT_TRUE(rw.w.Logged("Reduce "));
    EXPECT_FALSE(gate->activeSelf());
    // The shrinking takes time, and this wait lets it finish before the scale is read.
    rw.w.Seconds(2.1);
    const float want = std::max(0.0f, r.scale - 5);
    EXPECT_NEAR(egg.transform().localScale().x, want, 1e-3) << r.scale;
    EXPECT_NEAR(egg.transform().localScale().z, want, 1e-3);
    EXPECT_EQ(rw.Endings(), r.fails ? std::vector<bool>{true} : std::vector<bool>{}) << r.scale;
    bool logged = false;
    // rfind with start 0 tests whether the line begins with the text; the rest of the line is left
    // open.
    for (const std::string& l : rw.w.Logs()) logged |= l.rfind("Finishing up here ", 0) == 0;
    EXPECT_EQ(logged, r.fails);
  }
}

// ------------------------------------------------------------------ caps

TEST(StackTest, CapsOfTheRunnersColourAreCollected) {
  for (int colour : {0, 2}) {
    RunnerWorld rw(kFixture);
    CapsController* cap = Owner<CapsController>(rw, "Caps", "");
    cap->colorNum = colour;
    rw.Step(2);
    // The runner's own colour decides, so at most one of the two passes collects the cap; the
    // other must leave it active and silent.
    const bool same = colour == rw.runner().colorNum;
    EXPECT_EQ(cap->gameObject().activeSelf(), !same) << colour;
    EXPECT_EQ(Count(rw.Sounds(), "PencilPickup"), same ? 1 : 0) << colour;
  }
}

// ------------------------------------------------------------------ barriers

TEST(StackTest, BarriersDropClearOrKillAndNothingActsAfterADeath) {
  struct Row {
    const char* name;
    bool afterDeath;
    // The state expected after the contact. A drop leaves its volume on, the others switch theirs
    // off even after a death. 0.5 and 10 stand for speeds left untouched; only a BarrierClearEnd
    // met alive changes them, to 0.2 and 2.
    bool goingDown, cleared, death, volumeOn;
    float downSpeed, angleMul;
  } rows[] = {
      {"BarrierDrop", false, true, false, false, true, 0.5f, 10},
      {"BarrierClear", false, false, true, false, false, 0.5f, 10},
      {"BarrierClearEnd", false, true, true, false, false, 0.2f, 2},
      {"Barrier", false, false, false, true, false, 0.5f, 10},
      {"BarrierDrop", true, false, false, true, true, 0.5f, 10},
      {"BarrierClear", true, false, false, true, false, 0.5f, 10},
      {"BarrierClearEnd", true, false, false, true, false, 0.5f, 10},
  };
  for (const Row& r : rows) {
    RunnerWorld rw(kFixture);
    CarPlayer& cp = rw.runner();
    cp.StartPlayer();
    rw.Step();
    // The death comes before the barrier exists, so the contact that follows must neither lower
    // nor clear the runner.
    if (r.afterDeath) cp.BarrierDeath();
    BarrierPenisCont* b = Owner<BarrierPenisCont>(rw, r.name, "", 3);
    sd::GameObject* top = rw.w.scene().CreateObject("Top", &b->gameObject());
    top->transform().SetPosition({0, 3, 0});
    b->barrierTop = top;
    rw.Step(2);
    const std::string what = std::string(r.name) + (r.afterDeath ? " after a death" : "");
    sd::GameObject* volume = b->gameObject().GetChild(0);
    EXPECT_EQ(volume->GetComponent<sd::BoxCollider>()->enabled(), r.volumeOn) << what;
    EXPECT_EQ(cp.goingDown, r.goingDown) << what;
    EXPECT_EQ(cp.hasCleared, r.cleared) << what;
    EXPECT_EQ(cp.barrierDeath, r.death) << what;
    EXPECT_FLOAT_EQ(cp.moveXSpeedDown, r.downSpeed) << what;
    EXPECT_FLOAT_EQ(cp.angleMultiplierX, r.angleMul) << what;
    if (std::string(r.name) == "BarrierClearEnd" && !r.afterDeath) {
      EXPECT_NEAR(top->transform().position().y, cp.transform().position().y, 1e-3) << "the top moves to the runner";
    }
    if (std::string(r.name) == "BarrierClear" || std::string(r.name) == "BarrierClearEnd") {
      EXPECT_TRUE(rw.w.Logged(std::string("BarrierClear barrierDeath ") + (r.afterDeath ? "True" : "False"))) << what;
    }
    rw.w.Seconds(0.6);
    // One ending is expected even where a barrier is met after the death, so the contact must not
    // report another.
    EXPECT_EQ(rw.Endings(), r.death ? std::vector<bool>{true} : std::vector<bool>{}) << what;
  }
}

// The follow speeds the barrier operations set (the speed rule of the frame
// takes over after them).
TEST(StackTest, BarrierOperationsSetTheFollowSpeed) {
  RunnerWorld rw(kFixture);
  CarPlayer& cp = rw.runner();
  cp.StartPlayer();
  // 12 is none of the speeds set below, so the first check cannot pass by chance. No frame is run
  // in this test, so each value is read as the operation left it.
  cp.sp->followSpeed = 12;
  cp.BarrierClear(0);
  EXPECT_FLOAT_EQ(cp.sp->followSpeed, 70);
  cp.BarrierClearEnd(0);
  EXPECT_FLOAT_EQ(cp.sp->followSpeed, 40);
  cp.Straighten();
  EXPECT_FLOAT_EQ(cp.sp->followSpeed, 3);
  cp.BarrierDeath();
  EXPECT_FLOAT_EQ(cp.sp->followSpeed, 0);
  cp.Straighten();  // nothing after a death
  EXPECT_FLOAT_EQ(cp.sp->followSpeed, 0);
}

TEST(StackTest, ADropLowersTheRunnerTo20) {
  RunnerWorld rw(kFixture);
  CarPlayer& cp = rw.runner();
  cp.StartPlayer();
  cp.BarrierDrop(0);
  EXPECT_FLOAT_EQ(cp.charAnimator->GetFloat("RunSpeed"), 1);
  // Ten frames are enough to be on the way down in the next test; these 45 let the drop reach its
  // end and clear goingDown by itself.
  rw.Step(45);
  EXPECT_FALSE(cp.goingDown);
  EXPECT_LE(KeyY(cp), -20);
}

TEST(StackTest, AFallDuringADropFalls) {
  RunnerWorld rw2(kFixture);
  CarPlayer& cp2 = rw2.runner();
  cp2.StartPlayer();
  cp2.BarrierDrop(0);
  rw2.Step(10);
  cp2.FallOffEdgeDeath();
  EXPECT_FALSE(cp2.goingDown);
  // The fall takes over from the drop, so the height passes -20, where a drop alone would have
  // ended, and goes on below -30.
  rw2.Step(40);
  EXPECT_LT(KeyY(cp2), -30) << "the drop does not hold it at -20";
}

// "Barrier" tagged "ClimbTrigger": tags are tested before names.
TEST(StackTest, ABarrierTaggedClimbTriggerClimbs) {
  RunnerWorld rw(kFixture);
  CarPlayer& cp = rw.runner();
  cp.StartPlayer();
  // Both handlers could claim this volume: its name means a death, its tag a climb. The checks ask
  // for the climb and for no trace of the death.
  Owner<HeightChangeController>(rw, "Barrier", "ClimbTrigger", 3)->blocksH = 1;
  rw.Step(2);
  EXPECT_TRUE(cp.goingUp);
  EXPECT_FALSE(cp.barrierDeath);
  EXPECT_FALSE(rw.w.Logged("BarrierDeath hasCleared False"));
}

// ------------------------------------------------------------------ push blocks

TEST(StackTest, PushBlocksStopOrCarryTheRunnerAndCloseInputUntilARelease) {
  for (bool allInactive : {false, true}) {
    RunnerWorld rw(kFixture);
    CarPlayer& cp = rw.runner();
    cp.StartPlayer();
    sd::GameObject* proto = sd::AssetDatabase::Current().LoadTemplate("pushblock.json");
    // Changes the loaded template, so the copy Prop makes has the figure on or off from the start.
    // It is set in both passes, so neither depends on the other. P1 is not counted in either,
    // which gives 1 or 0.
    proto->Find("P0")->SetActive(!allInactive);
    sd::GameObject* block = Prop(rw, "pushblock.json", 3);
    PushEnController& pec = *block->GetComponent<PushEnController>();
    EXPECT_EQ(pec.enSize, allInactive ? 0 : 1);
    rw.Step(2);
    NormalTrigger& nt = *cp.gameObject().Find("NormalTrigger")->GetComponent<NormalTrigger>();
    EXPECT_TRUE(cp.engaged && cp.onBlock);
    EXPECT_FALSE(rw.manager().allowShot);
    EXPECT_TRUE(rw.w.Logged(std::string("pec.enSize ") + (allInactive ? "0" : "1")));
    EXPECT_TRUE(cp.charAnimator->IsInState("Push"));
    EXPECT_EQ(block->parent(), &cp.gameObject());
    EXPECT_EQ(nt.barriersHit, 0) << "a volume switched off in its own entry is counted out at once";
    EXPECT_EQ(block->Find("P0")->GetComponent<sd::Animator>()->IsInState("Push"), !allInactive);
    EXPECT_FALSE(block->Find("P1")->GetComponent<sd::Animator>()->IsInState("Push"));
    // Steering is ignored while pushing.
    const float x = cp.offSetXCounter;
    // The drag must leave the sideways counter exactly as it was while onBlock is set.
    cp.DragPlayerNew(3, 0);
    EXPECT_FLOAT_EQ(cp.offSetXCounter, x);

    // The release volume is 4 deep and centred 3 ahead, so it begins 1 in front of the runner.
    // Meeting it switches it off, opens input again and asks for new drag origins through
    // resetOrigs.
    sd::GameObject* release = rw.Volume("ReleaseTrigger", "", 3);
    rw.Step(2);
    EXPECT_FALSE(release->GetComponent<sd::BoxCollider>()->enabled());
    EXPECT_FALSE(cp.onBlock);
    EXPECT_TRUE(rw.manager().allowShot);
    EXPECT_TRUE(rw.manager().resetOrigs);
    EXPECT_EQ(block->parent(), &cp.gameObject()) << "the block stays with the runner";
  }
}

// The speed the contact sets lasts until the speed rule of the same frame.
TEST(StackTest, APushBlockWithoutFiguresIsPushedAtSpeed4) {
  for (int figures : {0, 1, 2}) {
    RunnerWorld rw(kFixture);
    CarPlayer& cp = rw.runner();
    cp.StartPlayer();
    sd::GameObject* block = rw.w.scene().CreateObject("Block");
    PushEnController* pec = block->AddComponent<PushEnController>();
    pec->enSize = figures;
    // Called directly and checked without a frame, since the speed rule would replace the value.
    // With one figure or more the runner stops at 0 but keeps following, so a later speed can move
    // it on.
    cp.HitBarrier(block, pec);
    EXPECT_FLOAT_EQ(cp.sp->followSpeed, figures == 0 ? 4 : 0) << figures;
    EXPECT_TRUE(cp.sp->follow);
  }
}

TEST(StackTest, ASecondRunnerPushesWithoutTouchingInputAndIgnoresTheRelease) {
  RunnerWorld rw(kFixture);
  CarPlayer& other = rw.second();
  // Opened first, so that the second runner closing input would show. Its release is refused too:
  // the volume stays on and onBlock stays set.
  rw.manager().allowShot = true;
  sd::GameObject* block = Prop(rw, "pushblock.json", 0);
  block->transform().SetPosition(other.transform().position() + sd::Vec3{0, 0, 0.5f});
  rw.Step(2);
  EXPECT_TRUE(other.engaged && other.onBlock);
  EXPECT_TRUE(rw.manager().allowShot);
  sd::GameObject* release = rw.w.scene().CreateObject("ReleaseTrigger");
  release->transform().SetPosition(other.transform().position() + sd::Vec3{0, 1, 0});
  auto* box = release->AddComponent<sd::BoxCollider>();
  box->SetTrigger(true);
  box->SetSize({4, 4, 4});
  rw.Step(2);
  EXPECT_TRUE(box->enabled());
  EXPECT_TRUE(other.onBlock);
}

TEST(StackTest, ARunnerMeetingAnEngagedRunnersBackPushesFromBehind) {
  RunnerWorld rw(kFixture);
  CarPlayer& cp = rw.runner();
  CarPlayer& other = rw.second();
  // Puts the other runner into the state of one already pushing, which is what lets its back be
  // pushed.
  other.engaged = true;
  other.currentBlock = &other.gameObject();
  // The other runner's main volume, renamed as a runner that may be pushed.
  sd::GameObject* back = other.gameObject().Find("CarTrigger");
  back->SetName("BackTrigger");
  // Taken off its runner with its world position kept, then moved to just in front of the player's
  // runner, so the contact happens without moving the other runner.
  back->SetParent(nullptr, true);
  back->transform().SetPosition(cp.transform().position() + sd::Vec3{0, 0, 0.5f});
  rw.manager().allowShot = true;
  rw.Step();
  EXPECT_TRUE(cp.onBack && cp.engaged);
  EXPECT_FALSE(rw.manager().allowShot);
  EXPECT_EQ(cp.currentBlock.get(), &other.gameObject());
  EXPECT_FALSE(back->GetComponent<sd::BoxCollider>()->enabled());
  EXPECT_TRUE(cp.charAnimator->IsInState("Push"));
}

TEST(StackTest, SetupClearsTheBlockCounts) {
  RunnerWorld rw(kFixture);
  // Values other than 0, so the checks fail if the setup leaves either count alone.
  rw.manager().blocksCount = 5;
  rw.manager().blocksMatched = 3;
  rw.levelManager().StartRoutine(rw.levelManager().SetupLevel(0));
  rw.Step(2);
  EXPECT_EQ(rw.manager().blocksCount, 0);
  EXPECT_EQ(rw.manager().blocksMatched, 0);
}

}  // namespace
}  // namespace game::test
