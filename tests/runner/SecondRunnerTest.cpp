// The second runner (KeyArea child 3, isMain false) of the stack fixture:
// started, moved and ended only by its template's bindings; what it leaves
// alone at the finish line; the standings label a template moves.

#include <gtest/gtest.h>

#include "core/LeaderControler.h"
#include "platform/path/PathFollower.h"
#include "platform/scene/Scene.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "runner/RunnerWorld.h"

namespace game::test {
namespace {

const char* kFixture = "runner/fixtures/stack";

TEST(SecondRunner, StartOtherFollowsAt4WithNoSpeedRuleAndWritesNoSharedProgress) {
  RunnerWorld rw(kFixture);
  CarPlayer& other = rw.second();
  ASSERT_FALSE(other.isMain);
  EXPECT_FALSE(other.sp->follow);
  const float z0 = other.transform().position().z;
  // A marker value: if the second runner wrote the shared progress while moving or in
  // UpdatePercent, it would no longer read 0.25.
  rw.manager().currentPercent = 0.25f;
  other.StartOther();
  EXPECT_TRUE(other.sp->follow);
  EXPECT_FLOAT_EQ(other.sp->followSpeed, 4);
  EXPECT_FALSE(other.hasStarted);
  // A climb's tilt would move a player's speed; nothing runs the rule for it.
  other.transform().SetEulerAngles({-12, 0, 0});
  rw.w.Seconds(2);
  EXPECT_FLOAT_EQ(other.sp->followSpeed, 4);
  // Speed 4 for 2 s gives 8 units; the 0.2 allows for a frame or so of difference.
  EXPECT_NEAR(other.transform().position().z - z0, 8, 0.2);
  EXPECT_FLOAT_EQ(rw.manager().currentPercent, 0.25f);
  EXPECT_FLOAT_EQ(other.currentPercent, 0);

  other.UpdatePercent(0.6f);
  other.SetWinningPos(1);
  EXPECT_FLOAT_EQ(other.currentPercent, 0.6f);
  EXPECT_EQ(other.winningPos, 1);
  EXPECT_FLOAT_EQ(rw.manager().currentPercent, 0.25f);

  other.OtherFinished();
  EXPECT_FALSE(other.sp->follow);
  const float z1 = other.transform().position().z;
  rw.w.Seconds(0.5);
  EXPECT_FLOAT_EQ(other.transform().position().z, z1);
  EXPECT_TRUE(rw.Endings("SecondRunner").empty()) << "the level goes on";
  EXPECT_FALSE(rw.levelManager().levelEnded());
}

TEST(SecondRunner, AtTheFinishLineItOnlyMarksItself) {
  RunnerWorld rw(kFixture);
  CarPlayer& other = rw.second();
  // Input is opened first, so that a second runner closing it at the line would show.
  rw.manager().allowShot = true;
  sd::GameObject* line = rw.w.scene().CreateObject("FinishTrigger");
  line->transform().SetPosition(other.transform().position() + sd::Vec3{0, 1, 0});
  auto* box = line->AddComponent<sd::BoxCollider>();
  box->SetTrigger(true);
  // The line is centred on the second runner and 20 wide. The player's runner must stay unmarked
  // as well, so the crossing has to count for the runner that made it.
  box->SetSize({20, 4, 2});
  rw.Step(2);
  EXPECT_TRUE(other.hasFinished);
  EXPECT_FALSE(other.crossedBonus);
  EXPECT_FALSE(rw.runner().hasFinished);
  EXPECT_TRUE(rw.manager().allowShot);
  EXPECT_EQ(rw.LogCount("CrossedFinish "), 0);
  for (const std::string& s : rw.Sounds()) EXPECT_NE(s, "FinishLine");
  EXPECT_FALSE(rw.levelManager().levelEnded());
}

TEST(SecondRunner, AStandingsLabelMovesAndShowsThePlaceItIsGiven) {
  RunnerWorld rw(kFixture);
  sd::GameObject* o = rw.w.scene().CreateObject("Spot");
  o->AddComponent<sd::RectTransform>();
  auto* text = o->AddComponent<sd::Text>();
  text->text = "1ST";
  auto* spot = o->AddComponent<Spots>();
  spot->leadId = text;
  // Awake is called by hand once leadId is set. The "1ST" the label holds at this point is what
  // SetOrig brings back at the end, in place of the last "3rd".
  spot->Awake();
  const struct {
    int id;
    const char* shown;
  } cases[] = {{0, "1st"}, {1, "2nd"}, {2, "3rd"}, {3, "3rd"}, {-1, "3rd"}};
  // Only 0 and 1 have a text of their own; every other id tried, -1 included, falls to "3rd". The
  // x of 10 times the id makes each move a different one.
  for (const auto& k : cases) {
    spot->MovePos({10.0f * k.id, 5, 0}, k.id);
    EXPECT_EQ(o->transform().localPosition(), (sd::Vec3{10.0f * k.id, 5, 0}));
    EXPECT_EQ(text->text, k.shown) << k.id;
  }
  spot->SetOrig();
  EXPECT_EQ(text->text, "1ST");
}

}  // namespace
}  // namespace game::test
