#pragma once
// The desktop front end: one game in a window, with sound, pointer input,
// pads and haptics. The frame loop is the headless one (the same systems, the
// same fixed frame time, the same input script player; see
// platform/headless/HeadlessRunner.h), with the window's pointer, drawing,
// sound and pacing around each frame, so a recorded session replays headless
// frame for frame.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/PlaySession.h"

namespace sd {

// A PNG of the first frame whose game time is at least `t`.
struct DesktopScreenshot {
  double t = 0;
  std::filesystem::path file;
};

struct DesktopOptions : PlayOptions {
  bool seedGiven = false;        // false: the seed is printed, to replay with
  std::filesystem::path record;  // write the pointer input here (empty: not recorded)
  std::vector<DesktopScreenshot> screenshots;
  std::optional<double> quitAfter;  // end the session at this game time
};

// Runs one game in a window until it is closed (or `quitAfter`); returns an
// exit status as RunHeadless does (0 ok, 1 failure, 2 bad input).
int RunDesktop(const DesktopOptions& options);

}  // namespace sd
