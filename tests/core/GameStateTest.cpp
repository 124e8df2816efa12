// The two global objects: the first copy is the instance, a second removes
// its own object without touching the store; the level records.
#include <gtest/gtest.h>

#include "core/Globals.h"
#include "core/Manager.h"
#include "platform/services/Preferences.h"
#include "support/TestWorld.h"

namespace {

TEST(GameState, SecondManagerRemovesItselfAndNeverTouchesTheStore) {
  sd::test::TestWorld w;
  auto* first = w.scene().CreateObject("Manager")->AddComponent<game::Manager>();
  EXPECT_EQ(game::Manager::instance.get(), first);
  EXPECT_TRUE(w.Logged("--------- MANAGER AWAKE -------------"));
  // Changed after the first manager has woken, to serve as markers: if the second copy wrote its
  // defaults, "stars" would exist again.
  sd::PlayerPrefs::DeleteKey("stars");
  sd::PlayerPrefs::SetInt("vibe", 0);

  sd::GameObject* other = w.scene().CreateObject("Manager2");
  other->AddComponent<game::Manager>();
  // The duplicate is looked up only after a frame has run, by which time its removal must have
  // taken effect.
  w.Frames(1);
  EXPECT_FALSE(w.scene().Find("Manager2"));
  EXPECT_EQ(game::Manager::instance.get(), first);
  EXPECT_FALSE(sd::PlayerPrefs::HasKey("stars")) << "the second copy wrote no defaults";
  EXPECT_EQ(sd::PlayerPrefs::GetInt("vibe"), 0);
  EXPECT_EQ(w.Logs().size(), 1u + 0u + 3u) << "one wake line, then the first copy's SetData lines";
}

TEST(GameState, GlobalsBuildsTwelveRecordsFromFourColoursAndASecondCopyGoes) {
  sd::test::TestWorld w;
  sd::GameObject* o = w.scene().CreateObject("Globals");
  // On an inactive object the component does not wake when it is added, so UIColors is filled
  // before the records are built from it on activation.
  o->SetActive(false);  // fields first, as the scene sets them
  auto* g = o->AddComponent<game::Globals>();
  const std::vector<sd::Color> colours = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
  g->UIColors = colours;
  o->SetActive(true);
  ASSERT_EQ(game::Globals::instance.get(), g);
  EXPECT_TRUE(w.Logged("--------- Globals AWAKE -------------"));
  ASSERT_EQ(g->levels.size(), 12u);
  // Integer division gives each colour three records in a row: 0 to 2 take the first colour and 9
  // to 11 the fourth.
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(g->levels[static_cast<size_t>(i)].uiColor, colours[static_cast<size_t>(i / 3)]) << i;

  sd::GameObject* second = w.scene().CreateObject("Globals2");
  second->AddComponent<game::Globals>();
  w.Frames(1);
  EXPECT_FALSE(w.scene().Find("Globals2"));
  EXPECT_EQ(game::Globals::instance.get(), g);

  // The launch picks the record of the stored level.
  sd::PlayerPrefs::SetInt("currentLevel", 2);
  w.scene().CreateObject("Manager")->AddComponent<game::Manager>();
  w.Frames(1);
  // Stored level 2 falls in the first group, since 2 / 3 is 0.
  EXPECT_EQ(g->currentLevel.uiColor, colours[0]);
  EXPECT_EQ(g->currentLevel.name, "Level 2");
  EXPECT_EQ(game::Manager::instance->level, 2);
}

// Here the object is active when the component is added, so it wakes with no colours at all. It
// still builds twelve records, and the last one is white.
TEST(GameState, TooFewColoursLeaveTheRestWhiteWithAWarning) {
  sd::test::TestWorld w;
  auto* g = w.scene().CreateObject("Globals")->AddComponent<game::Globals>();
  EXPECT_EQ(g->levels.size(), 12u);
  EXPECT_EQ(g->levels[11].uiColor, sd::Color::White());
  // Index 99 is brought down to the last record, 11, whose name counts from zero.
  EXPECT_EQ(g->LevelAt(99).name, "Level 11") << "look-ups stay inside the table";
  bool warned = false;
  for (const auto& line : w.Logs()) warned = warned || line.find("UIColors") != std::string::npos;
  EXPECT_TRUE(warned);
}

}  // namespace
