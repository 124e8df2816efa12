// The HUD in the game scene: score and best score, the tutorial text gate,
// the hint over the first levels, confetti, colour animations, messages and
// the level-complete meter.
#include <gtest/gtest.h>

#include <set>

#include "core/Manager.h"
#include "platform/render/ParticleSystem.h"
#include "platform/services/Preferences.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenario/LoopScenarioGame.h"
#include "ui/ColorFlashing.h"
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
  EXPECT_TRUE(m().bestTriggered);
  EXPECT_EQ(NewBestMessages(), 0);

  // A later run with a stored best.
  m().bestTriggered = false;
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
  ui->tuteText->SetAlpha(0);
  m().gamesInSession = 3;
  ui->ShowTuteText("HOLD");
  EXPECT_NE(ui->tuteText->text, "HOLD");
  EXPECT_EQ(ui->tuteText->fadeTarget(), 0.0f);
  m().gamesInSession = 2;
  ui->ShowTuteText("HOLD");
  EXPECT_EQ(ui->tuteText->text, "HOLD");
  EXPECT_EQ(ui->tuteText->fadeTarget(), 1.0f);

  for (auto [realLevel, alpha] : {std::pair{0, 1.0f}, {1, 1.0f}, {2, 0.0f}, {7, 0.0f}}) {
    m().realLevel = realLevel;
    ui->SetupLevel(0, 0);
    EXPECT_EQ(ui->aboveText->fadeAlpha(), alpha) << "realLevel " << realLevel;
  }
}

TEST_F(Hud, ConfettiPlaysEveryEffectAndAnEmptyListDoesNothing) {
  ASSERT_EQ(ui->confettiPs.size(), 2u);
  ui->ShowConfetti();
  for (const auto& ps : ui->confettiPs) EXPECT_TRUE(ps->isPlaying());
  g.w().Frames(2);
  ui->ClearConfetti();
  for (const auto& ps : ui->confettiPs) EXPECT_EQ(ps->particleCount(), 0);
  ui->confettiPs.clear();
  ui->ShowConfetti();
}

TEST_F(Hud, ColorFlashingFollowsTheColourMeterAndItsSource) {
  game::ColorFlashing* cf = ui->bestTextCF.get();
  const sd::Color before = ui->bestText->color;
  cf->startAnimation();
  m().colorPercent = 1.0f;
  g.w().Frames(1);
  EXPECT_EQ(ui->bestText->color, cf->gradient.Evaluate(1.0f));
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
    m().totalRings = m().ringLimit;
    ui->OpenComplete(false);
    ui->ShowCompleteSeq(false);
    g.w().Seconds(0.4);
    seen.push_back(sd::PlayerPrefs::GetInt("character"));
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0, 0}));
}

TEST_F(Hud, StarIconsFlyInForEachStarPickedUpAndClearingKeepsTheTemplate) {
  ui->newStars->SetActive(true);
  game::NewStarsMeter* meter = ui->newStarsMeter.get();
  sd::GameObject* icons = meter->starsContainer.get();
  ASSERT_EQ(icons->childCount(), 0);
  m().starsPickedUp = 3;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const double t0 = g.w().time();
    meter->ShowMeter();
    g.w().Seconds(0.5 + 3 * 0.07 + 0.3);
    ASSERT_EQ(icons->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(icons->GetChild(i)->activeInHierarchy()) << "icon " << i << " shows";
      EXPECT_EQ(icons->GetChild(i)->GetComponent<sd::Text>()->fadeAlpha(), 1.0f);
    }
    int stars = 0;
    for (const auto* r : g.w().trace.Of("sound", "name", "Star")) stars += r->t > t0 ? 1 : 0;
    EXPECT_EQ(stars, 3);
    meter->stopAnimation();
    g.w().Frames(1);
    EXPECT_EQ(icons->childCount(), 0) << "every icon is removed";
    EXPECT_TRUE(meter->starUIPre) << "the icon template is not one of them";
  }
}

}  // namespace
