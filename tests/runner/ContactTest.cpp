// Contact dispatch: what the runner's trigger volumes do with the tags and
// names of the level objects they meet, in which order, and how often.

#include <gtest/gtest.h>

#include <algorithm>

#include "level_objects/BrickController.h"
#include "level_objects/PotController.h"
#include "platform/path/PathFollower.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "runner/RunnerTriggers.h"
#include "runner/RunnerWorld.h"

namespace game::test {
namespace {

// Matches whole strings, so a test can tell a sound played once from one played twice or not at
// all.
int Count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<int>(std::count(v.begin(), v.end(), s));
}

// Both lookups are dereferenced unchecked, so the runner must have a CarTrigger object under it
// that carries the component.
CarTrigger& MainTrigger(CarPlayer& cp) { return *cp.gameObject().Find("CarTrigger")->GetComponent<CarTrigger>(); }

// One volume meets the runner's main volume; the first matching test wins.
TEST(ContactTest, MainVolumeTestsTagsAndNamesInOrder) {
  // A row names a single outcome, and the checks below run for all outcomes. A row thus also shows
  // that the effects of the other outcomes stayed away.
  enum Outcome { Letter, Nothing, Disabled, Fail, Floor, Bonus, Finish };
  struct Row {
    const char* tag;
    const char* name;
    bool hitBonus, hasFinished;
    Outcome want;
  } rows[] = {
      {"LetterTrigger", "FallTrigger", false, false, Letter},  // tags before names
      {"Patch", "FallTrigger", false, false, Nothing},
      {"Untagged", "EnPieceOld", false, false, Disabled},
      {"Untagged", "FallTrigger", false, false, Fail},
      {"FloorRunningTrigger", "FallTrigger", false, false, Fail},  // names before the floor tag
      {"FloorRunningTrigger", "Floor", false, false, Floor},
      {"BonusSign", "FinishTrigger", false, false, Bonus},
      {"BonusSign", "FinishTrigger", true, false, Finish},  // a bonus already hit falls through
      {"Untagged", "FinishTrigger", false, false, Finish},
      {"Untagged", "FinishTrigger", false, true, Nothing},
      {"DiverTrigger", "Diver", false, false, Nothing},
  };
  // A new world per row keeps flags, floor counts and sounds of one row out of the next.
  for (const Row& r : rows) {
    const std::string what = std::string(r.tag) + " / " + r.name;
    RunnerWorld rw;
    CarPlayer& cp = rw.runner();
    cp.hitBonus = r.hitBonus;
    cp.hasFinished = r.hasFinished;
    sd::GameObject* v = rw.Volume(r.name, r.tag);
    rw.Step(2);
    const bool enabled = v->GetComponent<sd::BoxCollider>()->enabled();
    EXPECT_EQ(rw.w.Logged("Hit LetterTrigger -----"), r.want == Letter) << what;
    // Disabled and Fail both switch the volume's collider off; the ending checked next is what
    // tells them apart.
    EXPECT_EQ(enabled, r.want != Disabled && r.want != Fail) << what;
    // An ending is recorded as its fail flag: {true} is one failed level, {false} would be one
    // win, and an empty list means the run goes on.
    EXPECT_EQ(rw.Endings(), r.want == Fail ? std::vector<bool>{true} : std::vector<bool>{}) << what;
    // The count rests at 1 because the runner already stands on the fixture's floor; a second
    // floor makes it 2. The FallTrigger row with the floor tag must stay at 1.
    EXPECT_EQ(MainTrigger(cp).floorsHit, r.want == Floor ? 2 : 1) << what;
    EXPECT_EQ(cp.hitBonus, r.want == Bonus || r.hitBonus) << what;
    EXPECT_EQ(cp.hasFinished, r.want == Finish || r.hasFinished) << what;
    // In the row that starts with hasFinished set, this stays false, which shows that a finish
    // volume met later does not cross again.
    EXPECT_EQ(cp.crossedBonus, r.want == Finish) << what;
    EXPECT_EQ(Count(rw.Sounds(), "FinishLine"), r.want == Finish ? 1 : 0) << what;
  }
}

TEST(ContactTest, OnlyThePlayersRunnerCrossesTheFinishWithASound) {
  RunnerWorld rw;
  CarPlayer& other = rw.second();
  // The third argument is a distance ahead of the player's runner, which starts at z 0, so the
  // other runner's z puts the volume at that runner.
  rw.Volume("FinishTrigger", "", other.transform().position().z);
  rw.Step(2);
  EXPECT_TRUE(other.hasFinished);
  EXPECT_FALSE(other.crossedBonus);
  EXPECT_FALSE(rw.w.Logged("CrossedFinish "));
  EXPECT_EQ(Count(rw.Sounds(), "FinishLine"), 0);
  // Shows that the volume was met by the second runner alone, so the missing sound and log above
  // belong to its crossing.
  EXPECT_FALSE(rw.runner().hasFinished);
}

TEST(ContactTest, LeavingTheLastOfOverlappingFloorsDropsTheRunner) {
  RunnerWorld rw;
  CarPlayer& cp = rw.runner();
  // Near the end of the fixture's floor (z 900), with a second floor to z 926.
  cp.sp->Restart(0.88f);
  // The step lets the runner take its place at z 880 before the next volume is placed relative to
  // it.
  rw.Step();
  // Its centre is at 880 + 22 = 902 and it is 48 long, so it spans z 878 to 926. It overlaps the
  // runner at once and outlasts the first floor by 26.
  rw.Volume("Bridge", "FloorRunningTrigger", 22, {40, 60, 48});
  rw.Step();
  ASSERT_EQ(MainTrigger(cp).floorsHit, 2);
  cp.StartPlayer();
  // At a follow speed of 70, half a second takes the runner from z 880 to about 915, and the 0.3 s
  // further down to about 936.
  rw.w.Seconds(0.5);  // past z 900: one floor left
  EXPECT_EQ(MainTrigger(cp).floorsHit, 1);
  EXPECT_TRUE(rw.w.Logged("FloorRunningTrigger EXITTT ----- floorsHit 1"));
  // Leaving a floor is not enough to fall: the count has to reach 0.
  EXPECT_FALSE(cp.hasFallen);
  rw.w.Seconds(0.3);  // past z 926
  EXPECT_TRUE(rw.w.Logged("FloorRunningTrigger EXITTT ----- floorsHit 0"));
  EXPECT_TRUE(cp.hasFallen);
  EXPECT_EQ(rw.LogCount("CarPlayer - FallOffEdgeDeath"), 1);
}

TEST(ContactTest, CarContainerFinishFailPadWindowAndSideFall) {
  {  // the finish lean happens once; a fail pad after it is passed over
    RunnerWorld rw;
    CarPlayer& cp = rw.runner();
    CarContPlayer& body = *cp.carCont->Find("Body")->GetComponent<CarContPlayer>();
    rw.Volume("FinishTrigger", "");
    rw.Step(2);
    // These two meet a body that has already finished, so neither may add honks or an ending.
    rw.Volume("FinishTrigger", "");
    rw.Volume("FailPad", "");
    rw.w.Seconds(1);
    EXPECT_TRUE(body.hasFinished);
    EXPECT_EQ(Count(rw.Sounds(), "Honk"), 2);  // the level director's two honks, once
    EXPECT_EQ(rw.Endings(), std::vector<bool>{});
  }
  {  // a fail pad before the finish fails the level, once
    RunnerWorld rw;
    rw.Volume("FailPad", "");
    rw.Step(2);
    // A second pad after the failure must leave the list of endings at one entry.
    rw.Volume("FailPad", "");
    rw.Step(2);
    EXPECT_EQ(rw.Endings(), std::vector<bool>{true});
  }
  {  // windows break only after the finish, each one met
    RunnerWorld rw;
    // Builds a window where the runner is at the time of the call, so it can be used again after
    // the runner has moved. The trigger starts as a loose volume and is then hung under the pot
    // that carries the PotController.
    auto window = [&rw]() {
      sd::GameObject* pot = rw.w.scene().CreateObject("Window");
      pot->transform().SetPosition(rw.runner().transform().position());
      sd::GameObject* pane = rw.w.scene().CreateObject("Pane", pot);
      pane->AddComponent<sd::MeshRenderer>();
      sd::GameObject* shards = rw.w.scene().CreateObject("Shards", pot);
      // With this off, the particles can be playing later only because the window broke.
      shards->AddComponent<sd::ParticleSystem>()->playOnAwake = false;
      auto* pc = pot->AddComponent<PotController>();
      pc->paneObj = pane;
      pc->particleSystem = shards->GetComponent<sd::ParticleSystem>();
      sd::GameObject* trigger = rw.Volume("WindowTrigger", "");
      trigger->SetParent(pot, true);
      return pc;
    };
    PotController* early = window();
    rw.Step(2);
    EXPECT_TRUE(early->paneObj->activeSelf());
    EXPECT_EQ(rw.Endings(), std::vector<bool>{});

    rw.Volume("FinishTrigger", "");
    rw.Step(2);
    // Two windows at the same spot show that breaking has no once-only guard, unlike the finish
    // and the fail pad above.
    PotController* first = window();
    PotController* second = window();
    rw.Step(2);
    EXPECT_FALSE(first->paneObj->activeSelf());
    EXPECT_FALSE(second->paneObj->activeSelf());
    EXPECT_TRUE(first->particleSystem->isPlaying());
    EXPECT_GE(Count(rw.Sounds(), "Glass"), 1);
    // One win for each window met after the finish; the early window adds none.
    EXPECT_EQ(rw.Endings(), (std::vector<bool>{false, false}));
  }
}

TEST(ContactTest, SideFallRollsAndSinksTheBodyWithoutEndingTheLevel) {
  struct Row {
    const char* tag;
    // The roll as read back from the Euler angles, which run from 0 to 360: a roll to -179 reads
    // as 181.
    float z;
  } rows[] = {{"DeathRight", 179}, {"DeathLeft", 181}};
  for (const Row& r : rows) {
    RunnerWorld rw;
    CarPlayer& cp = rw.runner();
    sd::GameObject* body = cp.carCont->Find("Body");
    rw.Volume("Edge", r.tag);
    rw.Step(2);
    EXPECT_FALSE(rw.manager().cameraStarted) << r.tag;
    // A second edge volume while the body is already falling; the log count of 1 below shows that
    // it starts no second roll.
    rw.Volume("Edge", r.tag);
    rw.w.Seconds(0.3);
    // The log prints the signed target, so the left side appears as -179.00 here although the
    // angle is read as 181 further down.
    const std::string line =
        std::string("roteTodeathSide  ---   ") + r.tag + "  (0.00, 0.00, " + (r.z == 179 ? "179.00" : "-179.00") + ")";
    EXPECT_EQ(rw.LogCount(line), 1) << r.tag;
    rw.w.Seconds(4.1);
    EXPECT_NEAR(body->transform().localEulerAngles().z, r.z, 0.01) << r.tag;
    EXPECT_NEAR(body->transform().localPosition().y, -500, 0.01) << r.tag;
    EXPECT_EQ(rw.Endings(), std::vector<bool>{}) << r.tag;
  }
}

TEST(ContactTest, BridgesAreLogged) {
  RunnerWorld rw;
  rw.Volume("BridgeTrigger", "");
  rw.Step(2);
  EXPECT_EQ(rw.LogCount("Hit BridgeTrigger -----"), 1);
}

// Volume makes a trigger box, which is turned solid here. The body starts kinematic so that the
// brick stays put until it is knocked loose, and a cleared isKinematic is the sign of that.
sd::GameObject* Brick(RunnerWorld& rw, float ahead) {
  sd::GameObject* b = rw.Volume("Brick", "Brick", ahead, {2, 2, 1});
  b->GetComponent<sd::BoxCollider>()->SetTrigger(false);
  auto* rb = b->AddComponent<sd::Rigidbody>();
  rb->isKinematic = true;
  b->AddComponent<BrickController>()->rb = rb;
  return b;
}

TEST(ContactTest, BrickWallKnocksBricksLooseAndStopsTheRunnerOnce) {
  // After the bonus is crossed, the wall gives a win. Before that, it fails a runner without
  // people, while one with six people goes through without an ending.
  struct Row {
    bool crossed;
    int people;
    std::vector<bool> want;
  } rows[] = {{true, 0, {false}}, {false, 0, {true}}, {false, 6, {}}};
  for (const Row& r : rows) {
    RunnerWorld rw;
    CarPlayer& cp = rw.runner();
    cp.crossedBonus = r.crossed;
    // Fills the list with default entries; the number of people is what this case varies.
    rw.manager().allPpl.resize(static_cast<size_t>(r.people));
    sd::GameObject* first = Brick(rw, 1);
    sd::GameObject* second = Brick(rw, 1);
    // The bricks are 2 wide and 0.8 apart, so they overlap and are met together. Two bricks must
    // still give at most one ending.
    second->transform().SetPosition(second->transform().position() + sd::Vec3(0.8f, 0, 0));
    rw.Step(2);
    EXPECT_FALSE(first->GetComponent<sd::Rigidbody>()->isKinematic);
    EXPECT_FALSE(second->GetComponent<sd::Rigidbody>()->isKinematic);
    EXPECT_EQ(rw.Endings(), r.want) << "crossed " << r.crossed << ", people " << r.people;
    if (!r.want.empty()) {
      EXPECT_TRUE(cp.hasEnded);
      EXPECT_FLOAT_EQ(cp.carCont->transform().localPosition().y, -15);
      EXPECT_FALSE(cp.sp->follow);
    }
  }
}

TEST(ContactTest, BrickHitterStopsAtMostOnceASecond) {
  RunnerWorld rw;
  CarPlayer& cp = rw.runner();
  // Takes the runner's own BrickBigger out of play, so that the hitter built here accounts for the
  // endings counted below.
  cp.gameObject().Find("BrickBigger")->SetActive(false);
  sd::GameObject* hitterObj = rw.w.scene().CreateObject("BrickHitter", &cp.gameObject());
  auto* box = hitterObj->AddComponent<sd::BoxCollider>();
  box->SetTrigger(true);
  auto* hitter = hitterObj->AddComponent<BrickHitter>();
  hitter->carPlayer = &cp;
  Brick(rw, 0);
  rw.Step(2);
  // At 30 frames a second this comes about 0.07 s after the first brick, well inside the second in
  // which allowBrick is false.
  Brick(rw, 0.2f);
  rw.Step(2);
  EXPECT_EQ(rw.Endings().size(), 1u);
  EXPECT_FALSE(hitter->allowBrick);
  rw.w.Seconds(1);
  EXPECT_TRUE(hitter->allowBrick);
  Brick(rw, 0.4f);
  rw.Step(2);
  EXPECT_EQ(rw.Endings().size(), 2u);  // the runner itself does not guard its endings
}

}  // namespace
}  // namespace game::test
