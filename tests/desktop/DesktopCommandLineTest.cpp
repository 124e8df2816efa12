// The window executable's answers to bad input: one clear message and a
// failing status, never a silent success.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/TestWorld.h"

namespace sd {
namespace {

// A status of -1 means that the command did not exit normally, for example because a signal ended
// it.
struct Outcome {
  int status = -1;
  std::string output;
};

// Runs the executable through the shell, with the prefix setting up its environment. Paths are put
// in single quotes so that spaces survive, and both output streams go to one log, which is read
// back after the command ends.
Outcome Desktop(const std::string& prefix, const std::string& args, const test::TempFolder& dir) {
  const std::string log = (dir / "out.log").string();
  const std::string cmd = prefix + " '" + STACKDASH_DESKTOP_EXE + "' --seed 1 --save-dir '" + (dir / "save").string() +
                          "' " + args + " >'" + log + "' 2>&1";
  // std::system returns a wait status rather than the exit code, so it has to be unpacked before
  // it can be compared.
  const int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::ReadFile(log)};
}

TEST(DesktopCommandLine, BadInputStopsWithOneClearMessage) {
  test::TempFolder dir;
  test::WriteFile(dir / "bad.json", R"([{"t": 1, "down": [1]}])");
  // With no display to reach, a window cannot open. The first three cases must still end with
  // status 2 and their own message, so bad arguments are reported ahead of the missing display;
  // only the last case gets as far as status 1.
  const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11";
  struct Case {
    std::string args;
    int status;
    std::string says;
  } cases[] = {
      {"--input '" + (dir / "bad.json").string() + "'", 2, "/0/down: expected a screen position"},
      {"--input '" + (dir / "missing.json").string() + "'", 2, "cannot read the input script"},
      {"--trace '" + (dir / "no" / "such" / "t.jsonl").string() + "'", 2, "cannot write the trace"},
      {"--quit-after 1", 1, "play headless: stackdash --headless"},
  };
  for (const Case& c : cases) {
    const Outcome r = Desktop(noDisplay, c.args, dir);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
  }
}

TEST(DesktopCommandLine, AScreenshotThatCannotBeSavedFailsTheSession) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  test::TempFolder dir;
  // A plain file takes the place of the folder, so no path below it can be created.
  test::WriteFile(dir / "blocker", "a file where a folder should be");
  const Outcome r = Desktop("xvfb-run -a env SDL_AUDIODRIVER=dummy",
                            "--screenshot 0.1='" + (dir / "blocker" / "shot.png").string() + "' --quit-after 0.3", dir);
  // A virtual display that will not start says nothing about the program, so the test is skipped
  // instead of failed.
  if (r.output.find("Xvfb failed to start") != std::string::npos) GTEST_SKIP() << r.output;
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("screenshot"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("failed"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace sd
