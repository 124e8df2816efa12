#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/services/AtomicFile.h"
#include "platform/services/Preferences.h"
#include "support/TestWorld.h"

using namespace sd;
using sd::test::ReadFile;
using sd::test::TempFolder;
using sd::test::TestWorld;
using sd::test::WorldOptions;
namespace fs = std::filesystem;

namespace {
int SavedValue(const fs::path& file, const std::string& key) {
  return nlohmann::json::parse(ReadFile(file)).at(key).get<int>();
}
}  // namespace

TEST(Preferences, ValuesPersistAcrossEnginesOnOneSaveFolder) {
  TempFolder save;
  {
    TestWorld w(WorldOptions{.saveDir = save.path()});
    EXPECT_FALSE(PlayerPrefs::HasKey("realLevel"));
    EXPECT_EQ(PlayerPrefs::GetInt("realLevel", 7), 7);
    PlayerPrefs::SetInt("realLevel", 4);
    PlayerPrefs::SetInt("sfx", 0);
    PlayerPrefs::SetInt("realLevel", 5);
  }
  EXPECT_EQ(SavedValue(save / "prefs.json", "realLevel"), 5);
  TestWorld w(WorldOptions{.saveDir = save.path()});
  EXPECT_TRUE(PlayerPrefs::HasKey("sfx"));
  EXPECT_EQ(PlayerPrefs::GetInt("sfx", 1), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("realLevel"), 5);
  EXPECT_FALSE(fs::exists(TemporaryFileFor(save / "prefs.json")));
}

// A level end sets several keys in one frame: the file holds all of them or
// none, so a kill can never leave "realLevel" advanced and "currentLevel"
// stale. One replace per frame that changed something, none otherwise.
TEST(Preferences, TheSetsOfOneFrameReachTheFileTogether) {
  TempFolder save;
  TestWorld w(WorldOptions{.saveDir = save.path()});
  int renames = 0;
  SetRenameFunctionForTesting([&](const fs::path& from, const fs::path& to) {
    ++renames;
    return ::rename(from.c_str(), to.c_str()) == 0;
  });
  PlayerPrefs::SetInt("realLevel", 1);
  PlayerPrefs::SetInt("currentLevel", 1);
  w.Frames(1);
  EXPECT_EQ(renames, 1);

  struct SetsThree : Component {
    void Update() override {
      if (Time::frameCount() != 2) return;
      PlayerPrefs::SetInt("realLevel", 2);
      PlayerPrefs::SetInt("currentLevel", 2);
      PlayerPrefs::SetInt("interLevel", 0);
      // Later in the same frame the file still holds the frame before.
      saw = ReadFile(Preferences::Get().file());
    }
    std::string saw;
  };
  auto* c = w.scene().CreateObject("setter")->AddComponent<SetsThree>();
  w.Frames(1);  // frame 1: no change, no write
  EXPECT_EQ(renames, 1);
  w.Frames(1);  // frame 2: three sets, one write
  SetRenameFunctionForTesting(nullptr);
  EXPECT_EQ(renames, 2);
  const auto before = nlohmann::json::parse(c->saw);
  EXPECT_EQ(before.at("realLevel"), 1);
  EXPECT_FALSE(before.contains("interLevel"));
  const auto after = nlohmann::json::parse(ReadFile(save / "prefs.json"));
  EXPECT_EQ(after, (nlohmann::json{{"realLevel", 2}, {"currentLevel", 2}, {"interLevel", 0}}));
}

TEST(Preferences, SetsBetweenTheLastFrameAndExitAreSaved) {
  TempFolder save;
  {
    TestWorld w(WorldOptions{.saveDir = save.path()});
    PlayerPrefs::SetInt("sfx", 0);
  }
  EXPECT_EQ(SavedValue(save / "prefs.json", "sfx"), 0);
}

// Two games on one save folder: neither removes nor replaces the other's
// temporary file, so neither makes the other's save fail. A temporary file
// of a process that is gone is cleared away.
TEST(Preferences, TwoProcessesOnOneFolderKeepTheirOwnTemporaryFiles) {
  TempFolder save;
  const fs::path file = save / "prefs.json";
  EXPECT_NE(TemporaryFileFor(file), file.string() + ".tmp");
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const fs::path liveTmp = file.string() + ".tmp." + std::to_string(::getppid());
  const fs::path deadTmp = file.string() + ".tmp." + std::to_string(gone);
  sd::test::WriteFile(liveTmp, "{\"half");
  sd::test::WriteFile(deadTmp, "{\"half");
  sd::test::WriteFile(file.string() + ".tmp", "{\"half");
  TestWorld w(WorldOptions{.saveDir = save.path()});
  EXPECT_TRUE(fs::exists(liveTmp)) << "another running game's write in progress";
  EXPECT_FALSE(fs::exists(deadTmp));
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
  PlayerPrefs::SetInt("realLevel", 3);
  w.Frames(1);
  EXPECT_EQ(SavedValue(file, "realLevel"), 3);
  EXPECT_TRUE(fs::exists(liveTmp));
}

TEST(Preferences, EveryWriteIsTracedInOrder) {
  TestWorld w;
  w.Frames(3);
  PlayerPrefs::SetInt("realLevel", 1);
  PlayerPrefs::SetInt("realLevel", 1);
  const auto recs = w.trace.Of("prefs");
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0]->ToJson(), R"({"frame":3,"t":0.1,"kind":"prefs","key":"realLevel","value":1})");
}

TEST(Preferences, WithoutSaveFolderValuesStayInMemory) {
  TestWorld w;
  PlayerPrefs::SetInt("vibe", 0);
  EXPECT_EQ(PlayerPrefs::GetInt("vibe", 1), 0);
  EXPECT_TRUE(Preferences::Get().file().empty());
  EXPECT_FALSE(fs::exists("prefs.json"));
}

TEST(Preferences, KeysNeverBecomePaths) {
  TempFolder save;
  {
    TestWorld w(WorldOptions{.saveDir = save.path()});
    PlayerPrefs::SetInt("../escape", 1);
    PlayerPrefs::SetInt("/etc/x", 2);
  }
  // Only the store's own file is in the folder, and nothing beside it.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(save.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"prefs.json"});
  EXPECT_FALSE(fs::exists(save.path().parent_path() / "escape"));
  TestWorld w(WorldOptions{.saveDir = save.path()});
  EXPECT_EQ(PlayerPrefs::GetInt("../escape"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("/etc/x"), 2);
}

// A kill between writing the temporary file and renaming it: the complete
// old file is what the next launch reads.
TEST(Preferences, InterruptedWriteLeavesTheOldValue) {
  TempFolder save;
  {
    TestWorld w(WorldOptions{.saveDir = save.path()});
    PlayerPrefs::SetInt("realLevel", 3);
  }
  sd::test::WriteFile(save / "prefs.json.tmp", R"({"realLevel": 4, "sf)");
  {
    TestWorld w(WorldOptions{.saveDir = save.path()});
    EXPECT_EQ(PlayerPrefs::GetInt("realLevel"), 3);
    EXPECT_TRUE(w.trace.Of("log").empty()) << "a stale temporary file is not a corrupt store";
    EXPECT_FALSE(fs::exists(save / "prefs.json.tmp"));

    // A rename that fails (a full disk, a kill): the file keeps the old value,
    // the run keeps the new one and says it was not saved.
    SetRenameFunctionForTesting([](const fs::path&, const fs::path&) { return false; });
    PlayerPrefs::SetInt("realLevel", 9);
    w.Frames(1);
    SetRenameFunctionForTesting(nullptr);
    EXPECT_EQ(PlayerPrefs::GetInt("realLevel"), 9);
    EXPECT_EQ(SavedValue(save / "prefs.json", "realLevel"), 3);
    EXPECT_FALSE(fs::exists(TemporaryFileFor(save / "prefs.json")));
    ASSERT_FALSE(w.trace.Of("log").empty());
    EXPECT_NE(w.Logs().back().find("not saved"), std::string::npos);
  }
  TestWorld w(WorldOptions{.saveDir = save.path()});
  EXPECT_EQ(PlayerPrefs::GetInt("realLevel"), 3);
}

TEST(Preferences, UnreadableFileIsKeptAsideAndPlayGoesOnFromDefaults) {
  struct Case {
    const char* name;
    const char* contents;
  };
  const Case cases[] = {
      {"truncated", R"({"realLevel": 4, "sf)"},
      {"not an object", "[1, 2, 3]"},
      {"binary", "\x01\x02\xff\xfe"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder save;
    sd::test::WriteFile(save / "prefs.json", c.contents);
    TestWorld w(WorldOptions{.saveDir = save.path()});
    EXPECT_FALSE(PlayerPrefs::HasKey("realLevel"));
    EXPECT_EQ(ReadFile(save / "prefs.json.corrupt"), c.contents);
    const TraceRecord* warn = w.trace.First("log", "level", "warning");
    ASSERT_TRUE(warn);
    EXPECT_NE(std::get<std::string>(*warn->Find("text")).find("prefs.json.corrupt"), std::string::npos);
    // The next write makes a sound file again.
    PlayerPrefs::SetInt("realLevel", 1);
    w.Frames(1);
    EXPECT_EQ(SavedValue(save / "prefs.json", "realLevel"), 1);
  }
}

TEST(Preferences, SecondCorruptFileDoesNotReplaceTheFirst) {
  TempFolder save;
  sd::test::WriteFile(save / "prefs.json", "first {");
  { TestWorld w(WorldOptions{.saveDir = save.path()}); }
  sd::test::WriteFile(save / "prefs.json", "second {");
  { TestWorld w(WorldOptions{.saveDir = save.path()}); }
  EXPECT_EQ(ReadFile(save / "prefs.json.corrupt"), "first {");
  EXPECT_EQ(ReadFile(save / "prefs.json.corrupt.2"), "second {");
}

TEST(Preferences, NonWholeNumbersAreIgnoredAndTheRestIsKept) {
  TempFolder save;
  const char* text = R"({"realLevel": 4, "sfx": "on", "vibe": 1.5, "big": 99999999999, "stars": 2})";
  sd::test::WriteFile(save / "prefs.json", text);
  TestWorld w(WorldOptions{.saveDir = save.path()});
  EXPECT_EQ(PlayerPrefs::GetInt("realLevel"), 4);
  EXPECT_EQ(PlayerPrefs::GetInt("stars"), 2);
  EXPECT_FALSE(PlayerPrefs::HasKey("sfx"));
  EXPECT_FALSE(PlayerPrefs::HasKey("vibe"));
  EXPECT_FALSE(PlayerPrefs::HasKey("big"));
  EXPECT_EQ(ReadFile(save / "prefs.json.corrupt"), text);
  EXPECT_TRUE(w.trace.First("log", "level", "warning"));
}

// Kept evidence is never overwritten, whichever path kept it.
TEST(Preferences, BadEntriesNeverOverwriteAnEarlierCorruptFile) {
  TempFolder save;
  sd::test::WriteFile(save / "prefs.json", "first {");
  { TestWorld w(WorldOptions{.saveDir = save.path()}); }
  const char* bad = R"({"realLevel": "x"})";
  sd::test::WriteFile(save / "prefs.json", bad);
  { TestWorld w(WorldOptions{.saveDir = save.path()}); }
  EXPECT_EQ(ReadFile(save / "prefs.json.corrupt"), "first {");
  EXPECT_EQ(ReadFile(save / "prefs.json.corrupt.2"), bad);
}
