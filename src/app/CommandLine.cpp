/*
 * Turns the command line into AppOptions, or into an exit code when the program should stop. CLI11
 * fills local variables first; the mode is then chosen, the content folder settled, and only the
 * values that mode uses are checked and copied. Names of scenes and levels pass through
 * ToContentRelative, which needs the content folder, so that comes before them. Validate and Bench
 * return early and never reach the save folder or the clock seed.
 */
#include "app/CommandLine.h"

#include <cmath>
#include <ostream>

#include <CLI/CLI.hpp>

#include "platform/assets/AssetDatabase.h"
#include "platform/reflect/LoadContext.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"
#include "platform/services/SaveFolder.h"

namespace app {
namespace fs = std::filesystem;

// Tries ./content, then the installed folder, then the source tree. The last is returned
// unchecked; ParseCommandLine tests whether it exists.
fs::path DefaultContentRoot() {
  std::error_code ec;
  if (fs::is_directory("content", ec)) return fs::absolute("content", ec);
  // An installed game keeps its content in share/stackdash beside bin/.
  const fs::path installed = fs::read_symlink("/proc/self/exe", ec).parent_path() / "../share/stackdash/content";
  // When the link cannot be read the path above has no program folder in front and would be
  // searched from the current folder, so ec is tested first. For /usr/bin/stackdash the result is
  // /usr/share/stackdash/content.
  if (!ec && fs::is_directory(installed, ec)) return fs::weakly_canonical(installed, ec);
  return fs::path(STACKDASH_SOURCE_DIR) / "content";
}

// Accepts either a path on disk or a name inside the content folder, and gives the
// content-relative form in `rel`. `why` is set only on failure, when `rel` must not be used.
bool ToContentRelative(const fs::path& contentRoot, const std::string& arg, std::string& rel, std::string& why) {
  sd::AssetDatabase db(contentRoot);
  std::error_code ec;
  const fs::path onDisk(arg);
  // The disk goes first: a relative path that exists from the current folder is taken as that
  // file, even if the content folder has the same name.
  if (onDisk.is_absolute() || fs::exists(onDisk, ec)) {
    rel = db.Relative(fs::absolute(onDisk, ec));
    if (rel.empty()) {
      why = "refused: " + arg + " lies outside the content folder " + db.root().string();
      return false;
    }
    return true;
  }
  try {
    // Called only for its exception; the result is not needed.
    db.Resolve(arg);  // refuses absolute names and names that climb out
  } catch (const sd::LoadError& e) {
    why = "refused: " + e.reason();
    return false;
  }
  // Tidied as text, so "levels/./a.json" and "levels/a.json" give the same name.
  rel = fs::path(arg).lexically_normal().generic_string();
  return true;
}

// Returns nothing when `o` is ready to use, 0 after help or version, and 2 on bad usage. After a
// 2, `o` may be partly filled.
std::optional<int> ParseCommandLine(int argc, const char* const* argv, AppOptions& o, std::ostream& out,
                                    std::ostream& err) {
  CLI::App cli{"stackdash: a one-finger runner game"};
  cli.name("stackdash");
  cli.set_version_flag("--version", std::string("stackdash ") + STACKDASH_VERSION);

  // The parser keeps references to these variables, so they must live until parse returns. Their
  // starting values are the defaults.
  bool headless = false;
  std::string content, saveDir, level, scene = "scene.json", input, trace, record;
  uint64_t seed = 0;
  double seconds = 0, quitAfter = 0;
  int64_t frames = 0;
  std::vector<std::string> shots;

  cli.add_flag("--headless", headless, "Run without a window (for tests, replays and benchmarks)");
  // The option pointers are kept to ask count() later, which tells an option that was given from
  // one left at its default.
  auto* secondsOpt = cli.add_option("--seconds", seconds, "How long a headless run lasts, in game seconds");
  auto* framesOpt = cli.add_option("--frames", frames, "How many frames a headless run lasts");
  // Giving both is a parse error, so at most one length reaches the checks below.
  secondsOpt->excludes(framesOpt);
  cli.add_option("--input", input, "Input script to play (JSON)");
  cli.add_option("--trace", trace, "Write the trace here (JSON lines)");
  auto* seedOpt = cli.add_option("--seed", seed, "Seed of the random numbers (default: the clock)");
  auto* saveDirOpt = cli.add_option("--save-dir", saveDir, "Save folder (default: $XDG_DATA_HOME/stackdash)");
  cli.add_option("--level", level, "Play one level template on its own (a file inside the content folder)");
  cli.add_option("--scene", scene, "The scene file (default: scene.json in the content folder)");
  cli.add_option("--content", content, "The content folder (default: ./content)");
  cli.add_option("--record", record, "Play in a window and write the input script here");
  cli.add_option("--screenshot", shots, "Save a PNG of the window at game time T (T=FILE; repeatable)");
  auto* quitOpt = cli.add_option("--quit-after", quitAfter, "End the session at game time T");

  std::vector<std::string> files;
  auto* validate = cli.add_subcommand("validate", "Check scenes and templates without running them");
  validate->add_option("files", files, "Scene and template files inside the content folder")->required();
  // Bound to the same variable as the main option, so --content works before or after the
  // subcommand.
  validate->add_option("--content", content, "The content folder (default: ./content)");

  // Bench has its own variables because its defaults differ, such as seed 1 where a normal run
  // takes the clock.
  std::vector<std::string> benchLevels;
  std::string benchScene, benchInput, benchPlot;
  double benchSeconds = 60;
  int64_t benchFrames = 0;
  int benchRuns = 5;
  bool benchJson = false;
  uint64_t benchSeed = 1;
  auto* bench = cli.add_subcommand("bench", "Play levels headless several times and report the frame times");
  bench->add_option("--level", benchLevels, "A level template to play (repeatable; default: every level in levels/)");
  bench->add_option("--scene", benchScene, "The scene file (default: scene.json); alone, the scene is played");
  bench->add_option("--input", benchInput, "Input script for every run (default: tests/levels/<level>_finish.json)");
  auto* benchSecondsOpt =
      bench->add_option("--seconds", benchSeconds, "Game seconds per run (default: 60)")->check(CLI::PositiveNumber);
  auto* benchFramesOpt =
      bench->add_option("--frames", benchFrames, "Frames per run, instead of --seconds")->check(CLI::PositiveNumber);
  benchSecondsOpt->excludes(benchFramesOpt);
  bench->add_option("--runs", benchRuns, "Repetitions per level (default: 5)")->check(CLI::Range(1, 1000));
  bench->add_option("--seed", benchSeed, "Seed of the random numbers (default: 1)");
  bench->add_flag("--json", benchJson, "Print the figures as JSON");
  bench->add_option("--plot", benchPlot, "Draw the frame times over the run into this PNG");
  bench->add_option("--content", content, "The content folder (default: ./content)");

  // Help and version arrive as exceptions derived from ParseError, so their handlers must stand
  // before the general one, or asking for help would end with 2.
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e, out, err);
  } catch (const CLI::CallForAllHelp& e) {
    return cli.exit(e, out, err);
  } catch (const CLI::CallForVersion& e) {
    return cli.exit(e, out, err);
  } catch (const CLI::ParseError& e) {
    // Prints the message; the library's own exit code is dropped so that all bad usage ends with
    // 2.
    cli.exit(e, out, err);
    return 2;
  }
  auto usage = [&](const std::string& message) {
    err << "stackdash: " << message << "\n";
    return 2;
  };

  // A subcommand wins over --headless, and without either the game is played in a window.
  o.mode = validate->parsed() ? AppOptions::Mode::Validate
           : bench->parsed()  ? AppOptions::Mode::Bench
           : headless         ? AppOptions::Mode::Headless
                              : AppOptions::Mode::Play;

  std::error_code ec;
  o.contentRoot = content.empty() ? DefaultContentRoot() : fs::absolute(content, ec);
  // Also catches the unchecked source-tree fallback of DefaultContentRoot.
  if (!fs::is_directory(o.contentRoot, ec))
    return usage("the content folder " + o.contentRoot.string() + " does not exist");

  if (o.mode == AppOptions::Mode::Validate) {
    // Passed on as typed, without the check that scene and level names get.
    for (const auto& f : files) o.validateFiles.emplace_back(f);
    return std::nullopt;
  }

  std::string why;
  if (o.mode == AppOptions::Mode::Bench) {
    BenchOptions& b = o.bench;
    if (!benchScene.empty() && !ToContentRelative(o.contentRoot, benchScene, o.scene, why))
      return usage("--scene " + benchScene + ": " + why);
    for (const auto& l : benchLevels) {
      std::string rel;
      if (!ToContentRelative(o.contentRoot, l, rel, why)) return usage("--level " + l + ": " + why);
      b.levels.push_back(rel);
    }
    // A scene given together with levels does not set this; a scene alone does.
    b.sceneOnly = !benchScene.empty() && benchLevels.empty();
    b.input = benchInput;
    if (!std::isfinite(benchSeconds)) return usage("--seconds must be a finite number of seconds");
    b.seconds = benchSeconds;
    // Copied only when given, so b.frames otherwise keeps its own default.
    if (benchFramesOpt->count()) b.frames = benchFrames;
    b.runs = benchRuns;
    b.json = benchJson;
    b.plot = benchPlot;
    o.seed = benchSeed;
    // Set even for the default seed, since a bench run never takes one from the clock.
    o.seedGiven = true;
    return std::nullopt;
  }
  if (!ToContentRelative(o.contentRoot, scene, o.scene, why)) return usage("--scene " + scene + ": " + why);
  if (!level.empty() && !ToContentRelative(o.contentRoot, level, o.level, why))
    return usage("--level " + level + ": " + why);
  o.input = input;
  o.trace = trace;
  o.record = record;

  for (const auto& s : shots) {
    // Split at the first '=', so the file name may contain more of them.
    const size_t eq = s.find('=');
    double t = -1;
    try {
      size_t used = 0;
      if (eq != std::string::npos) t = std::stod(s.substr(0, eq), &used);
      // The number must fill everything before the '='. "2.5=shot.png" uses 3 characters with '='
      // at 3 and passes; "2x=shot.png" uses 1 of 2 and is refused.
      if (used != eq) t = -1;
    } catch (const std::exception&) {
      t = -1;
    }
    // !(t >= 0) refuses NaN as well as negative times, and isfinite refuses "inf", which stod
    // accepts. The last test refuses an empty file name.
    if (eq == std::string::npos || !(t >= 0) || !std::isfinite(t) || eq + 1 == s.size())
      return usage("--screenshot " + s + ": expected T=FILE, such as 2.5=shot.png");
    o.screenshots.push_back({t, fs::path(s.substr(eq + 1))});
  }

  // Bounded, so a run always ends: a million game seconds is eleven days.
  const std::string maxSeconds = sd::logfmt::Format(kMaxSeconds);
  if (secondsOpt->count()) {
    // The negated range also refuses NaN, for which every comparison is false.
    if (!(seconds > 0 && seconds <= kMaxSeconds))
      return usage("--seconds is more than 0 and at most " + maxSeconds + " game seconds");
    o.seconds = seconds;
  }
  if (framesOpt->count()) {
    // Unlike --seconds, a length of 0 is allowed here.
    if (frames < 0 || frames > kMaxFrames) return usage("--frames is 0 to " + std::to_string(kMaxFrames) + " frames");
    o.frames = frames;
  }
  if (quitOpt->count()) {
    if (!(quitAfter >= 0 && quitAfter <= kMaxSeconds))
      return usage("--quit-after is 0 to " + maxSeconds + " game seconds");
    o.quitAfter = quitAfter;
  }
  if (seedOpt->count()) {
    o.seed = seed;
    o.seedGiven = true;
  } else {
    // seedGiven is left alone here, so a clock seed can be told from a chosen one.
    o.seed = sd::Random::SeedFromClock();
  }

  // An empty name and a missing option both leave saveDir empty; only count() tells them apart.
  if (saveDirOpt->count() && saveDir.empty()) return usage("--save-dir names no folder (leave it out for the default)");
  o.saveDir = sd::ResolveSaveDir(saveDir);
  // A missing or unusable save folder is a warning, not an error: the game still runs.
  if (o.saveDir.empty()) {
    err << "stackdash: warning: no save folder (set --save-dir or HOME); progress is not kept\n";
  } else if (!sd::EnsureFolder(o.saveDir, &why)) {
    err << "stackdash: warning: cannot use the save folder " << o.saveDir.string() << " (" << why
        << "); progress is not kept\n";
    // An empty path is the one sign for "no saving", so an unusable folder must not stay in `o`.
    o.saveDir.clear();
  }
  return std::nullopt;
}

}  // namespace app
