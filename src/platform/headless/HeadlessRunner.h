#pragma once
// The headless front end: one game run with no window, no sound device and
// no wall clock. It builds the engine with the standard systems, loads the
// scene, plays an input script and writes the trace. The same seed and
// script give the same game, frame for frame.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>

#include "platform/PlaySession.h"

namespace sd {

class Engine;
struct FrameProfile;
class TraceSink;

struct HeadlessOptions : PlayOptions {
  std::optional<double> seconds;  // how long; neither given: kDefaultSeconds
  std::optional<int64_t> frames;
  bool logInfoToStdout = false;  // log lines also to stdout
  // Called once the engine and its systems exist, before the scene loads.
  std::function<void(Engine&)> onEngineReady;
  // Benchmarks: the frames' times, start-up and the whole run go here. Not owned.
  FrameProfile* profile = nullptr;
  // Records go here instead of a trace file (a benchmark's fingerprint). Not owned.
  TraceSink* traceSink = nullptr;
  // The process ends right after this run (the command line's own run): once
  // what a rule needs is written (the trace, the preferences), the game is
  // not torn down object by object but left to the process's exit.
  bool leaveToProcessExit = false;

  static constexpr double kDefaultSeconds = 10.0;
};

// Runs one game; messages about bad input go to `err`.
int RunHeadless(const HeadlessOptions& options, std::ostream& err);

}  // namespace sd
