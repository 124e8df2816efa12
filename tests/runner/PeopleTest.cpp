// Carried people: catches, the rolling container, knock-offs, the formations
// and the sea bridge, and the brick wall's end of the carried people.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "level_objects/BrickController.h"
#include "platform/anim/Animator.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/assets/Instantiate.h"
#include "platform/path/PathFollower.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "runner/MoveablePlayer.h"
#include "runner/PeopleTriggers.h"
#include "runner/RunnerWorld.h"
#include "runner/SpreadCont.h"

namespace game::test {
namespace {

// Builds the people fixture and gives short ways into it. The runner hangs under the key area and
// the key area under the level root, which is how the parent() chains below find both. People
// knocked off a run end up under the level root, people laid over the sea under the key area.
struct PeopleWorld : RunnerWorld {
  PeopleWorld() : RunnerWorld("runner/fixtures/people") {}

  SpreadCont& container() { return *runner().spreadCont; }
  sd::GameObject& levelRoot() { return *runner().gameObject().parent()->parent(); }
  sd::GameObject& keyArea() { return *runner().gameObject().parent(); }

  // A free person of the level, `ahead` units in front of the runner.
  MoveablePlayer& Person(float ahead, float lateral = 0) {
    const sd::GameObject* proto = w.engine().assets().LoadTemplate("person.json");
    const sd::Vec3 at = runner().transform().position() + sd::Vec3{lateral, 0, ahead};
    // The person is made unturned under the level's People object and then switched on explicitly,
    // so it is live whatever active state the template holds.
    sd::GameObject* o = sd::Instantiate(*proto, levelRoot().Find("People"), at, sd::Quat{1, 0, 0, 0});
    o->SetActive(true);
    return *o->GetComponent<MoveablePlayer>();
  }
  // A person caught at once, riding in the container at `local`.
  MoveablePlayer& Carried(sd::Vec3 local = {2, 0, 0}) {
    MoveablePlayer& p = Person(0);
    // The catch goes straight to the runner with pickedUp already set, so no contact with the
    // catcher is needed. The local position is written only after the frame has run, so it is the
    // last thing to place the person before the caller uses it.
    p.pickedUp = true;
    runner().HitPickupPerson(&p);
    Step();
    p.transform().SetLocalPosition(local);
    return p;
  }
  // A static hazard around a world position.
  sd::GameObject* Hazard(const std::string& tag, sd::Vec3 at, bool brick = false) {
    sd::GameObject* o = w.scene().CreateObject(tag, &levelRoot());
    o->SetTag(tag);
    o->transform().SetPosition(at);
    // The box is not made a trigger. At 4 high, one centred 1 above a person reaches from 1 below
    // that person's origin to 3 above it. A brick also gets a kinematic body, which holds it in
    // place until it is knocked loose.
    o->AddComponent<sd::BoxCollider>()->SetSize({1, 4, 1});
    if (brick) {
      auto* rb = o->AddComponent<sd::Rigidbody>();
      rb->isKinematic = true;
      o->AddComponent<BrickController>()->rb = rb;
    }
    return o;
  }
  int Sound(const std::string& name) const {
    const auto s = Sounds();
    return static_cast<int>(std::count(s.begin(), s.end(), name));
  }
};

bool Near(sd::Vec3 a, sd::Vec3 b, float eps = 1e-3f) { return glm::distance(a, b) < eps; }

TEST(PeopleTest, TheFirstCatchLevelsTheCarContainerAndEachPersonIsCaughtOnce) {
  PeopleWorld rw;
  CarPlayer& cp = rw.runner();
  cp.carCont->transform().SetLocalPosition({1, 5, 2});
  MoveablePlayer& first = rw.Person(6);
  // At 70 units a second the first 0.2 s cover 14 units and take the catcher from -2 to 12: past
  // the person at 6, short of the one at 30. The next 0.5 s add 35, to 47, which takes in the
  // second.
  MoveablePlayer& second = rw.Person(30, 2);
  cp.StartPlayer();
  rw.w.Seconds(0.2);  // the catcher (2 behind the runner) has passed the first

  ASSERT_EQ(rw.manager().allPpl.size(), 1u);
  EXPECT_EQ(rw.manager().allPpl[0].get(), &first);
  EXPECT_TRUE(first.pickedUp);
  EXPECT_TRUE(Near(cp.carCont->transform().localPosition(), {1, 0, 2}));
  EXPECT_EQ(first.gameObject().parent(), &rw.container().gameObject());
  EXPECT_EQ(rw.Sound("PickupPpl"), 1);

  // Raised again by hand: had the second catch levelled the container too, y would be back at 0
  // instead of 7.
  cp.carCont->transform().SetLocalPosition({1, 7, 2});
  rw.w.Seconds(0.5);
  ASSERT_EQ(rw.manager().allPpl.size(), 2u);
  EXPECT_EQ(rw.manager().allPpl[1].get(), &second);
  EXPECT_FLOAT_EQ(cp.carCont->transform().localPosition().y, 7);  // later catches leave it

  // Met again by the catcher (its volume re-armed), a caught person stays caught once.
  sd::Collider* catcher = cp.gameObject().Find("PickupCatcher")->GetComponent<sd::Collider>();
  first.transform().SetPosition(catcher->worldCenter());
  catcher->SetEnabled(false);
  catcher->SetEnabled(true);
  rw.Step(2);
  EXPECT_EQ(rw.manager().allPpl.size(), 2u);
  EXPECT_EQ(rw.Sound("PickupPpl"), 2);
}

TEST(PeopleTest, TheContainerSpinsAtSixTimesTheFollowSpeed) {
  PeopleWorld rw;
  CarPlayer& cp = rw.runner();
  SpreadCont& sc = rw.container();
  EXPECT_FALSE(sc.rotateTrue);
  cp.StartPlayer();
  EXPECT_TRUE(sc.rotateTrue);
  rw.Step(3);
  EXPECT_FLOAT_EQ(sc.rotateSpeed, 420);
  const float before = sc.transform().localEulerAngles().z;
  rw.Step();
  float turned = sc.transform().localEulerAngles().z - before;
  // The Euler angle wraps at 360, so a frame that crosses it gives a negative difference: from 350
  // to 4 is -346, and adding 360 gives the true 14 degrees.
  if (turned < 0) turned += 360;
  EXPECT_NEAR(turned, 420.0f / 30, 1e-3);  // one frame of 1/30 s
  EXPECT_NEAR(sc.transform().localEulerAngles().x, 0, 1e-3);
  EXPECT_NEAR(sc.transform().localEulerAngles().y, 0, 1e-3);
}

// Spikes and bricks knock a carried person off once; the second hazard finds
// it already down.
TEST(PeopleTest, KnockOffTable) {
  struct Row {
    const char* first;
    const char* second;
  } rows[] = {{"Spikes", nullptr}, {"Brick", nullptr}, {"Spikes", "Brick"}, {"Brick", "Spikes"}};
  for (const Row& r : rows) {
    const std::string what = std::string(r.first) + (r.second ? std::string(" then ") + r.second : "");
    PeopleWorld rw;
    MoveablePlayer& p = rw.Carried();
    // This person rides 4 units away on the other side, out of reach of the 1 wide hazard, and
    // shows that just the person hit leaves the list. The runner is not started here, so the
    // container does not spin and the positions hold.
    MoveablePlayer& stays = rw.Carried({-2, 0, 0});
    ASSERT_EQ(rw.manager().allPpl.size(), 2u);
    const sd::Vec3 at = p.transform().position();
    sd::GameObject* first = rw.Hazard(r.first, at + sd::Vec3{0, 1, 0}, std::string(r.first) == "Brick");
    rw.Step(2);
    EXPECT_TRUE(p.hasHit) << what;
    EXPECT_EQ(p.gameObject().parent(), &rw.levelRoot()) << what << ": five levels up stops at the level root";
    EXPECT_FALSE(p.capsCol->isTrigger()) << what;
    EXPECT_EQ(rw.manager().allPpl.size(), 1u) << what;
    EXPECT_EQ(rw.manager().allPpl[0].get(), &stays) << what;
    // The two hazards part here. Spikes drop the person 3 units and leave its body kinematic,
    // without a smash sound. A brick frees both bodies, plays the sound and ends up on layer 11.
    if (std::string(r.first) == "Spikes") {
      EXPECT_NEAR(p.transform().position().y, at.y - 3, 1e-3) << what;
      EXPECT_TRUE(p.rb->isKinematic) << what;
      EXPECT_EQ(rw.Sound("WallSmash"), 0) << what;
    } else {
      EXPECT_EQ(rw.Sound("WallSmash"), 1) << what;
      EXPECT_EQ(first->layer(), 11) << what;
      EXPECT_FALSE(first->GetComponent<sd::Rigidbody>()->isKinematic) << what;
      EXPECT_FALSE(p.rb->isKinematic) << what;
    }
    if (r.second) {
      // The first hit may have moved the person, so the second hazard is placed where it is now. A
      // second knock-off would show as one more WallSmash, a brick on layer 11 or a shorter list.
      const sd::Vec3 down = p.transform().position();
      sd::GameObject* second = rw.Hazard(r.second, down + sd::Vec3{0, 1, 0}, std::string(r.second) == "Brick");
      rw.Step(2);
      EXPECT_EQ(rw.Sound("WallSmash"), std::string(r.first) == "Brick" ? 1 : 0) << what;
      EXPECT_NE(second->layer(), 11) << what;
      EXPECT_EQ(rw.manager().allPpl.size(), 1u) << what;
    }
  }
}

TEST(PeopleTest, KnockingOffTheLastPersonEmptiesTheListAndTheWallStillEndsTheRun) {
  PeopleWorld rw;
  MoveablePlayer& p = rw.Carried();
  rw.Hazard("Brick", p.transform().position() + sd::Vec3{0, 1, 0}, true);
  rw.Step(2);
  EXPECT_TRUE(rw.manager().allPpl.empty());
  // The brick wall's volume: 0 people is five or fewer.
  rw.Hazard("Brick", rw.runner().gameObject().Find("BrickBigger")->GetComponent<sd::Collider>()->worldCenter(), true);
  rw.Step(2);
  EXPECT_TRUE(rw.runner().hasEnded);
  // The whole vector is compared, so this also proves that the run ended once and not twice.
  EXPECT_EQ(rw.Endings(), std::vector<bool>{true});
}

TEST(PeopleTest, BrickStopWinsExactlyAfterTheFinishAndFreesEveryCarriedPerson) {
  // Both passes differ only in crossedBonus, which decides the result: false gives an ending with
  // fail true, true gives one with fail false. The runner is started first so that the container
  // is spinning and rotateTrue has something to lose.
  for (bool crossed : {false, true}) {
    PeopleWorld rw;
    CarPlayer& cp = rw.runner();
    cp.StartPlayer();
    std::vector<MoveablePlayer*> people;
    // Carried runs a frame for each person, so the started runner moves on during this loop. The
    // wall volume's centre must therefore be read after it, as is done below.
    for (int i = 0; i < 7; ++i) people.push_back(&rw.Carried({3, static_cast<float>(i), 0}));
    cp.crossedBonus = crossed;
    // Seven people are more than five: the wall's brick is knocked loose and
    // the runner goes on.
    sd::GameObject* brick =
        rw.Hazard("Brick", cp.gameObject().Find("BrickBigger")->GetComponent<sd::Collider>()->worldCenter(), true);
    rw.Step(2);
    EXPECT_FALSE(brick->GetComponent<sd::Rigidbody>()->isKinematic);
    EXPECT_FALSE(cp.hasEnded);
    // Stopped in a frame: a level director without an interface may fail on
    // the ending, and the frame loop reports it.
    cp.Invoke("BrickStop", 0);
    rw.Step(2);
    EXPECT_TRUE(rw.w.Logged(crossed ? "BrickStopcrossedBonus True" : "BrickStopcrossedBonus False"));
    EXPECT_EQ(rw.Endings(), std::vector<bool>{!crossed});
    EXPECT_FALSE(rw.container().rotateTrue);
    EXPECT_FLOAT_EQ(cp.carCont->transform().localPosition().y, -15);
    EXPECT_TRUE(rw.manager().allPpl.empty());
    for (MoveablePlayer* p : people) {
      EXPECT_TRUE(p->hasHit);
      EXPECT_FALSE(p->rb->isKinematic);
      EXPECT_FALSE(p->capsCol->isTrigger());
      EXPECT_EQ(p->gameObject().parent(), &rw.levelRoot());
    }
  }
}

TEST(PeopleTest, RingsAndBridgePoints) {
  PeopleWorld rw;
  SpreadCont& sc = rw.container();
  sc.GenerateNextSpread();
  EXPECT_TRUE(rw.w.Logged("SpreadCont - GenerateSpread "));
  ASSERT_EQ(sc.bridgePoints.size(), 36u);
  for (size_t i = 0; i < 36; ++i) {
    // Points are stored row by row, three to a row. Index 7 gives v = 2 and h = 1, so x = -15 + 15
    // = 0 and z = 50 - 20 = 30; the last, 35, gives v = 11 and h = 2, at x 15 and z -60.
    const int v = static_cast<int>(i / 3), h = static_cast<int>(i % 3);
    const FormPointCont* f = sc.bridgePoints[i]->GetComponent<FormPointCont>();
    EXPECT_EQ(f->v, v);
    EXPECT_EQ(f->h, h);
    EXPECT_TRUE(Near(sc.bridgePoints[i]->transform().localPosition(), {-15.0f + 15 * h, 0, 50.0f - 10 * v}));
  }
  ASSERT_EQ(sc.movePlayerListRows.size(), 12u);
  ASSERT_EQ(sc.movePlayerList.size(), 36u);
  ASSERT_EQ(sc.formationPositions.size(), 36u);
  EXPECT_EQ(sc.formationCounter, 36);
  for (size_t i = 0; i < 36; ++i) {
    // The 36 people fill three rings in list order: 6 at radius 10, 10 at radius 20 and 20 at
    // radius 30. Index 8 is ring 1 with k = 2, so its angle is 2/10 of a turn, 72 degrees, and its
    // exact place is about (6.18, 19.02).
    const int ring = i < 6 ? 0 : i < 16 ? 1 : 2;
    const int n = (ring == 0 ? 6 : ring == 1 ? 10 : 20);
    const int k = static_cast<int>(i) - (ring == 0 ? 0 : ring == 1 ? 6 : 16);
    const float radius = 10.0f * (ring + 1);
    const float angle = 2 * 3.14159265f * k / n;
    const sd::Vec3 at = sc.movePlayerList[i]->transform().localPosition();
    EXPECT_TRUE(Near(at, sc.formationPositions[i]));
    // Taking the exact ring place away leaves the random shift on each axis, which must be a whole
    // number from -3 to 2.
    const float a = at.x - radius * std::cos(angle), b = at.z - radius * std::sin(angle);
    EXPECT_NEAR(a, std::round(a), 1e-3) << i;
    EXPECT_NEAR(b, std::round(b), 1e-3) << i;
    EXPECT_TRUE(a >= -3 && a <= 2 && b >= -3 && b <= 2) << i << ": " << a << ", " << b;
    EXPECT_FLOAT_EQ(at.y, 0);
  }

  sc.MovePlayerBridge();
  EXPECT_TRUE(sc.bridgePoints.empty());
  // A set drops duplicates, so a person placed on two points would leave it with fewer than 36
  // entries.
  std::set<MoveablePlayer*> placed;
  for (const auto& row : sc.movePlayerListRows)
    for (const auto& p : row) {
      ASSERT_TRUE(p);
      placed.insert(p.get());
    }
  EXPECT_EQ(placed.size(), 36u);  // every point filled, each by another person
  // The rows are assigned at once but the people travel to their points over time, so the places
  // are checked half a second later.
  rw.w.Seconds(0.5);
  for (int v = 0; v < 12; ++v)
    for (int h = 0; h < 3; ++h)
      EXPECT_TRUE(Near(sc.movePlayerListRows[v][h]->transform().localPosition(), {-15.0f + 15 * h, 0, 50.0f - 10 * v}))
          << v << "," << h;
}

TEST(PeopleTest, LiningUpTakesTheNearestFreePointAndTheFirstOfEquals) {
  {
    PeopleWorld rw;
    SpreadCont& sc = rw.container();
    sc.GenerateNextSpread();
    // Keeps all 36 people reachable, since the container's own list is cut to three below.
    std::vector<sd::Ref<MoveablePlayer>> people = sc.movePlayerList;
    // Between row 0's points 0 and 1, then on point 1, then far from everything.
    people[0]->transform().SetLocalPosition({-7.5f, 0, 50});
    people[1]->transform().SetLocalPosition({0, 0, 50.2f});
    // The first person is 7.5 from both point 0 (x -15) and point 1 (x 0), and the tie goes to
    // point 0. The third is 2950 from the nearest point, at z 50, which is beyond the 2000 limit,
    // so it gets none and 36 - 2 = 34 points stay free.
    people[2]->transform().SetLocalPosition({0, 0, 3000});
    sc.movePlayerList = {people[0], people[1], people[2]};
    sc.MovePlayerBridge();
    EXPECT_EQ(sc.movePlayerListRows[0][0].get(), people[0].get());
    EXPECT_EQ(sc.movePlayerListRows[0][1].get(), people[1].get());
    EXPECT_EQ(sc.bridgePoints.size(), 34u);  // no point is 2000 or more away
    EXPECT_EQ(sc.movePlayerListRows[0][2].get(), nullptr);
  }

  // With every point taken, the rest keep their places unassigned.
  PeopleWorld more;
  SpreadCont& sc2 = more.container();
  sc2.GenerateNextSpread();
  const sd::Ref<MoveablePlayer> extra = sc2.movePlayerList.back();
  sc2.movePlayerList.push_back(extra);  // 37 for 36 points
  sc2.MovePlayerBridge();
  EXPECT_TRUE(sc2.bridgePoints.empty());
}

TEST(PeopleTest, TheSeaLaysOneRowPerEntryAtMostTwelveAndReopensInputOnLeaving) {
  PeopleWorld rw;
  CarPlayer& cp = rw.runner();
  SpreadCont& sc = rw.container();
  sc.GenerateNextSpread();
  sc.MovePlayerBridge();
  rw.w.Seconds(0.5);
  // A copy, because the container's own list loses a row at each entry and the people laid are
  // checked at the end.
  std::vector<std::vector<sd::Ref<MoveablePlayer>>> rows = sc.movePlayerListRows;
  FoldTrigger& fold = *cp.gameObject().Find("FoldTrigger")->GetComponent<FoldTrigger>();
  const sd::Vec3 orig = fold.origLocalPos;

  // A sea 700 long from 20 ahead: longer than twelve rows at 40 each.
  sd::GameObject* sea = rw.Volume("SeaTrigger", "", 20 + 350, {40, 20, 700});
  cp.StartPlayer();
  rw.Step(10);  // 20 units at 70 per second: in the sea
  EXPECT_TRUE(rw.w.Logged("Hit SeaTrigger -----"));
  EXPECT_FALSE(rw.manager().allowShot);
  EXPECT_TRUE(sea->GetComponent<sd::Collider>()->enabled());
  EXPECT_EQ(sc.movePlayerListRows.size(), 11u);  // one row for one entry
  MoveablePlayer& plank = *rows[0][1];
  EXPECT_EQ(plank.gameObject().parent(), &rw.keyArea());  // three levels up
  rw.w.Seconds(0.3);
  EXPECT_TRUE(Near(plank.transform().localEulerAngles(), {90, 0, 0}, 1e-2f));
  EXPECT_EQ(plank.charAni->currentState(), "Idle");

  // At 70 units a second, 12 s cover 840 units, more than the 720 at which the sea ends.
  rw.w.Seconds(12);                                    // through the sea and out of it
  EXPECT_EQ(rw.LogCount("Hit SeaTrigger -----"), 13);  // the thirteenth finds no row left
  // Each row laid moves the fold trigger another 40 back, 480 in all. The thirteenth entry lays
  // nothing and so does not move it.
  EXPECT_NEAR(fold.transform().localPosition().z, orig.z - 12 * 40, 1e-3);
  EXPECT_EQ(sc.movePlayerList.size(), 0u);
  for (const auto& row : rows)
    for (const auto& p : row)
      EXPECT_EQ(p->gameObject().parent(), &rw.keyArea())
          << p->gameObject().path() << " " << p->gameObject().parent()->path();
  EXPECT_EQ(rw.LogCount("Hit exit SeaTrigger -----"), 1);
  EXPECT_TRUE(rw.manager().allowShot);
  EXPECT_FALSE(cp.foldTriggerOn);
}

TEST(PeopleTest, AfterTheSeaTheRemainingPeopleTakeTheRingPlacesOfTheirIndex) {
  PeopleWorld rw;
  CarPlayer& cp = rw.runner();
  SpreadCont& sc = rw.container();
  sc.GenerateNextSpread();
  // Copied before EndOfDump, which empties formationPositions; the same goes for the list of
  // people left below.
  const std::vector<sd::Vec3> places = sc.formationPositions;
  sc.MovePlayerBridge();
  rw.w.Seconds(0.5);
  cp.DumpRow();
  cp.DumpRow();
  const std::vector<sd::Ref<MoveablePlayer>> left = sc.movePlayerList;
  ASSERT_EQ(left.size(), 30u);
  cp.EndOfDump();
  EXPECT_FALSE(cp.foldTriggerOn);
  EXPECT_TRUE(sc.movePlayerList.empty());
  EXPECT_TRUE(sc.movePlayerListRows.empty());
  EXPECT_TRUE(sc.formationPositions.empty());
  EXPECT_EQ(sc.formationsFilled, 0);
  rw.w.Seconds(0.5);
  // Two rows of three are gone, so 30 people remain. Each takes the place of its index in the
  // shortened list, not the place it held before the sea, so the first rings fill up without gaps.
  for (size_t i = 0; i < left.size(); ++i) EXPECT_TRUE(Near(left[i]->transform().localPosition(), places[i])) << i;
  // Nothing left to lay: a further row does nothing.
  cp.DumpRow();
  cp.EndOfDump();
}

TEST(PeopleTest, LeavingTheSeaAfterTheEndKeepsInputClosed) {
  PeopleWorld rw;
  CarPlayer& cp = rw.runner();
  cp.StartPlayer();
  rw.Volume("SeaTrigger", "", 20, {40, 20, 30});
  // The sea reaches from 5 to 35 ahead, and five frames at 70 units a second cover about 11.7, so
  // the level ends while the runner is over it.
  rw.Step(5);
  cp.crossedBonus = true;
  cp.BrickStop();  // ends the level over the sea
  // Following is switched on again by hand so that the runner still leaves the sea after the
  // ending. Without the exit there would be nothing to reopen input and the last check would prove
  // nothing.
  cp.sp->follow = true;
  cp.sp->followSpeed = 70;
  rw.w.Seconds(1.5);
  EXPECT_TRUE(rw.w.Logged("Hit exit SeaTrigger -----"));
  EXPECT_FALSE(rw.manager().allowShot);
}

TEST(PeopleTest, GenerateSpreadMakesTwoThousandInsideRadiusSeventy) {
  PeopleWorld rw;
  SpreadCont& sc = rw.container();
  sc.GenerateSpread();
  EXPECT_TRUE(rw.w.Logged("SpreadCont - GenerateSpread "));
  ASSERT_EQ(sc.movePlayerList.size(), 2000u);
  EXPECT_EQ(sc.formationCounter, 0);
  float farthest = 0;
  for (const auto& p : sc.movePlayerList) {
    ASSERT_TRUE(p->gameObject().activeSelf());
    EXPECT_EQ(p->gameObject().parent(), &sc.gameObject());
    farthest = std::max(farthest, glm::length(p->transform().localPosition()));
    EXPECT_EQ(p->mr->sharedMaterial(), p->playerMats[0]);
  }
  EXPECT_LE(farthest, 70.001f);
  // The upper bound leaves a little room for rounding. This lower one shows that the people spread
  // out towards the rim instead of bunching in the middle.
  EXPECT_GT(farthest, 60);
}

}  // namespace
}  // namespace game::test
