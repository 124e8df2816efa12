// The HUD in the game scene: score and best score, the tutorial text gate,
// the hint over the first levels, confetti, colour animations, messages and
// the level-complete meter.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "core/Manager.h"
#include "platform/render/ParticleSystem.h"
#include "platform/services/Preferences.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenario/LoopScenarioGame.h"
#include "ui/CollectedController.h"
#include "ui/ColorFlashing.h"
#include "ui/DiamondShower.h"
#include "ui/LevelComplete.h"
#include "ui/MessageController.h"
#include "ui/NewStarsMeter.h"
#include "ui/UIController.h"

using loop_test::LoopGame;

namespace {

class Hud : public ::testing::Test {
 protected:
  void SetUp() override {
    g.Until(1.0);
    ui = g.w().scene().Find("Canvas")->GetComponent<game::UIController>();
    mess = ui->messController.get();
  }
  game::Manager& m() { return g.manager(); }
  // The message is counted by its sound. The total runs over the whole game, so it stays at 1 when
  // a later score brings no new message.
  int NewBestMessages() { return g.Count("sound", "name", "NewBest"); }

  LoopGame g;
  game::UIController* ui = nullptr;
  game::MessageController* mess = nullptr;
};

TEST_F(Hud, BestScoreIsStoredAndAnnouncedOnlyOncePerRunAndNotOnAFreshInstall) {
  // Fresh install: stored best 0, no message.
  ui->UpdatePoints(10);
  g.w().Seconds(0.5);
  EXPECT_EQ(ui->scoreText->text, "10");
  EXPECT_EQ(sd::PlayerPrefs::GetInt("bestScore"), 10);
  // The flag is set even though no message came, so this run counts as announced from here on.
  EXPECT_TRUE(m().bestTriggered);
  EXPECT_EQ(NewBestMessages(), 0);

  // A later run with a stored best.
  m().bestTriggered = false;
  // Clearing the flag and the score makes a new run while the stored best of 10 stays. Then 5 is
  // below it, 5 + 6 = 11 beats it and brings the message, and 11 + 4 = 15 is stored silently
  // because the flag is set again.
  m().score = 0;
  ui->UpdatePoints(5);
  EXPECT_EQ(sd::PlayerPrefs::GetInt("bestScore"), 10) << "not beaten";
  ui->UpdatePoints(6);
  g.w().Seconds(0.5);
  EXPECT_EQ(sd::PlayerPrefs::GetInt("bestScore"), 11);
  EXPECT_EQ(NewBestMessages(), 1);
  ui->UpdatePoints(4);
  g.w().Seconds(0.5);
  EXPECT_EQ(sd::PlayerPrefs::GetInt("bestScore"), 15) << "stored without a second message";
  EXPECT_EQ(NewBestMessages(), 1);

  ui->NewBest(false);
  EXPECT_TRUE(m().bestTriggered) << "NewBest(false) changes nothing";
  // Passing true clears the flag, so a message can come again, and starts the colour animation,
  // which ends by itself.
  ui->NewBest(true);
  EXPECT_FALSE(m().bestTriggered);
  EXPECT_TRUE(ui->bestTextCF->gradientAni);
  g.w().Seconds(2.1);
  EXPECT_FALSE(ui->bestTextCF->gradientAni) << "StopBest 2 s later";

  ui->ChangeNewBest(true);
  EXPECT_EQ(ui->bestText->text, "BEST");
  EXPECT_EQ(ui->bestScoreText->text, "15");
}

TEST_F(Hud, TutorialTextOnlyInTheFirstThreeGamesAndHintOnlyOnTheFirstTwoLevels) {
  // Starting from alpha 0 makes a refused call visible: the fade target is still 0 afterwards.
  ui->tuteText->SetAlpha(0);
  m().gamesInSession = 3;
  ui->ShowTuteText("HOLD");
  EXPECT_NE(ui->tuteText->text, "HOLD");
  EXPECT_EQ(ui->tuteText->fadeTarget(), 0.0f);
  m().gamesInSession = 2;
  ui->ShowTuteText("HOLD");
  EXPECT_EQ(ui->tuteText->text, "HOLD");
  EXPECT_EQ(ui->tuteText->fadeTarget(), 1.0f);

  // The arguments of SetupLevel stay the same, so realLevel alone decides. The alpha is read
  // without a frame in between: the hint has to be switched at once, not faded.
  for (auto [realLevel, alpha] : {std::pair{0, 1.0f}, {1, 1.0f}, {2, 0.0f}, {7, 0.0f}}) {
    m().realLevel = realLevel;
    ui->SetupLevel(0, 0);
    EXPECT_EQ(ui->aboveText->fadeAlpha(), alpha) << "realLevel " << realLevel;
  }
}

TEST_F(Hud, ConfettiPlaysEveryEffectAndAnEmptyListDoesNothing) {
  // Without this guard the loops below would pass on an empty list without checking anything.
  ASSERT_EQ(ui->confettiPs.size(), 2u);
  ui->ShowConfetti();
  for (const auto& ps : ui->confettiPs) EXPECT_TRUE(ps->isPlaying());
  // Gives the effects time to emit, so that the count of 0 comes from ClearConfetti and not from a
  // late start.
  g.w().Frames(2);
  ui->ClearConfetti();
  for (const auto& ps : ui->confettiPs) EXPECT_EQ(ps->particleCount(), 0);
  ui->confettiPs.clear();
  // No check follows: the test passes if the call returns normally with nothing to play.
  ui->ShowConfetti();
}

TEST_F(Hud, ColorFlashingFollowsTheColourMeterAndItsSource) {
  game::ColorFlashing* cf = ui->bestTextCF.get();
  const sd::Color before = ui->bestText->color;
  cf->startAnimation();
  m().colorPercent = 1.0f;
  g.w().Frames(1);
  EXPECT_EQ(ui->bestText->color, cf->gradient.Evaluate(1.0f));
  // While regTap is set the running animation ignores colorPercent, so 0.5 is not taken over and
  // the colour for 1.0 stays.
  m().regTap = true;
  m().colorPercent = 0.5f;
  g.w().Frames(1);
  EXPECT_EQ(ui->bestText->color, cf->gradient.Evaluate(1.0f)) << "held while a tap is registered";
  cf->stopAnimation();
  EXPECT_EQ(ui->bestText->color, cf->origColor);

  // A source outside 0..2 never colours anything.
  m().regTap = false;
  cf->sourceInt = 5;
  ui->bestText->color = before;
  cf->startAnimation();
  g.w().Frames(1);
  cf->stopAnimation();
  EXPECT_EQ(ui->bestText->color, before);
}

TEST_F(Hud, BadgeTexts) {
  mess->ShowPercent("Fail");
  EXPECT_EQ(mess->recoveryText->text, "TRY AGAIN");
  mess->ShowPercent("Whatever");
  EXPECT_EQ(mess->recoveryText->text, "TRY AGAIN") << "other strings keep the text";
  // PerfectHead takes the number from the manager's percentIs. A whole percentage shows no
  // decimals, a fraction keeps them.
  for (auto [percent, shown] : {std::pair{50.0f, "50%"}, {33.5f, "33.5%"}}) {
    m().percentIs = percent;
    mess->PerfectHead();
    EXPECT_EQ(mess->recoveryText->text, shown);
  }
  // Hidden during the pop, the routine still starts the pulse; the next
  // HidePercent stops it.
  mess->HidePercent();
  g.w().Seconds(0.5);
  EXPECT_TRUE(sd::Tween::IsRunning(mess->recovery, sd::TweenKind::Scale));
  mess->HidePercent();
  EXPECT_FALSE(sd::Tween::IsRunning(mess->recovery));
  EXPECT_EQ(mess->recoveryText->fadeTarget(), 0.0f);
}

TEST_F(Hud, EncourageShowsEachOfItsWords) {
  std::set<std::string> seen;
  // With random, even picks the chance that a given word is still missing after 200 calls is 0.8
  // to the power 200, about 4e-20. Comparing whole sets also catches a word that is not among the
  // five.
  for (int i = 0; i < 200; ++i) {
    mess->Encourage();
    seen.insert(mess->encorageText->text);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"NICE", "BOOM", "AMAZE", "SWEET", "OMG"}));
}

TEST_F(Hud, BannersAndCountIn) {
  mess->ShowSkipped();
  EXPECT_EQ(mess->endWinText->text, "Level\nSkipped");
  mess->StartMultiplier(3);
  EXPECT_EQ(mess->multiplierText->text, "X3");
  mess->ShowTryAgain();
  // This banner and the count-in get a frame before they are read; the skipped and multiplier
  // texts have to be there as soon as the call returns.
  g.w().Frames(1);
  EXPECT_EQ(mess->mainText->text, "Try\nAgain");
  EXPECT_TRUE(mess->mainCont->activeSelf());
  mess->StartSeq();
  g.w().Frames(1);
  EXPECT_EQ(mess->startSeqText->text, "READY");
  g.w().Seconds(1.3);
  EXPECT_EQ(mess->startSeqText->text, "GO!");
  EXPECT_EQ(mess->startSeqText->color, mess->startColor);
}

// The cases run one after another in the same game, each timed from its own t0. The 120 frames
// cover 4 s, which is past the latest expected change, the end of the count-in pulse at 3.4 s.
TEST_F(Hud, MessageRoutinesKeepTheirWaits) {
  // Times from the call: the first frame with a scale tween on the object,
  // the frame its text starts fading out, the frame after which no scale tween
  // runs any more, and the sound it plays (-1: none within 4 s).
  struct Case {
    const char* name;
    std::function<void()> start;
    sd::Ref<sd::GameObject> obj;
    sd::Ref<sd::Text> text;
    double pulseOn, fadeOut, pulseOff;
    const char* sound;
    double soundAt;
  };
  const Case cases[] = {
      {"main banner", [&] { mess->ShowFull(); }, mess->main_, mess->mainText, 0.4, -1, 1.6, nullptr, 0},
      {"praise", [&] { mess->Encourage(); }, mess->encorage, mess->encorageText, 0.4, 1.6, 1.6, nullptr, 0},
      {"new best", [&] { mess->NewBest(); }, mess->newBest, mess->newBestText, 0.4, 1.6, 1.6, "NewBest", 0},
      {"end banner", [&] { mess->ShowSkipped(); }, mess->endWinSeq, mess->endWinText, 0.2, 1.8, 1.8, nullptr, 0},
      {"multiplier", [&] { mess->StartMultiplier(2); }, mess->multiplier, mess->multiplierText, 0, 2.0, 2.3, "Bonus2",
       1.0},
      {"count-in", [&] { mess->StartSeq(); }, mess->startSeq, mess->startSeqText, 0, 2.4, 3.4, nullptr, 0},
      {"badge", [&] { mess->PerfectHead(); }, mess->recovery, mess->recoveryText, 0.4, -1, -1, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double t0 = g.w().time();
    c.start();
    double pulseOn = -1, fadeOut = -1, lastPulse = -1;
    bool shown = false, pulsing = false, pulsed = false, faded = false;
    for (int i = 0; i < 120; ++i) {
      g.w().Frames(1);
      // The clock already stands at the next frame when Frames returns, so one frame is taken off.
      const double at = g.w().time() - loop_test::kFrame - t0;  // the frame just run
      pulsing = sd::Tween::IsRunning(c.obj, sd::TweenKind::Scale);
      if (pulsing && !pulsed) pulseOn = at, pulsed = true;
      if (pulsing) lastPulse = at;
      const float target = c.text->fadeTarget();
      // The fade target can be 0 before a text appears as well. A fade out counts only once the
      // target has been 1; otherwise the first frame could be taken for it.
      if (target == 1.0f) shown = true;
      if (shown && target == 0.0f && !faded) fadeOut = at, faded = true;
    }
    // A pulse still running in the last frame gives -1, as expected for the badge. Otherwise the
    // pulse ends one frame after the last frame that had a tween, so a last pulse one frame before
    // 1.6 gives 1.6.
    const double pulseOff = pulsing ? -1 : lastPulse + loop_test::kFrame;
    EXPECT_NEAR(pulseOn, c.pulseOn, 1e-6);
    EXPECT_NEAR(fadeOut, c.fadeOut, 1e-6);
    EXPECT_NEAR(pulseOff, c.pulseOff, 1e-6);
    if (c.sound) {
      // The search starts at t0, so the same sound from an earlier case is not matched.
      EXPECT_NEAR(g.TimeOf("sound", "name", c.sound, t0) - t0, c.soundAt, 1e-6);
    }
  }
}

TEST_F(Hud, CompleteMeterCountsAwardsOnTheNextWinAndShowsOnlyTheButtonAfterAFailure) {
  game::LevelComplete* panel = ui->levelComplete.get();
  struct Case {
    int total, collected;
    const char* plus;
    const char* toGo;
  };
  // ringLimit 400
  for (const Case c : {Case{0, 12, "+12", "388 TO GO"}, Case{390, 10, "+10", "0 TO GO"}, Case{390, 25, "+25", "0"}}) {
    m().totalRings = c.total;
    m().collectedRings = c.collected;
    ui->OpenComplete(false);
    ui->ShowCompleteSeq(false);
    g.w().Seconds(0.4);
    EXPECT_EQ(panel->justCollText->text, c.plus);
    EXPECT_EQ(panel->toGoText->text, c.toGo);
    EXPECT_EQ(m().totalRings, c.total + c.collected);
  }

  // The meter was past full when the screen opened: the next win awards.
  const int character = sd::PlayerPrefs::GetInt("character");
  // The total still stands at 415 from the last row, so this opening finds the meter full.
  m().collectedRings = 7;
  ui->OpenComplete(false);
  ui->ShowCompleteSeq(false);
  g.w().Seconds(0.4);
  EXPECT_EQ(panel->toGoText->text, "NEW CHARACTER!");
  EXPECT_EQ(m().totalRings, 0) << "that level's collectibles are dropped too";
  EXPECT_EQ(sd::PlayerPrefs::GetInt("character"), character + 1);
  EXPECT_GE(g.w().trace.Of("sound", "name", "NewZone").size(), 1u);

  // After a failure: no counts, "RETRY", the button revealed.
  m().totalRings = 100;
  ui->NextTapped();
  ui->OpenComplete(true);
  // OpenComplete locks the button and the sequence unlocks it, so ShowCompleteSeq has to follow
  // for the player to get on.
  EXPECT_FALSE(panel->button->interactable);
  ui->ShowCompleteSeq(true);
  g.w().Seconds(0.4);
  EXPECT_EQ(m().totalRings, 100);
  EXPECT_EQ(panel->buttonText->text, "RETRY");
  EXPECT_EQ(panel->toGoText->fadeAlpha(), 0.0f);
  EXPECT_TRUE(panel->button->interactable);
  EXPECT_EQ(panel->buttonText->fadeAlpha(), 1.0f);
  EXPECT_EQ(panel->buttonImage->fadeAlpha(), 0.0f) << "the button shows as its label";
}

TEST_F(Hud, CharacterStepsThroughFourAndWrapsFromAnythingAbove) {
  std::vector<int> seen;
  for (int stored : {0, 1, 2, 3, 9}) {
    sd::PlayerPrefs::SetInt("character", stored);
    // A total equal to the limit already counts as full. The award empties the meter, so it is
    // filled again for each stored value.
    m().totalRings = m().ringLimit;
    ui->OpenComplete(false);
    ui->ShowCompleteSeq(false);
    g.w().Seconds(0.4);
    seen.push_back(sd::PlayerPrefs::GetInt("character"));
  }
  // Both 3 and 9 lead to 0. This is a reset and not a remainder, which for 9 would give (9 + 1) %
  // 4 = 2.
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0, 0}));
}

TEST_F(Hud, GemShowerCountsOnePerFrameWithAGemSoundEveryTenthOfASecond) {
  auto* shower = g.w().scene().Find("Canvas")->AddComponent<game::DiamondShower>();
  // The component is added in code, so its link to the level manager has to be set before the
  // routines start.
  shower->levelManager = &g.levelManager();
  const int before = m().collectedRings;
  const double t0 = g.w().time();
  // A routine runs up to its first wait inside StartRoutine, so the first gem is counted before a
  // frame has passed.
  shower->StartRoutine(shower->GemIncrease(10));
  shower->StartRoutine(shower->GemSound(10));
  EXPECT_EQ(m().collectedRings, before + 1);
  g.w().Frames(3);  // the call belongs to the first of these frames
  EXPECT_EQ(m().collectedRings, before + 3) << "one a frame";
  // One second is about 30 frames, far more than the seven gems left, so this also shows that the
  // count stops at 10.
  g.w().Seconds(1.0);
  EXPECT_EQ(m().collectedRings, before + 10);
  EXPECT_EQ(ui->collectedController->collectedText->text, std::to_string(before + 10));
  EXPECT_EQ(g.Count("sound", "name", "Ring"), 0) << "counted without the ring sound";
  std::vector<double> gems;
  for (const auto* r : g.w().trace.Of("sound", "name", "GemPickup")) gems.push_back(r->t - t0);
  // The division is in whole numbers: 10 / 4 gives 2 sounds, at 0 and 0.1 s.
  ASSERT_EQ(gems.size(), 2u) << "10 / 4 one-shots";
  EXPECT_NEAR(gems[0], 0, 1e-6);
  EXPECT_NEAR(gems[1], 0.1, 1e-6);
}

TEST_F(Hud, StarIconsFlyInForEachStarPickedUpAndClearingKeepsTheTemplate) {
  ui->newStars->SetActive(true);
  game::NewStarsMeter* meter = ui->newStarsMeter.get();
  sd::GameObject* icons = meter->starsContainer.get();
  ASSERT_EQ(icons->childCount(), 0);
  m().starsPickedUp = 3;
  // The second round works only if the template outlived the clearing, and its count of 3 would be
  // off if old icons had stayed.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const double t0 = g.w().time();
    meter->ShowMeter();
    // Half a second of lead, 0.07 s for each of the three stars and 0.3 s to spare: 1.01 s in all.
    g.w().Seconds(0.5 + 3 * 0.07 + 0.3);
    ASSERT_EQ(icons->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(icons->GetChild(i)->activeInHierarchy()) << "icon " << i << " shows";
      EXPECT_EQ(icons->GetChild(i)->GetComponent<sd::Text>()->fadeAlpha(), 1.0f);
    }
    int stars = 0;
    // The trace keeps the sounds of both rounds, so those from before this round's start are left
    // out.
    for (const auto* r : g.w().trace.Of("sound", "name", "Star")) stars += r->t > t0 ? 1 : 0;
    EXPECT_EQ(stars, 3);
    meter->stopAnimation();
    g.w().Frames(1);
    EXPECT_EQ(icons->childCount(), 0) << "every icon is removed";
    EXPECT_TRUE(meter->starUIPre) << "the icon template is not one of them";
  }
}

}  // namespace
