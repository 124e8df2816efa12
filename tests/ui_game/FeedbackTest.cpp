// Small feedback objects: the scene's score pop-ups and the level feedback
// objects (multiplier plate, bonus marker, bonus cylinder, ring).
#include <gtest/gtest.h>

#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Text.h"
#include "scenario/LoopScenarioGame.h"
#include "ui/BonusController.h"
#include "ui/Multiplier.h"
#include "ui/PointsController.h"
#include "ui/Ring.h"

using loop_test::kFrame;
using loop_test::LoopGame;

namespace {

// The results of Find and GetComponent are used without a null check, so the game scene has to be
// loaded first; the tests here call PlayFirstLevel before this.
game::PointsController& Pool(LoopGame& g) {
  return *g.w().scene().Find("PointsPool")->GetComponent<game::PointsController>();
}

TEST(ScorePopups, PointsAndTextByHitKind) {
  struct Case {
    int wallType;
    int points;
    const char* text;
  };
  // In this table a kind worth 0 points pairs with empty text, also for -1 and 12, so a pop-up
  // does not show a number that the score did not get.
  for (const Case c : {Case{0, 5, "+5"}, Case{1, 0, ""}, Case{2, 10, "+10"}, Case{3, 20, "+20"}, Case{4, 0, ""},
                       Case{9, 0, ""}, Case{10, 30, "+30"}, Case{11, 50, "+50"}, Case{12, 0, ""}, Case{-1, 0, ""}}) {
    SCOPED_TRACE(c.wallType);
    EXPECT_EQ(game::PointsController::PointsFor(c.wallType), c.points);
    EXPECT_EQ(game::PointsController::TextFor(c.wallType), c.text);
  }

  LoopGame g;
  g.PlayFirstLevel();
  game::PointsController& pool = Pool(g);
  // The check uses the difference, so a score left by PlayFirstLevel does not matter: kind 11 adds
  // 50 and kind 1 adds 0.
  const int before = g.manager().score;
  pool.ShowPoint({2, 1, 40}, 11);
  pool.ShowPoint({0, 0, 0}, 1);
  EXPECT_EQ(g.manager().score, before + 50);
  sd::GameObject* first = Pool(g).gameObject().Find("Point0");
  EXPECT_EQ(first->GetComponent<sd::Text>()->text, "+50");
  EXPECT_EQ(first->transform().position(), sd::Vec3(3, 1, 40)) << "one to the right of the hit";
  // The pool rides with the camera rig: the pop-up keeps its place on the screen.
  const sd::Vec3 onRig = first->transform().localPosition();
  g.w().Seconds(0.5);
  EXPECT_NE(first->transform().position(), sd::Vec3(3, 1, 40));
  EXPECT_EQ(first->transform().localPosition(), onRig);
  EXPECT_EQ(Pool(g).gameObject().Find("Point1")->GetComponent<sd::Text>()->text, "")
      << "a kind without points shows an empty pop-up";
  // The hit worth 0 points reports to the screen too, so two calls leave two records.
  EXPECT_EQ(g.Count("screen", "op", "UpdatePoints"), 2);
}

// Times count from the frame after the call, when the fade in starts: alpha 0.6 after 0.2 s, held
// until 1.0 s, back to 0 at 1.2 s, and the pop-up in the free list again by 1.3 s.
TEST(ScorePopups, APopupFadesInStaysFadesOutAndIsFreeAgainInTurn) {
  LoopGame g;
  g.PlayFirstLevel();
  game::PointsController& pool = Pool(g);
  ASSERT_EQ(pool.pointsList.size(), 6u);
  sd::Text& text = *Pool(g).gameObject().Find("Point0")->GetComponent<sd::Text>();
  EXPECT_EQ(text.fadeAlpha(), 0) << "hidden on creation";

  const double shown = g.w().time();
  pool.ShowPoint({0, 0, 10}, 0);
  EXPECT_EQ(pool.pointsList.size(), 5u);
  g.w().Frames(1);  // the frame of the call
  g.w().Frames(1);  // one frame later the fade in starts
  // The extra 1e-6 keeps rounding in the summed times from stopping the run one frame short.
  g.Until(shown + kFrame + 0.2 + 1e-6);
  g.w().Frames(1);
  EXPECT_NEAR(text.fadeAlpha(), 0.6f, 1e-4);
  g.Until(shown + kFrame + 1.0);
  EXPECT_NEAR(text.fadeAlpha(), 0.6f, 1e-4) << "stays a second";
  g.Until(shown + kFrame + 1.2 + kFrame);
  EXPECT_NEAR(text.fadeAlpha(), 0, 1e-4);
  // Invisible is not yet free: the pop-up goes back into the list about 0.1 s after its fade out
  // ends.
  EXPECT_EQ(pool.pointsList.size(), 5u);
  g.Until(shown + kFrame + 1.3 + kFrame);
  ASSERT_EQ(pool.pointsList.size(), 6u);
  EXPECT_EQ(&pool.pointsList.back()->gameObject(), &text.gameObject()) << "back at the end of the free list";

  // The pool is used oldest first; with every pop-up out the hit is dropped
  // with a warning and adds nothing.
  for (int i = 0; i < 6; ++i) pool.ShowPoint({0, 0, 0}, 2);
  // Point0 went to the end of the list, so it is the sixth one taken; its "+10" shows that the
  // calls used up the whole pool.
  EXPECT_EQ(Pool(g).gameObject().Find("Point0")->GetComponent<sd::Text>()->text, "+10");
  // Read after the six hits, which do score, so that the comparison covers the seventh hit alone.
  // With a free pop-up that one would add 50.
  const int score = g.manager().score;
  const size_t warnings = g.w().trace.Of("log", "level", "warning").size();
  pool.ShowPoint({0, 0, 0}, 11);
  EXPECT_EQ(g.manager().score, score);
  EXPECT_EQ(g.w().trace.Of("log", "level", "warning").size(), warnings + 1);
}

TEST(ScorePopups, APopupWithoutItsControllerIsNotReused) {
  LoopGame g;
  g.PlayFirstLevel();
  game::PointsController& pool = Pool(g);
  game::Point& p = *pool.pointsList.front();
  // The pop-up gets back into the list through this pointer. Two seconds is well past the 1.3 s of
  // a normal return, so a size still at 5 means it did not go back.
  p.pointsController = nullptr;
  pool.ShowPoint({0, 0, 0}, 0);
  g.w().Seconds(2);
  EXPECT_EQ(pool.pointsList.size(), 5u);
}

// Plain pointers to an object and a component that the scene holds; a Plate must not be used after
// its scene is gone.
struct Plate {
  sd::GameObject* obj;
  game::Multiplier* multiplier;
};

// psr is the one field not assigned here: Awake takes it from the object of ps, so calling Awake
// before ps is set would leave nothing to look on.
Plate MakePlate(sd::Scene& scene) {
  sd::GameObject* obj = scene.CreateObject("Plate");
  sd::GameObject* shards = scene.CreateObject("Shards", obj);
  // Off, so that isPlaying in the test can come only from Triggered.
  shards->AddComponent<sd::ParticleSystem>()->playOnAwake = false;
  shards->AddComponent<sd::ParticleSystemRenderer>();
  sd::GameObject* label = scene.CreateObject("Label", obj);
  auto* m = obj->AddComponent<game::Multiplier>();
  m->ps = shards->GetComponent<sd::ParticleSystem>();
  m->text = label->AddComponent<sd::Text>();
  m->mr = obj->AddComponent<sd::MeshRenderer>();
  m->Awake();  // the renderer beside the effect, once the fields are in place
  return {obj, m};
}

TEST(LevelFeedback, MultiplierPlateShowsItsFactorAndBreaks) {
  LoopGame g;
  g.PlayFirstLevel();
  Plate plate = MakePlate(g.w().scene());
  // The checks compare colours and not material pointers, so they hold whether a renderer draws
  // this material or a copy of it.
  auto mat = sd::Material::FromShader("Standard");
  mat->color = sd::Color(1, 0, 0, 1);
  plate.multiplier->Setup(mat, 3);
  EXPECT_EQ(plate.multiplier->text->text, "X3");
  EXPECT_EQ(plate.multiplier->mr->drawnMaterial()->color, mat->color);
  EXPECT_EQ(plate.multiplier->psr->drawnMaterial()->color, mat->color);

  // Triggered hands back the factor given to Setup and hides the plate and its label within the
  // call, before a frame runs.
  EXPECT_EQ(plate.multiplier->Triggered(), 3);
  EXPECT_FALSE(plate.multiplier->mr->enabled());
  EXPECT_FALSE(plate.multiplier->text->enabled());
  EXPECT_TRUE(plate.multiplier->ps->isPlaying());
  g.w().Frames(1);
  EXPECT_EQ(g.Count("sound", "name", "DestructGlass"), 1);
}

TEST(LevelFeedback, BonusMarkerDropsInForThreeSecondsAndANewCallStartsOver) {
  LoopGame g;
  g.PlayFirstLevel();
  sd::GameObject* marker = g.w().scene().CreateObject("Marker");
  // The place has to be set before the component is added, because origMultiplier is recorded at
  // that moment and is where the marker returns to.
  marker->transform().SetPosition({2, 30, 50});
  auto* bonus = marker->AddComponent<game::BonusController>();
  EXPECT_EQ(bonus->origMultiplier, sd::Vec3(2, 30, 50));

  const double called = g.w().time();
  bonus->ShowMultiplier();
  // The marker drops 1 s after the call and goes back 3 s later. Looking half a frame before and
  // after pins the drop to a single frame.
  g.Until(called + 1 - kFrame / 2);
  EXPECT_EQ(marker->transform().position().y, 30);
  g.Until(called + 1 + kFrame / 2);
  EXPECT_EQ(marker->transform().position(), sd::Vec3(2, 0, 50));
  // Half way, a new call: the first routine's return does not come.
  g.Until(called + 2.5);
  const double again = g.w().time();
  bonus->ShowMultiplier();
  // The first routine would have put the marker back at called + 4. The second call came at about
  // called + 2.5, so its own return is due near called + 6.5.
  g.Until(called + 4 + kFrame);
  EXPECT_EQ(marker->transform().position().y, 0) << "the stopped routine does not put it back";
  g.Until(again + 4 + kFrame / 2);
  EXPECT_EQ(marker->transform().position(), sd::Vec3(2, 30, 50));

  // The marker is put at its dropped height by hand; HideMultiplier has to lift it at once,
  // without a frame.
  marker->transform().SetPosition({2, 0, 50});
  bonus->HideMultiplier();
  EXPECT_EQ(marker->transform().position(), sd::Vec3(2, 30, 50));
}

TEST(LevelFeedback, BonusCylinderTurnsTo77DegreesInAThirdOfASecond) {
  LoopGame g;
  g.PlayFirstLevel();
  sd::GameObject* cyl = g.w().scene().CreateObject("Cylinder");
  sd::GameObject* master = g.w().scene().CreateObject("CylinderMaster", cyl);
  auto* bonus = cyl->AddComponent<game::BonusPointsController>();
  // Hit turns this child, not the object that holds the component.
  bonus->cylinderMaster = master;
  bonus->Hit();
  g.w().Seconds(0.15);
  // A steady turn would stand at about 35 degrees after 0.15 s; the wide bounds only ask that it
  // is under way.
  const float half = master->transform().eulerAngles().x;
  EXPECT_GT(half, 20);
  EXPECT_LT(half, 60);
  g.w().Seconds(0.2);
  EXPECT_NEAR(master->transform().eulerAngles().x, 77, 1e-3);
}

TEST(LevelFeedback, RingBurstsOnceAndIsGoneASecondLater) {
  LoopGame g;
  g.PlayFirstLevel();
  sd::Scene& scene = g.w().scene();
  sd::GameObject* obj = scene.CreateObject("Ring");
  sd::GameObject* torus = scene.CreateObject("Torus", obj);
  sd::GameObject* trig = scene.CreateObject("RingTrigger", obj);
  // Created at the top of the scene and not under the ring, so destroying the ring would not take
  // it along; it has to be removed separately.
  sd::GameObject* burstObj = scene.CreateObject("Burst");
  auto* burst = burstObj->AddComponent<sd::ParticleSystem>();
  burst->playOnAwake = false;
  auto* ring = obj->AddComponent<game::Ring>();
  ring->torusRing = torus;
  ring->ringTrigger = trig;
  ring->particleSystem = burst;
  // These references read as false once their object is destroyed, which the plain pointers cannot
  // tell.
  const sd::Ref<sd::GameObject> ringRef = obj, burstRef = burstObj;

  ring->BurstRing(nullptr);
  EXPECT_FALSE(trig->activeSelf());
  EXPECT_FALSE(torus->activeSelf());
  EXPECT_TRUE(burst->isPlaying());
  g.w().Seconds(0.5);
  // Switched on again by hand: a second burst that ran would switch it off, so an active trigger
  // shows that the call was ignored.
  trig->SetActive(true);
  ring->BurstRing(nullptr);
  EXPECT_TRUE(trig->activeSelf()) << "a second burst within the second does nothing";
  g.w().Seconds(0.6);
  EXPECT_FALSE(ringRef);
  EXPECT_FALSE(burstRef) << "the burst effect is removed with the ring";
}

}  // namespace
