#pragma once
// What the command line asks for, with every path already resolved: the
// content folder, the save folder and the seed are final values, and scene
// and level names are relative to the content folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/PlaySession.h"

namespace app {

struct Screenshot {
  double t = 0;                // game time
  std::filesystem::path file;  // PNG
};

// `stackdash bench`: what to play and how often.
struct BenchOptions {
  std::vector<std::string> levels;  // content-relative templates; empty: every shipped level (or the scene)
  bool sceneOnly = false;           // --scene given without --level: play the scene itself
  std::filesystem::path input;      // input script for every case (empty: each level's finishing script)
  double seconds = 60;              // game time per run
  std::optional<int64_t> frames;    // or a number of frames
  int runs = 5;                     // repetitions per case
  bool json = false;
  std::filesystem::path plot;  // PNG of the frame times, or empty
};

struct AppOptions {
  enum class Mode { Play, Headless, Validate, Bench };
  Mode mode = Mode::Play;

  std::filesystem::path contentRoot;
  std::filesystem::path saveDir;  // empty: no save folder could be found
  uint64_t seed = 0;
  bool seedGiven = false;            // false: the seed came from the clock
  std::string scene = "scene.json";  // content-relative
  std::string level;                 // content-relative template, or empty
  std::filesystem::path input;       // input script to play, or empty
  std::filesystem::path trace;       // trace file, or empty
  std::optional<double> seconds;     // headless run length
  std::optional<int64_t> frames;

  std::vector<std::filesystem::path> validateFiles;
  BenchOptions bench;

  // The window only.
  std::filesystem::path record;  // write the input script here
  std::vector<Screenshot> screenshots;
  std::optional<double> quitAfter;  // end the session at this game time
};

// What the game plays, for either front end.
inline sd::PlayOptions PlayOptionsOf(const AppOptions& o) {
  sd::PlayOptions p;
  p.contentRoot = o.contentRoot;
  p.saveDir = o.saveDir;
  p.seed = o.seed;
  p.scene = o.scene;
  p.level = o.level;
  p.input = o.input;
  p.trace = o.trace;
  return p;
}

// The desktop front end (src/app/DesktopMain.cpp), in builds with a window.
#ifdef STACKDASH_WITH_DESKTOP
int RunDesktop(const AppOptions& options);
#endif

}  // namespace app
