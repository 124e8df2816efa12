// The app's side of the desktop front end: the command line's options handed
// to the window's frame loop (platform/sdl/DesktopRunner.h).
#include "app/AppOptions.h"
#include "platform/sdl/DesktopRunner.h"

namespace app {

int RunDesktop(const AppOptions& o) {
  sd::DesktopOptions d;
  d.contentRoot = o.contentRoot;
  d.saveDir = o.saveDir;
  d.seed = o.seed;
  d.seedGiven = o.seedGiven;
  d.scene = o.scene;
  d.level = o.level;
  d.input = o.input;
  d.trace = o.trace;
  d.record = o.record;
  for (const Screenshot& s : o.screenshots) d.screenshots.push_back({s.t, s.file});
  d.quitAfter = o.quitAfter;
  return sd::RunDesktop(d);
}

}  // namespace app
