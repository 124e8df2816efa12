#pragma once
// The headless front end: one game run with no window, no sound device and
// no wall clock. It builds the engine with the standard systems, loads the
// scene, plays an input script and writes the trace. The same seed and
// script give the same game, frame for frame.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace sd {

class Engine;
struct FrameProfile;
class TraceSink;

struct HeadlessOptions {
  std::filesystem::path contentRoot;
  std::filesystem::path saveDir;     // empty: preferences stay in memory
  uint64_t seed = 1;
  std::string scene = "scene.json";  // content-relative
  std::string level;                 // content-relative template played on its own
  std::filesystem::path input;       // input script (empty: none)
  std::filesystem::path trace;       // trace file (empty: none)
  std::optional<double> seconds;     // how long; neither given: kDefaultSeconds
  std::optional<int64_t> frames;
  bool logInfoToStdout = false;      // log lines also to stdout
  // Called once the engine and its systems exist, before the scene loads.
  std::function<void(Engine&)> onEngineReady;
  // Benchmarks: the frames' times, start-up and the whole run go here. Not owned.
  FrameProfile* profile = nullptr;
  // Records go here instead of a trace file (a benchmark's fingerprint). Not owned.
  TraceSink* traceSink = nullptr;

  static constexpr double kDefaultSeconds = 10.0;
};

// Exit statuses of a run.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;   // an unexpected error
inline constexpr int kExitBadInput = 2;  // a malformed script, a scene or level that does not load

// Loads what a run plays: the level played on its own (when given; checked
// as `validate` checks it) and the scene. False after one message on `err`
// naming the file, the JSON path and the reason.
bool LoadForPlay(Engine& engine, const std::string& scene, const std::string& level, std::ostream& err);

// Runs one game; messages about bad input go to `err`.
int RunHeadless(const HeadlessOptions& options, std::ostream& err);

}  // namespace sd
