/*
 * Checks the analytics log, haptics, the random generator and the choice of save folder against
 * the values they must produce. Analytics and haptics are reached through their Get() accessors
 * while a TestWorld is alive, and their calls are read back from that world's trace. Analytics is
 * also read back from analytics.jsonl, which outlives the world that wrote it. Most random tests
 * use a generator of their own with a fixed seed, so their draws repeat from run to run.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/services/Analytics.h"
#include "platform/services/Haptics.h"
#include "platform/services/Random.h"
#include "platform/services/SaveFolder.h"
#include "support/TestWorld.h"

using namespace sd;
using sd::test::TempFolder;
using sd::test::TestWorld;
using sd::test::WorldOptions;
namespace fs = std::filesystem;

TEST(Analytics, EventsAreTracedAndAppendedAsJsonLines) {
  TempFolder save;
  {
    // The inner scope ends this world before the next one opens on the same folder, as two
    // launches of the game would.
    TestWorld w(WorldOptions{.saveDir = save.path()});
    Analytics::Get().Initialize();
    // Two frames of 1/30 s give the frame 2 and t 0.066667 expected in the records below.
    w.Frames(2);
    Analytics::Get().Start(0);
    Analytics::Get().Complete(1, "completed");
    // The level may be given as a number or as text; both are written as a JSON string.
    Analytics::Get().Complete("2", "skipped");
    Analytics::Get().Fail(2);

    const auto recs = w.trace.Of("analytics");
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs[0]->ToJson(), R"({"frame":2,"t":0.066667,"kind":"analytics","event":"start","level":"0"})");
    EXPECT_EQ(recs[1]->ToJson(),
              R"({"frame":2,"t":0.066667,"kind":"analytics","event":"complete","level":"1","status":"completed"})");
    EXPECT_EQ(recs[3]->ToJson(), R"({"frame":2,"t":0.066667,"kind":"analytics","event":"fail","level":"2"})");
    EXPECT_TRUE(w.trace.Of("log").empty());
  }
  // A second run appends to the same file.
  {
    TestWorld w(WorldOptions{.saveDir = save.path()});
    Analytics::Get().Initialize();
    Analytics::Get().Start(3);
  }
  std::istringstream lines(sd::test::ReadFile(save / "analytics.jsonl"));
  std::vector<nlohmann::json> events;
  for (std::string line; std::getline(lines, line);) events.push_back(nlohmann::json::parse(line));
  // Four events from the first run and one from the second, so index 4 is the second run's
  // Start(3).
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0]["event"], "start");
  EXPECT_EQ(events[0]["level"], "0");
  EXPECT_FALSE(events[0].contains("status"));
  EXPECT_EQ(events[2]["status"], "skipped");
  EXPECT_EQ(events[3]["event"], "fail");
  EXPECT_EQ(events[4]["level"], "3");
}

// The log stays bounded over a long life: past its size it moves to
// analytics.jsonl.1 whole, and no event of the current file is lost.
TEST(Analytics, TheFileIsRotatedPastItsSizeKeepingTheCurrentFileWhole) {
  TempFolder save;
  TestWorld w(WorldOptions{.saveDir = save.path()});
  Analytics& a = Analytics::Get();
  a.Initialize();
  // Small enough that a hundred events outgrow it several times: the oldest are gone from both
  // files by the end, so only the tail of the sequence is checked.
  a.SetRotateBytes(400);
  auto levels = [](const fs::path& f) {
    std::istringstream lines(sd::test::ReadFile(f));
    std::vector<int> out;
    for (std::string line; std::getline(lines, line);)
      out.push_back(std::stoi(nlohmann::json::parse(line)["level"].get<std::string>()));
    return out;
  };
  for (int i = 0; i < 100; ++i) a.Start(i);
  const std::vector<int> current = levels(save / "analytics.jsonl"), previous = levels(save / "analytics.jsonl.1");
  // The extra 100 bytes leave room for the one line that carries a file past its limit.
  EXPECT_LE(fs::file_size(save / "analytics.jsonl"), 400u + 100u);
  EXPECT_LE(fs::file_size(save / "analytics.jsonl.1"), 400u + 100u);
  // The newest events, in order and without a gap between the two files.
  ASSERT_FALSE(current.empty());
  ASSERT_FALSE(previous.empty());
  EXPECT_EQ(current.back(), 99);
  EXPECT_EQ(previous.back() + 1, current.front());
  for (size_t i = 1; i < current.size(); ++i) EXPECT_EQ(current[i], current[i - 1] + 1);
  for (size_t i = 1; i < previous.size(); ++i) EXPECT_EQ(previous[i], previous[i - 1] + 1);
  EXPECT_TRUE(w.trace.Of("log").empty());
}

TEST(Analytics, EventBeforeInitializeIsWarnedAndStillRecorded) {
  TestWorld w;
  Analytics::Get().Start(0);
  Analytics::Get().Fail(0);
  EXPECT_EQ(w.trace.Of("analytics").size(), 2u);
  EXPECT_EQ(Analytics::Get().events().size(), 2u);
  // Two early events give one warning, not one each.
  ASSERT_EQ(w.trace.Of("log", "level", "warning").size(), 1u);
  EXPECT_NE(w.Logs()[0].find("before Initialize"), std::string::npos);
}

TEST(Haptics, EveryKindIsRecordedTracedAndSentToTheSink) {
  TestWorld w;
  std::vector<HapticType> sunk;
  Haptics::Get().SetSink([&](HapticType t) { sunk.push_back(t); });
  const char* names[] = {"selection", "light", "medium", "heavy", "success", "warning", "failure"};
  for (const char* n : names) Haptics::Get().Trigger(n);
  Haptics::Get().Trigger("buzz");  // unknown: a warning, nothing played

  const auto recs = w.trace.Of("haptic");
  // Seven records for eight triggers: the unknown name leaves none.
  ASSERT_EQ(recs.size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(std::get<std::string>(*recs[i]->Find("type")), names[i]);
    // Turning the stored type back into its name shows that each name maps to its own type.
    EXPECT_EQ(HapticName(Haptics::Get().played()[i]), std::string(names[i]));
  }
  EXPECT_EQ(sunk, Haptics::Get().played());
  EXPECT_EQ(recs[4]->ToJson(), R"({"frame":0,"t":0.0,"kind":"haptic","type":"success"})");
  EXPECT_TRUE(w.trace.First("log", "level", "warning"));
}

TEST(Random, WholeNumbersExcludeTheUpperBoundDecimalsIncludeBoth) {
  Random r(42);
  std::map<int, int> seen;
  for (int i = 0; i < 3000; ++i) seen[r.Range(0, 3)]++;
  // Three distinct values with 0 lowest and 2 highest can only be 0, 1 and 2.
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen.begin()->first, 0);
  EXPECT_EQ(seen.rbegin()->first, 2);

  EXPECT_EQ(r.Range(5, 5), 5);
  // With the upper bound at or below the lower, whole numbers return the first argument.
  EXPECT_EQ(r.Range(5, 2), 5);
  for (int i = 0; i < 200; ++i) {
    // The widest span an int allows: its width, 4294967295, does not fit in an int. The lowest
    // value is written as a subtraction because 2147483648 is not an int literal.
    const int v = r.Range(-2147483647 - 1, 2147483647);
    EXPECT_LT(v, 2147483647);
  }

  // Decimals: the bounds themselves are reachable; check the mapping ends.
  float lo = 1, hi = 0;
  for (int i = 0; i < 20000; ++i) {
    const float v = r.Range(0.0f, 1.0f);
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_LT(lo, 0.001f);
  EXPECT_GT(hi, 0.999f);
  EXPECT_EQ(r.Range(2.5f, 2.5f), 2.5f);
  for (int i = 0; i < 100; ++i) {
    // Reversed decimal bounds still give a value between them, unlike reversed whole numbers.
    const float v = r.Range(3.0f, -3.0f);
    EXPECT_GE(v, -3.0f);
    EXPECT_LE(v, 3.0f);
  }
}

TEST(Random, SameSeedSameSequence) {
  auto draw = [](uint64_t seed) {
    Random r(seed);
    std::vector<float> out;
    // Mixing the kinds of draw also catches one that uses up the generator differently between
    // runs.
    for (int i = 0; i < 20; ++i) {
      out.push_back(float(r.Range(0, 1000)));
      out.push_back(r.value());
      const Vec3 p = r.insideUnitSphere();
      out.push_back(p.x);
      out.push_back(r.rotation().w);
    }
    r.Reseed();
    // Reseed must be repeatable too, since this draw is part of the compared sequence. Values
    // below a million convert to float exactly.
    out.push_back(float(r.Range(0, 1000000)));
    return out;
  };
  EXPECT_EQ(draw(7), draw(7));
  EXPECT_NE(draw(7), draw(8));
}

TEST(Random, SpheresAndRotationsAreWellFormed) {
  Random r(3);
  for (int i = 0; i < 500; ++i) {
    const Vec3 p = r.insideUnitSphere();
    // The small allowance is for float rounding of the length.
    EXPECT_LE(glm::length(p), 1.0f + 1e-6f);
    const Quat q = r.rotation();
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
  }
}

TEST(Random, TheEngineGeneratorIsSeededFromTheRunsSeed) {
  int first;
  {
    TestWorld w(WorldOptions{.seed = 99});
    // From so wide a range, two unrelated generators would hardly ever agree by chance. The first
    // world is gone before the second draws, so the match comes from the seed.
    first = Random::Get().Range(0, 1 << 30);
  }
  TestWorld w(WorldOptions{.seed = 99});
  EXPECT_EQ(Random::Get().seed(), 99u);
  EXPECT_EQ(Random::Get().Range(0, 1 << 30), first);
}

TEST(SaveFolder, FlagThenXdgThenHome) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  // Copied because setenv and unsetenv may invalidate the text getenv returned; the old pointers
  // serve afterwards only to tell whether the variable was set.
  const std::string keepXdg = oldXdg ? oldXdg : "", keepHome = oldHome ? oldHome : "";

  setenv("XDG_DATA_HOME", "/x/data", 1);
  setenv("HOME", "/home/p", 1);
  EXPECT_EQ(ResolveSaveDir("/my/saves"), fs::path("/my/saves"));
  EXPECT_EQ(ResolveSaveDir(""), fs::path("/x/data/stackdash"));
  // A relative XDG_DATA_HOME counts as unset, so HOME decides.
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(ResolveSaveDir(""), fs::path("/home/p/.local/share/stackdash"));
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(ResolveSaveDir(""), fs::path("/home/p/.local/share/stackdash"));
  unsetenv("HOME");
  // With no flag and neither variable, the result is an empty path.
  EXPECT_EQ(ResolveSaveDir(""), fs::path());

  // Both variables are unset by now, so one that was absent at the start needs no restoring.
  if (oldXdg) setenv("XDG_DATA_HOME", keepXdg.c_str(), 1);
  if (oldHome) setenv("HOME", keepHome.c_str(), 1);

  TempFolder tmp;
  // Both levels are missing at first, so parents must be created too.
  EXPECT_TRUE(EnsureFolder(tmp / "a/b"));
  EXPECT_TRUE(fs::is_directory(tmp / "a/b"));
  sd::test::WriteFile(tmp / "file", "x");
  std::string why;
  // A plain file already holds the name, so the call fails and fills in the reason; the pointer
  // for it is optional.
  EXPECT_FALSE(EnsureFolder(tmp / "file", &why));
  EXPECT_FALSE(why.empty());
}
