#pragma once
// The real stackdash-headless executable, run from a test: words quoted for
// the shell, a game played from a save folder with a seed, an input script
// and a trace, the trace read back as JSON records, and `validate`.
//
//   const sd::test::Played run = sd::test::Play({.script = "level0_finish.json", .seconds = 27, .startLevel = 0});
//   ASSERT_EQ(run.status, 0) << run.err;
//   EXPECT_GT(run.TimeOf(sd::test::LogText("CrossedFinish ")), 0);

#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace sd::test {

// The content folder the game ships with.
std::filesystem::path ShippedContent();

// One word for the shell, in single quotes.
std::string ShellQuote(std::string_view word);

struct ExeResult {
  int status = -1;  // the exit status; -1 when it did not exit
  std::string out, err;
};

struct ExeOptions {
  int timeoutSeconds = 0;  // stopped after this long (0: no limit of its own)
};

// Runs stackdash-headless with `args`, each passed as it stands.
ExeResult RunHeadlessExe(const std::vector<std::string>& args, const ExeOptions& options = {});

// `stackdash-headless --content CONTENT validate FILES...`.
ExeResult Validate(const std::filesystem::path& content, const std::vector<std::string>& files,
                   const ExeOptions& options = {});

// The ".json" files of `dir` under `content`, content-relative ("dir/x.json"), sorted.
std::vector<std::string> JsonFilesIn(const std::filesystem::path& content, const std::string& dir);

// The number of lines (newlines) in `text`.
int CountLines(const std::string& text);

// Each non-empty line of `text` as one JSON value.
template <class Json = nlohmann::json>
std::vector<Json> ParseJsonLines(const std::string& text) {
  std::vector<Json> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(Json::parse(line));
  return out;
}

// Trace records to look for: every field given must be there with that value.
nlohmann::json LogText(const std::string& text);
nlohmann::json SoundNamed(const std::string& name);
nlohmann::json Ending(bool fail);  // the runner's end of the run

// One game played headless.
struct PlaySetup {
  std::string script;  // an input script under tests/levels/
  double seconds = 10;
  uint64_t seed = 7;
  std::optional<int> startLevel;   // the save folder starts at this template
  std::vector<std::string> extra;  // more options (--level, --scene)
  std::filesystem::path content = ShippedContent();
  std::filesystem::path scriptFile;  // in place of `script`: a script anywhere
  std::filesystem::path saveDir;     // empty: a fresh folder of the run's own
};

struct Played {
  int status = -1;
  std::string err;
  std::vector<nlohmann::json> trace;
  nlohmann::json prefs;  // the save folder's prefs.json after the run (null when there is none)

  static bool Matches(const nlohmann::json& record, const nlohmann::json& match);
  // The first record matching `match` at or after `from`, or null.
  const nlohmann::json* First(const nlohmann::json& match, double from = 0) const;
  // Its time, or -1.
  double TimeOf(const nlohmann::json& match, double from = 0) const;
  // The times of all records matching `match`.
  std::vector<double> Times(const nlohmann::json& match) const;
  int Count(const nlohmann::json& match) const;
  // Records of a kind whose `key` equals `value` (or starts with it when `prefix`).
  std::vector<const nlohmann::json*> All(const std::string& kind, const std::string& key, const std::string& value,
                                         bool prefix = false) const;
  double TimeOfLog(const std::string& text, bool prefix = false) const;
  // The time of the first record of a kind whose `key` equals `value`, or -1.
  double TimeOf(const std::string& kind, const std::string& key, const std::string& value) const;
  // Each end of the run in order: true for a failed one.
  std::vector<bool> Endings() const;
  // The results of the level end events, in order.
  std::vector<std::string> Results() const;
  // The texts of the log lines that were warnings or errors, in order.
  std::vector<std::string> Warnings() const;
  // Whether any log line was a warning or an error.
  bool Warned() const;
};

Played Play(const PlaySetup& setup);

// A won level: no fall and no failed ending, the finish line crossed, the
// level's end as completed, the complete screen's button and the next
// level's setup after it.
void ExpectWon(const Played& run);
// A fall off the track (after 1.5 s), the level's end as failed and the
// first template built again; nothing completed.
void ExpectFellAndRebuilt(const Played& run);

}  // namespace sd::test
