#pragma once
// `stackdash bench`: plays levels headless several times, with an input
// script, a seed and a length, and reports per level the wall multiple of
// real time, the frame-time distribution and where a frame's time goes. The
// game is the same in every run (the trace's fingerprint says so); only the
// times differ.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/AppOptions.h"

namespace app {

// One level's figures over its runs.
struct BenchResult {
  std::string name;             // "level0", or the scene's name
  std::string level;            // content-relative template, or empty (the scene)
  std::filesystem::path input;  // the script played, or empty
  int runs = 0;
  int64_t frames = 0;      // per run
  double gameSeconds = 0;  // per run
  // Medians over the runs, in seconds.
  double wall = 0;        // launch to exit (the game's teardown excluded: the command line leaves it to the exit)
  double startup = 0;     // launch to the first frame
  double framesWall = 0;  // the frames alone
  double phases[5] = {};  // physics, hooks, routines, animators, rest
  // The run's frames, each the median of its runs, in seconds.
  std::vector<double> frameSeconds;
  double median = 0, p95 = 0, p99 = 0, worst = 0;
  int64_t worstFrame = 0;
  // The game played.
  size_t traceRecords = 0;
  uint64_t traceDigest = 0;  // FNV-1a of the trace as a file would hold it
  bool sameEveryRun = true;
  double peakMemoryMb = 0;  // the process's peak after its runs

  double realTimeMultiple() const { return wall > 0 ? gameSeconds / wall : 0; }
};

// The value at fraction q (0..1) of sorted values, by nearest rank.
double Percentile(const std::vector<double>& sorted, double q);

// Runs every case; prints text or JSON to `out`. 0 when every run played
// the same game, 1 when runs differed, 2 on bad input.
int RunBench(const AppOptions& options, std::ostream& out, std::ostream& err);

// The finishing script of a shipped level: tests/levels/<name>_finish.json
// beside the content folder, else in the source tree. Empty when there is none.
std::filesystem::path FinishScriptFor(const std::filesystem::path& contentRoot, const std::string& level);

}  // namespace app
