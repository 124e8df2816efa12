// The crowd finish: the main and small dives, beach balls and crowd jumps by
// frames, the balls' own motion, the crowd remover, the crowd switch and the
// score pad row.

#include <gtest/gtest.h>

#include <optional>

#include "core/Globals.h"
#include "level_objects/BeachBallController.h"
#include "level_objects/CrowdRemoverController.h"
#include "level_objects/OverallTrigger.h"
#include "level_objects/ScorePadsGen.h"
#include "platform/anim/Animator.h"
#include "platform/anim/CrowdAnimationPlayer.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/assets/Instantiate.h"
#include "platform/path/PathFollower.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/services/Preferences.h"
#include "platform/services/Random.h"
#include "platform/ui/Text.h"
#include "runner/RunnerWorld.h"

namespace game::test {
namespace {

// A runner world on the people fixture, with helpers that place balls and crowds under the level
// and read times back from the trace. Times come from trace records, so delays can be checked
// exactly and not just to the frame.
struct CrowdWorld : RunnerWorld {
  CrowdWorld() : RunnerWorld("runner/fixtures/people") {}

  // Two parents up from the runner, both unchecked: the runner has to sit at least two levels
  // deep.
  sd::GameObject& levelRoot() { return *runner().gameObject().parent()->parent(); }
  // Copies a template under the level root with no rotation (the quaternion is written w first)
  // and switches the copy on, whatever state the template was in.
  sd::GameObject* Make(const std::string& file, sd::Vec3 at) {
    const sd::GameObject* proto = w.engine().assets().LoadTemplate(file);
    sd::GameObject* o = sd::Instantiate(*proto, &levelRoot(), at, sd::Quat{1, 0, 0, 0});
    o->SetActive(true);
    return o;
  }
  // A ball whose runner volume sits `ahead` of the runner, held in the air.
  BeachBallController& Ball(float ahead, const std::string& runnerTag = "BeachballTrigger") {
    sd::GameObject* o = Make("beachball.json", runner().transform().position() + sd::Vec3{0, 1, ahead});
    // Retagged before any step runs, so the first contact already sees the tag. One template can
    // thus serve as a beach ball or as a crowd jump.
    o->Find("RunnerVolume")->SetTag(runnerTag);
    auto* bb = o->GetComponent<BeachBallController>();
    bb->goingDown = false;
    return *bb;
  }
  // The records belong to the trace, so the pointers must not outlive this world.
  std::vector<const sd::TraceRecord*> Haptics() const { return w.trace.Of("haptic"); }
  // Gives the time of the first match, or nothing if the sound was not played. Callers must test
  // the result before they dereference it, or know that the sound is there.
  std::optional<double> SoundTime(const std::string& name) const {
    for (const sd::TraceRecord* r : w.trace.Of("sound", "name", name)) return r->t;
    return std::nullopt;
  }
  std::optional<double> LogTime(const std::string& text) const {
    for (const sd::TraceRecord* r : w.trace.Of("log", "text", text)) return r->t;
    return std::nullopt;
  }
};

std::string State(CarPlayer& cp) { return cp.charAnimator->currentState(); }

TEST(CrowdFinishTest, TheMainDivePulsesByTheVibeRulesAndCheers) {
  // With vibe at 1, config picks the pulse: 0 light, 1 selection, 2 none. With vibe at 0 there is
  // none, whichever of the two configs is set.
  struct Row {
    int vibe, config;
    const char* haptic;  // null: none
  } rows[] = {{1, 0, "light"}, {1, 1, "selection"}, {1, 2, nullptr}, {0, 0, nullptr}, {0, 1, nullptr}};
  for (const Row& r : rows) {
    const std::string what = "vibe " + std::to_string(r.vibe) + " config " + std::to_string(r.config);
    CrowdWorld rw;
    // Written anew for each row, so the setting of an earlier row cannot decide this one.
    sd::PlayerPrefs::SetInt("vibe", r.vibe);
    rw.manager().vibeConfig = r.config;
    CarPlayer& cp = rw.runner();
    // Set by hand so that the check below shows the main dive clearing it, and not merely a flag
    // that was never set.
    cp.stopMiniJump = true;
    rw.Volume("Diver", "DiverTrigger");
    rw.Step();
    const auto dived = rw.LogTime("CarPlayer - StartMainDive amIs 50");
    ASSERT_TRUE(dived) << what;
    const auto h = rw.Haptics();
    // An assert and not an expect, because h[0] is read next and must exist.
    ASSERT_EQ(h.size(), r.haptic ? 1u : 0u) << what;
    if (r.haptic) {
      EXPECT_EQ(std::get<std::string>(*h[0]->Find("type")), r.haptic) << what;
    }
    EXPECT_TRUE(cp.inFlight) << what;
    EXPECT_FALSE(cp.stopMiniJump) << what;
    EXPECT_EQ(State(cp), "Falling") << what;
    rw.w.Seconds(0.2);
    const auto cheer = rw.SoundTime("StarVoiceYippee");
    ASSERT_TRUE(cheer) << what;
    EXPECT_NEAR(*cheer - *dived, 0.1, 1e-6) << what;
  }
}

TEST(CrowdFinishTest, TheBeachBallStopsBurstsAndLaunchesByFrames) {
  CrowdWorld rw;
  CarPlayer& cp = rw.runner();
  cp.StartPlayer();
  rw.Step(3);
  BeachBallController& ball = rw.Ball(0);  // met on the next frame's physics step
  std::vector<float> speed;
  std::vector<bool> burst, flight;
  // Entry f holds the state after frame f. Logged looks at the whole trace, so burst stays true
  // once the line is written, and false at 2 with true at 3 pins the burst to frame 3.
  for (int f = 0; f < 8; ++f) {
    rw.Step();
    speed.push_back(cp.sp->followSpeed);
    burst.push_back(rw.w.Logged("BechBallHit"));
    flight.push_back(cp.inFlight);
  }
  // Met in frame 0: the pause one frame later, the burst two frames after it,
  // the flight two more.
  EXPECT_EQ(speed[0], 70);
  EXPECT_EQ(speed[1], 0);
  EXPECT_FALSE(burst[2]);
  EXPECT_TRUE(burst[3]);
  EXPECT_FALSE(flight[4]);
  EXPECT_TRUE(flight[5]);
  // The speed that was set to 0 at the pause is back on the frame of the launch.
  EXPECT_EQ(speed[5], 70);
  EXPECT_FALSE(ball.sphereCollider->enabled());
  EXPECT_FALSE(ball.beachBallObj->activeSelf());
  EXPECT_TRUE(rw.SoundTime("BurstBeachball"));
  EXPECT_FALSE(cp.stopMiniJump);
  rw.w.Seconds(0.2);
  EXPECT_EQ(State(cp), "Falling");
  EXPECT_TRUE(rw.SoundTime("StarVoiceWee"));
  // The launch comes two frames of 1/30 s after the burst and the voice 0.1 s after the launch,
  // about 0.167 s together.
  EXPECT_NEAR(*rw.SoundTime("StarVoiceWee") - *rw.LogTime("BechBallHit"), 2.0 / 30 + 0.1, 1e-6);
}

TEST(CrowdFinishTest, ACrowdJumpWorksOnlyOutOfFlightAndStopsTheSmallDives) {
  {
    CrowdWorld rw;
    CarPlayer& cp = rw.runner();
    rw.Ball(0, "CrowdJump");
    // At 1/30 s a frame, the 0.01 s wait takes one frame and each 0.05 s wait takes two. The
    // volume is met in the first step, so the flight begins five frames later, in the sixth.
    rw.Step(5);
    EXPECT_FALSE(cp.inFlight);  // 0.01 + 0.05 + 0.05 s
    rw.Step();
    EXPECT_TRUE(cp.inFlight);
    EXPECT_TRUE(cp.stopMiniJump);
    EXPECT_EQ(State(cp), "Falling");
    // A small dive is ignored now...
    rw.Volume("Crowd", "CrowdTrigger");
    rw.Step(2);
    EXPECT_TRUE(cp.inFlight);
    EXPECT_NE(State(cp), "Laying");
    // ...until a main dive clears the stop.
    rw.Volume("Diver", "DiverTrigger", 0, {1, 1, 1});
    rw.Step(2);
    rw.Volume("Crowd", "CrowdTrigger", 0, {1, 1, 1});
    rw.Step(2);
    // A small dive that is accepted ends the flight and lays the runner down; the ignored one
    // above did neither.
    EXPECT_FALSE(cp.inFlight);
    EXPECT_EQ(State(cp), "Laying");
  }
  {  // in flight the crowd jump volume is passed over
    CrowdWorld rw;
    CarPlayer& cp = rw.runner();
    // Set before the volume is met, as if the runner were already diving.
    cp.inFlight = true;
    rw.Ball(0, "CrowdJump");
    // Eight steps are more than the six a crowd jump needs to launch, so a flag that is still
    // false is not just early.
    rw.Step(8);
    EXPECT_FALSE(cp.stopMiniJump);
  }
}

// A ball volume whose parent has no BeachBallController matches its row and
// does nothing but warn; so does a person without its component.
TEST(CrowdFinishTest, VolumesWithoutTheirComponentAreSkippedWithAWarning) {
  CrowdWorld rw;
  CarPlayer& cp = rw.runner();
  cp.StartPlayer();
  rw.Step(2);
  // A plain object without components: the volumes below find a parent, but no BeachBallController
  // on it.
  sd::GameObject* holder = rw.w.scene().CreateObject("Holder", &rw.levelRoot());
  for (const char* tag : {"BeachballTrigger", "CrowdJump"}) rw.Volume(tag, tag)->SetParent(holder, true);
  // Placed 3.5 behind the runner, where the PickupCatcher meets it and is the one to warn.
  sd::GameObject* person = rw.Volume("Stranger", "PickupPerson", -3.5f, {1, 1, 1});
  rw.Step(8);
  const std::string where = holder->path();
  // The whole text with the object's path is matched, and a count of 1 means that staying in the
  // volume for several frames does not repeat the warning.
  EXPECT_EQ(rw.LogCount("CarTrigger: \"BeachballTrigger\" " + where +
                        "/BeachballTrigger has no BeachBallController on its parent"),
            1);
  EXPECT_EQ(rw.LogCount("CarTrigger: \"CrowdJump\" " + where + "/CrowdJump has no BeachBallController on its parent"),
            1);
  EXPECT_EQ(rw.LogCount("PickupCatcher: \"PickupPerson\" " + person->path() + " has no MoveablePlayer"), 1);
  EXPECT_FALSE(cp.inFlight);
  EXPECT_FALSE(cp.stopMiniJump);
  // The run was not paused either: a ball hit would have set the speed to 0 first.
  EXPECT_FLOAT_EQ(cp.sp->followSpeed, 70);
  EXPECT_TRUE(rw.manager().allPpl.empty());
}

TEST(CrowdFinishTest, OnCrowdPulsesASelection) {
  CrowdWorld rw;
  rw.Volume("OnCrowd", "OnCrowdTrigger");
  rw.Step(2);
  const auto h = rw.Haptics();
  // Two steps inside the volume still give one pulse: it comes on entering, not on staying.
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(std::get<std::string>(*h[0]->Find("type")), "selection");
}

TEST(CrowdFinishTest, BallsFallRiseFromCrowdsAndDrift) {
  CrowdWorld rw;
  // Far to the side of the runner, so that nothing but the ball's own motion and the crowd member
  // placed later moves it.
  sd::GameObject* o = rw.Make("beachball.json", {100, 50, 100});
  BeachBallController& ball = *o->GetComponent<BeachBallController>();
  rw.Step();
  const float y0 = o->transform().position().y;
  rw.Step(3);
  EXPECT_FLOAT_EQ(o->transform().position().y, y0 - 3);  // one unit a frame
  EXPECT_FLOAT_EQ(o->transform().position().x, 100);

  // A crowd member under it bounces it: up a unit a frame, drifting half a unit.
  sd::GameObject* member = rw.Make("crowd.json", o->transform().position() + sd::Vec3{0, -1.5f, 0});
  rw.Step();
  ASSERT_TRUE(ball.hasHit);
  EXPECT_TRUE(ball.goingUp && !ball.goingDown && ball.isRotating);
  EXPECT_FLOAT_EQ(ball.bounceHeight, 220);
  EXPECT_GE(ball.roteSpeed, 1);
  EXPECT_LE(ball.roteSpeed, 5);
  // One of left and right is always chosen, but forward and back may both be off. That is why the
  // expected z drift below can be 0.
  EXPECT_NE(ball.goingLeft, ball.goingRight);
  EXPECT_FALSE(ball.goingForward && ball.goingBack);
  const sd::Vec3 p0 = o->transform().position();
  const float spin0 = ball.beachBallObj->transform().localEulerAngles().x;
  rw.Step();
  const sd::Vec3 p1 = o->transform().position();
  EXPECT_FLOAT_EQ(p1.y, p0.y + 1);
  EXPECT_FLOAT_EQ(p1.x - p0.x, ball.goingRight ? 0.5f : -0.5f);
  // Forward is towards negative z here, and back towards positive z.
  const float dz = ball.goingForward ? -0.5f : ball.goingBack ? 0.5f : 0;
  EXPECT_FLOAT_EQ(p1.z - p0.z, dz);
  // Brings the difference of two angles into -180 to 180, since the reading wraps: from 0 to 359
  // gives 359, which becomes -1.
  float spun = ball.beachBallObj->transform().localEulerAngles().x - spin0;
  if (spun > 180) spun -= 360;
  if (spun < -180) spun += 360;
  EXPECT_NEAR(std::fabs(spun), 1, 0.05);
  // Out of the way before the ball turns, or it could be hit again and hasHit would not stay
  // false.
  member->SetActive(false);

  // At the top it turns and may be bounced again.
  sd::Vec3 top = o->transform().position();
  // Half a unit under the bounce height of 220: the next frame lifts the ball to 220.5, past the
  // top, and it turns. The frame after that brings it down one unit, to 219.5 again.
  top.y = 219.5f;
  o->transform().SetPosition(top);
  rw.Step();
  EXPECT_FALSE(ball.goingUp);
  EXPECT_TRUE(ball.goingDown);
  EXPECT_FALSE(ball.hasHit);
  rw.Step();
  EXPECT_FLOAT_EQ(o->transform().position().y, 219.5f);
}

TEST(CrowdFinishTest, TheBallsOwnVolumeBouncesOnOldCrowdsOnlyOnce) {
  CrowdWorld rw;
  sd::GameObject* o = rw.Make("beachball.json", {100, 50, 100});
  BeachBallController& ball = *o->GetComponent<BeachBallController>();
  // The ball hangs still, so the contact comes from the overlap with the enlarged crowd box and
  // not from a fall.
  ball.goingDown = false;
  sd::GameObject* old = rw.Make("crowd.json", {100, 50, 100});
  old->Find("Crowd")->SetTag("CrowdTriggerOld");
  old->Find("Crowd")->GetComponent<sd::BoxCollider>()->SetSize({4, 4, 4});
  rw.Step();
  EXPECT_TRUE(ball.hasHit);
  // The value 7 is a marker: a hit that was let through would set a new bounce height over it.
  ball.bounceHeight = 7;  // a second hit while rising changes nothing
  ball.HitCrowd();
  EXPECT_FLOAT_EQ(ball.bounceHeight, 7);
}

TEST(CrowdFinishTest, TheCrowdRemoverRemovesEachMemberOnceAndNeverTheLevel) {
  CrowdWorld rw;
  sd::GameObject* area = rw.w.scene().CreateObject("Area", &rw.levelRoot());
  // Starts switched off, so that finding it active later shows that the remover turned it on.
  area->SetActive(false);
  sd::GameObject* remover = rw.w.scene().CreateObject("Remover", &rw.levelRoot());
  remover->transform().SetPosition({200, 0, 200});
  remover->AddComponent<sd::Rigidbody>()->isKinematic = true;
  auto* box = remover->AddComponent<sd::BoxCollider>();
  box->SetTrigger(true);
  box->SetSize({20, 20, 20});
  remover->AddComponent<CrowdRemoverController>()->area = area;
  sd::GameObject* member = rw.Make("crowd.json", {200, 0, 200});
  // A member with a second crowd volume, and a crowd volume right under the level root.
  sd::GameObject* twice = rw.Make("crowd.json", {203, 0, 200});
  // Now two volumes of one member carry the tag, so the remover meets the same member twice in the
  // same steps and has to cope with it.
  twice->Find("OnCrowd")->SetTag("CrowdTrigger");
  // The parent of this volume is the level root itself. Removing a volume's parent without a check
  // would take the whole level with it, the runner included.
  sd::GameObject* stray = rw.w.scene().CreateObject("Stray", &rw.levelRoot());
  stray->SetTag("CrowdTrigger");
  stray->transform().SetPosition({200, 0, 200});
  stray->AddComponent<sd::BoxCollider>()->SetTrigger(true);
  // A Ref tests false once its object is gone, which a plain pointer could not tell.
  sd::Ref<sd::GameObject> m = member, t = twice;
  rw.Step(2);
  EXPECT_TRUE(area->activeSelf());
  EXPECT_FALSE(m);
  EXPECT_FALSE(t);
  EXPECT_TRUE(rw.levelRoot().activeInHierarchy());
  EXPECT_TRUE(rw.runner().gameObject().activeInHierarchy());
}

TEST(CrowdFinishTest, TheCrowdSwitchPlaysZeroOnEnteringAndOneOnLeaving) {
  CrowdWorld rw;
  sd::GameObject* sweeper = rw.w.scene().CreateObject("Sweeper", &rw.levelRoot());
  sweeper->transform().SetPosition({300, 0, 300});
  sweeper->AddComponent<sd::Rigidbody>()->isKinematic = true;
  sweeper->AddComponent<sd::BoxCollider>()->SetTrigger(true);
  sweeper->AddComponent<OverallTrigger>();
  sd::GameObject* member = rw.Make("crowd.json", {300, 0, 300});
  auto* player = member->GetComponent<sd::CrowdAnimationPlayer>();
  // A crowd volume whose parent has no crowd player, for the warning.
  sd::GameObject* bare = rw.w.scene().CreateObject("Bare", &rw.levelRoot());
  sd::GameObject* vol = rw.w.scene().CreateObject("OnCrowd", bare);
  vol->SetTag("OnCrowdTrigger");
  vol->transform().SetPosition({300, 0, 300});
  vol->AddComponent<sd::BoxCollider>()->SetTrigger(true);
  rw.Step(2);
  EXPECT_EQ(player->playingIndex(), 0);
  // Read before the sweeper moves away, so this counts the warning on entering alone.
  EXPECT_EQ(rw.LogCount("OverallTrigger: \"OnCrowdTrigger\" " + vol->path() + " has no crowd player on its parent"), 1);
  // A move of 100 along z takes the sweeper out of both volumes, which counts as leaving them.
  sweeper->transform().SetPosition({300, 0, 400});
  rw.Step(2);
  EXPECT_EQ(player->playingIndex(), 1);
}

// The pad row: 20 pads in row order, 195 apart, labelled and coloured by
// their number; the looks are drawn anew at every start, the same for a seed.
TEST(CrowdFinishTest, ScorePadRow) {
  // The steps are uneven, 75 to 125 or 400 to 500 for instance, so the list is written out and not
  // computed from the pad's number.
  const std::vector<int> scores{10,  25,  50,  75,  125, 150, 175, 200, 250, 300,
                                350, 400, 500, 550, 600, 650, 700, 800, 900, 1000};
  // Joins the last character of each pad's name into a 20-character string. It starts at child 1
  // because child 0 is the start marker.
  auto looks = [](sd::GameObject* row) {
    std::string s;
    for (int i = 1; i < row->childCount(); ++i) s += row->GetChild(i)->name().back();
    return s;
  };
  std::string firstRun;
  for (int run = 0; run < 2; ++run) {
    CrowdWorld rw;
    // Seeded after the world is built and before the rows are made, so draws made while building
    // the world do not shift the looks.
    sd::Random::Get().InitState(11);
    sd::GameObject* row = rw.Make("pads.json", {0, 0, 0});
    sd::GameObject* again = rw.Make("pads.json", {0, 0, 0});
    rw.Step();
    ASSERT_EQ(row->childCount(), 21);  // the start marker and 20 pads
    const Globals& g = *Globals::instance;
    for (int i = 0; i < 20; ++i) {
      sd::GameObject* pad = row->GetChild(i + 1);
      // The first pad is at 30 and the last, number 19, at 30 + 195 * 19 = 3735.
      EXPECT_FLOAT_EQ(pad->transform().localPosition().z, 30 + 195.0f * i) << i;
      const std::string label = std::to_string(scores[i]);
      // A pad has three groups in a fixed order: child 0 holds the coloured meshes, child 1 the
      // objects named by score, child 2 the texts. Two entries of each are checked.
      for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(pad->GetChild(1)->GetChild(k)->name(), label) << i;
        EXPECT_EQ(pad->GetChild(2)->GetChild(k)->GetComponent<sd::Text>()->text, label) << i;
        for (auto* r : pad->GetChild(0)->GetChild(k)->GetComponentsInChildren<sd::MeshRenderer>())
          EXPECT_EQ(r->sharedMaterial(), g.padMats[i]) << i;
      }
    }
    // Both rows draw from one running sequence, so the second continues where the first stopped
    // and must differ from it. The second run starts from the same seed and has to repeat both.
    const std::string a = looks(row), b = looks(again);
    EXPECT_NE(a, b) << "each start draws new looks";
    if (run == 0)
      firstRun = a + b;
    else
      EXPECT_EQ(a + b, firstRun) << "one seed, one game";
  }
}

// A drifting ball keeps rolling: its model turns one degree a frame about x
// (and z) for as long as it drifts, through the upright pose too.
TEST(CrowdFinishTest, ADriftingBallKeepsRolling) {
  CrowdWorld rw;
  sd::GameObject* o = rw.Make("beachball.json", {100, 50, 100});
  BeachBallController& ball = *o->GetComponent<BeachBallController>();
  rw.Step();
  ball.goingDown = false;
  for (const bool sideways : {true, false}) {
    // Both flags are written in each pass, so the drift of the first pass does not go on in the
    // second.
    ball.goingLeft = sideways;
    ball.goingForward = !sideways;
    ball.beachBallObj->transform().SetLocalEulerAngles({0, 0, 0});
    // One degree a frame for 180 frames is half a turn, which passes 90 degrees on the way.
    rw.Step(180);
    const sd::Vec3 want = sideways ? sd::Vec3{180, 0, 0} : sd::Vec3{0, 0, 180};
    // Measures the single angle between the wanted and the actual rotation. Comparing Euler angles
    // would not do, as one pose can be written in several ways: (180, 0, 0) is the same as (0,
    // 180, 180).
    const float off =
        glm::degrees(glm::angle(glm::inverse(sd::math::Euler(want)) * ball.beachBallObj->transform().localRotation()));
    // A quaternion and its negative are the same rotation, so a perfect match can come out as 0 or
    // as 360 degrees.
    EXPECT_NEAR(std::min(off, 360 - off), 0, 0.5f) << (sideways ? "x" : "z");
  }
}

}  // namespace
}  // namespace game::test
