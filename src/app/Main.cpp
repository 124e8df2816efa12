// stackdash: play in a window, run headless, or validate content.
#include <exception>
#include <iostream>

#include "app/AppOptions.h"
#include "app/Bench.h"
#include "app/CommandLine.h"
#include "app/GameTypes.h"
#include "app/Validate.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Log.h"

namespace {

// With fallback set, a run meant for the window goes headless and may take its length from
// --quit-after, but an explicit --seconds or --frames wins.
int RunHeadlessGame(const app::AppOptions& o, bool fallback) {
  // An unstated seed is printed so that the same run can be started again.
  if (!o.seedGiven) std::cerr << "stackdash: seed " << o.seed << " (pass --seed " << o.seed << " to replay)\n";
  sd::HeadlessOptions h;
  static_cast<sd::PlayOptions&>(h) = app::PlayOptionsOf(o);
  h.seconds = o.seconds;
  h.frames = o.frames;
  if (fallback && !h.seconds && !h.frames && o.quitAfter) h.seconds = *o.quitAfter;
  // Without a trace file the log is the only account of the run.
  h.logInfoToStdout = o.trace.empty();
  h.leaveToProcessExit = true;
  return sd::RunHeadless(h, std::cerr);
}

// Returns the process exit status; 2 marks a request that the chosen mode or this build cannot
// serve.
int Run(int argc, char** argv) {
  app::AppOptions o;
  if (auto status = app::ParseCommandLine(argc, argv, o, std::cout, std::cerr)) return *status;
  // Comes after parsing, so help and usage errors return without it, and before any mode that
  // needs the component types.
  game::RegisterGameTypes(sd::TypeRegistry::Get());

  switch (o.mode) {
    case app::AppOptions::Mode::Validate: return app::RunValidate(o.contentRoot, o.validateFiles, std::cout, std::cerr);
    case app::AppOptions::Mode::Bench: return app::RunBench(o, std::cout, std::cerr);
    case app::AppOptions::Mode::Headless:
      if (!o.record.empty() || !o.screenshots.empty() || o.quitAfter) {
        std::cerr << "stackdash: --record, --screenshot and --quit-after need a window (leave out --headless)\n";
        return 2;
      }
      return RunHeadlessGame(o, false);
    case app::AppOptions::Mode::Play: break;
  }
#ifdef STACKDASH_WITH_DESKTOP
  return app::RunDesktop(o);
#else
  if (!o.record.empty() || !o.screenshots.empty()) {
    std::cerr << "stackdash: --record and --screenshot need the desktop build\n";
    return 2;
  }
  // The length shown follows the same order of choice as the run: frames, then seconds, then
  // --quit-after, then the default. With --quit-after 30 alone, both the message and the run use
  // 30 seconds.
  std::cerr << "stackdash: this build has no window; running the game headless for "
            << (o.frames ? std::to_string(*o.frames) + " frames"
                         : sd::logfmt::Format(
                               o.seconds.value_or(o.quitAfter.value_or(sd::HeadlessOptions::kDefaultSeconds))) +
                               " s")
            << "\n";
  return RunHeadlessGame(o, true);
#endif
}

}  // namespace

// Exceptions end here as a message and status 1, which keeps them apart from the 2 of a usage
// error.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "stackdash: error: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "stackdash: error: an unexpected failure\n";
  }
  return 1;
}
