// `stackdash bench`: the game it plays is the game a headless run plays, the
// same in every run with one seed; its figures hang together; bad input stops
// it with a message. Times themselves are never judged here.
#include <gtest/gtest.h>

#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/Bench.h"
#include "support/HeadlessPlay.h"
#include "support/TestWorld.h"

using sd::test::ReadFile;
using sd::test::TempFolder;
namespace fs = std::filesystem;

namespace {

using sd::test::ExeResult;

ExeResult Exe(const std::vector<std::string>& args) { return sd::test::RunHeadlessExe(args); }

const std::string kContent = sd::test::ShippedContent().string();
const std::string kScript = sd::test::Fixture("levels/level0_finish.json").string();

std::string Fnv(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

nlohmann::json BenchJson(const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"bench", "--content", kContent, "--json"};
  args.insert(args.end(), extra.begin(), extra.end());
  const ExeResult r = Exe(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return nlohmann::json::parse(r.out);
}

}  // namespace

TEST(BenchMode, PlaysTheSameGameAsAHeadlessRunInEveryRun) {
  // Frame 300 is past the start of the level: the runner is moving by then.
  const std::vector<std::string> level = {"--level", "levels/level0.json", "--frames", "300", "--seed", "7"};
  std::vector<std::string> args = level;
  args.insert(args.end(), {"--runs", "2"});
  const nlohmann::json first = BenchJson(args);
  const nlohmann::json second = BenchJson(args);
  ASSERT_EQ(first["levels"].size(), 1u);
  const nlohmann::json& a = first["levels"][0];
  const nlohmann::json& b = second["levels"][0];
  EXPECT_TRUE(a["trace"]["sameEveryRun"]);
  EXPECT_TRUE(b["trace"]["sameEveryRun"]);
  EXPECT_EQ(a["trace"]["fingerprint"], b["trace"]["fingerprint"]);
  EXPECT_GT(a["trace"]["records"].get<int>(), 5);
  // The level's finishing script is played by default.
  EXPECT_EQ(fs::path(a["input"].get<std::string>()).filename(), "level0_finish.json");

  // The fingerprint is that of the trace file a plain headless run writes.
  TempFolder tmp;
  const ExeResult run =
      Exe({"--headless", "--content", kContent, "--level", "levels/level0.json", "--frames", "300", "--seed", "7",
           "--input", kScript, "--save-dir", tmp.path().string(), "--trace", (tmp / "trace.jsonl").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(a["trace"]["fingerprint"], Fnv(ReadFile(tmp / "trace.jsonl")));

  // Another script is another game.
  TempFolder other;
  sd::test::WriteFile(other / "idle.json", "[]");
  std::vector<std::string> idle = level;
  idle.insert(idle.end(), {"--runs", "1", "--input", (other / "idle.json").string()});
  EXPECT_NE(BenchJson(idle)["levels"][0]["trace"]["fingerprint"], a["trace"]["fingerprint"]);
}

TEST(BenchMode, FiguresHangTogether) {
  const nlohmann::json out = BenchJson({"--frames", "60", "--runs", "3"});
  // By default every shipped level, in name order.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(fs::path(kContent) / "levels")) names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(out["levels"].size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const nlohmann::json& l = out["levels"][i];
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(l["name"], names[i]);
    EXPECT_EQ(l["runs"], 3);
    EXPECT_EQ(l["frames"], 60);
    EXPECT_NEAR(l["gameSeconds"].get<double>(), 2.0, 1e-6);
    const nlohmann::json& f = l["frameMs"];
    EXPECT_GT(f["median"].get<double>(), 0);
    EXPECT_LE(f["median"].get<double>(), f["p95"].get<double>());
    EXPECT_LE(f["p95"].get<double>(), f["p99"].get<double>());
    EXPECT_LE(f["p99"].get<double>(), f["worst"].get<double>());
    EXPECT_LT(f["worstFrame"].get<int>(), 60);
    EXPECT_LT(l["startupMs"].get<double>(), l["wallMs"].get<double>());
    EXPECT_NEAR(l["realTimeMultiple"].get<double>(), 2.0 / (l["wallMs"].get<double>() / 1e3),
                1e-6 * l["realTimeMultiple"].get<double>());
    double phases = 0;
    for (const char* p : {"physics", "hooks", "routines", "animators", "rest"}) {
      ASSERT_TRUE(l["phaseMs"].contains(p)) << p;
      EXPECT_GE(l["phaseMs"][p].get<double>(), 0);
      phases += l["phaseMs"][p].get<double>();
    }
    // The phases split the frames' time; they are medians of each over the
    // runs, so how close their sum comes depends on the machine's load, and
    // only its bound is checked here (timings are judged in bench/, not by tests).
    EXPECT_GT(phases, 0);
    EXPECT_GT(l["phaseMs"]["physics"].get<double>(), 0);
    EXPECT_GT(l["peakMemoryMB"].get<double>(), 1);
  }
}

TEST(BenchMode, TextReportAndPlot) {
  TempFolder tmp;
  const ExeResult r = Exe({"bench", "--content", kContent, "--level", "levels/level1.json", "--frames", "40", "--runs",
                           "1", "--plot", (tmp / "frames.png").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* part : {"level1 (levels/level1.json", "x real time", "median", "95th", "99th", "worst", "at frame",
                           "physics", "hooks", "routines", "animators", "rest", "peak", "fingerprint"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
  const std::string png = ReadFile(tmp / "frames.png");
  ASSERT_GT(png.size(), 24u) << r.err;
  EXPECT_EQ(png.substr(1, 3), "PNG");
  auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
           (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
  };
  EXPECT_EQ(be32(16), 1400u);  // width
  EXPECT_GT(be32(20), 100u);   // one panel high
}

TEST(BenchMode, BadInputStopsWithAMessage) {
  TempFolder tmp;
  sd::test::WriteFile(tmp / "broken.json", "[{\"t\": 1.0, ");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--level", "levels/nothere.json"}, "nothere.json"},
      {{"--level", "../outside.json"}, "refused"},
      {{"--runs", "0"}, "--runs"},
      {{"--seconds", "-1"}, "--seconds"},
      {{"--level", "levels/level0.json", "--input", (tmp / "broken.json").string()}, "broken.json"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"bench", "--content", kContent, "--frames", "5", "--runs", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ExeResult r = Exe(args);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

TEST(BenchMode, PercentileByNearestRank) {
  const std::vector<double> v = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  struct Case {
    double q, expect;
  };
  for (const Case c : {Case{0, 1}, Case{0.5, 5}, Case{0.95, 10}, Case{0.9, 9}, Case{1, 10}, Case{0.01, 1}})
    EXPECT_EQ(app::Percentile(v, c.q), c.expect) << c.q;
  EXPECT_EQ(app::Percentile({}, 0.5), 0);
  EXPECT_EQ(app::Percentile({4}, 0.99), 4);
}
