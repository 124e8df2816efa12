// The game in its window under Xvfb: one scripted session (tap play, steer)
// with screenshots, a recording and a trace, checked against what the same
// game computes headless. Skipped only when no X server can be started.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "desktop/Picture.h"
#include "platform/Engine.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "support/HeadlessPlay.h"
#include "support/TestWorld.h"

namespace sd {
namespace {

namespace fs = std::filesystem;

// These times are tied to the script below: the first shot comes before the tap at 2.0, the second
// after the finger lifts at 3.8, and the session ends after both. The headless replay uses the
// same values, so both runs cover the same moments.
constexpr double kStartShot = 1.9;
constexpr double kPlayShot = 4.5;
constexpr double kQuit = 5.0;
constexpr int kSeed = 11;

const char* kScript = R"([
  {"t": 2.0, "tap": "PlayButton"},
  {"t": 3.0, "down": [540, 500]},
  {"t": 3.2, "move": [600, 500]},
  {"t": 3.5, "move": [640, 520]},
  {"t": 3.8, "up": [640, 520]}
])";

using test::Picture;

// Same hue and saturation, whatever the light: light scales a colour, so
// its offset from its own grey keeps its direction and its size relative to
// the brightness.
bool SameHue(const Color& a, const Color& b) {
  // For example {0.8, 0.4, 0.2} has mean 0.467 and an offset of length 0.432, a ratio of 0.926. At
  // half the light both mean and offset halve, the ratio stays 0.926, and the two colours match.
  const float ma = (a.r + a.g + a.b) / 3, mb = (b.r + b.g + b.b) / 3;
  const Vec3 ca = Vec3(a.r, a.g, a.b) - Vec3(ma);
  const Vec3 cb = Vec3(b.r, b.g, b.b) - Vec3(mb);
  // A near grey has no usable direction, so it matches nothing, not even an equal grey. This also
  // keeps normalize away from a zero vector.
  if (glm::length(ca) < 0.06f || glm::length(cb) < 0.06f) return false;
  const float saturation = (glm::length(ca) / ma) / (glm::length(cb) / mb);
  return glm::dot(glm::normalize(ca), glm::normalize(cb)) > 0.97f && saturation > 0.6f && saturation < 1.6f;
}

// What the game holds at the screenshot times, read from the same session
// replayed headless: where the play button is and how it is coloured, where
// the runner stands on the screen and what colours it wears.
struct Moment {
  // The only field the test fills in; Probe writes the rest during the replay.
  double t;
  bool seen = false;
  bool haveButton = false;
  Rect button;
  Color buttonColor;
  bool haveRunner = false;
  Vec2 runner{0};
  std::vector<Color> runnerColors;
};

// Runs inside the replay and fills the caller's moments by reference, so that vector must outlive
// the engine.
class Probe : public EngineSystem {
 public:
  explicit Probe(std::vector<Moment>& moments) : moments_(moments) {}
  void OnEndFrame() override {
    Engine& e = Engine::Current();
    for (Moment& m : moments_) {
      // Takes the first frame that ends at or after t, once per moment. The small tolerance keeps
      // rounding in the summed frame time from pushing the reading one frame late.
      if (m.seen || e.time() < m.t - 1e-6) continue;
      m.seen = true;
      if (GameObject* b = e.scene().Find("PlayButton")) {
        // A button that exists but is inactive or disabled counts as absent, which the check
        // during play relies on.
        if (auto* img = b->GetComponent<Image>(); img && img->isActiveAndEnabled()) {
          m.haveButton = true;
          m.button = b->GetComponent<RectTransform>()->screenRect();
          m.buttonColor = img->drawnColor();
        }
      }
      GameObject* runner = e.scene().Find("CarPlayer");
      Camera* cam = Camera::main();
      if (runner && cam) {
        // Aims one unit above the runner's origin, so the search around this point is centred
        // higher than the origin itself.
        const Vec3 s = cam->WorldToScreenPoint(runner->transform().position() + Vec3(0, 1, 0));
        // A point behind the camera has no meaningful place on the screen, so x and y count only
        // when the depth is positive.
        m.haveRunner = s.z > 0;
        m.runner = {s.x, s.y};
        for (MeshRenderer* r : runner->GetComponentsInChildren<MeshRenderer>())
          if (r->enabled()) m.runnerColors.push_back(r->drawnMaterial()->color);
      }
    }
  }

 private:
  std::vector<Moment>& moments_;
};

std::string Quote(const fs::path& p) { return test::ShellQuote(p.string()); }

// The windowed session runs once for the whole suite, and the tests only read the files it left.
// Its outcome is kept in statics, because SetUpTestSuite runs before any fixture object exists.
class WindowGame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempFolder();
    // Each run gets its own save folder, so neither starts from progress the other has saved.
    fs::create_directories(*dir_ / "save-window");
    fs::create_directories(*dir_ / "save-headless");
    test::WriteFile(*dir_ / "script.json", kScript);
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
      skip_ = "xvfb-run is not installed (apt-get install xvfb xauth)";
      return;
    }
    std::ostringstream cmd;
    // The -a option lets xvfb-run pick a free display number, so parallel runs don't collide. The
    // dummy audio driver removes the need for a sound device.
    cmd << "xvfb-run -a -s '-screen 0 1080x1920x24' env SDL_AUDIODRIVER=dummy " << Quote(STACKDASH_DESKTOP_EXE)
        << " --seed " << kSeed << " --save-dir " << Quote(*dir_ / "save-window") << " --input "
        << Quote(*dir_ / "script.json") << " --record " << Quote(*dir_ / "rec.json") << " --trace "
        << Quote(*dir_ / "window.jsonl") << " --screenshot " << kStartShot << "=" << Quote(*dir_ / "start.png")
        << " --screenshot " << kPlayShot << "=" << Quote(*dir_ / "play.png") << " --quit-after " << kQuit << " >"
        << Quote(*dir_ / "window.log") << " 2>&1";
    // Blocks until the game has quit, so the screenshots, recording and trace can be read
    // afterwards.
    status_ = std::system(cmd.str().c_str());
    log_ = test::ReadFile(*dir_ / "window.log");
    // Only these messages, which mean no window could be had, turn into a skip. Any other non-zero
    // status is left for SetUp to report as a failure.
    if (status_ != 0 && (log_.find("Xvfb failed to start") != std::string::npos ||
                         log_.find("cannot start the window system") != std::string::npos ||
                         log_.find("cannot open an OpenGL ES window") != std::string::npos))
      skip_ = "no X server could be started here:\n" + log_;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  void SetUp() override {
    // Checked before the status: without xvfb-run nothing was run and status_ is still 0, so the
    // next line alone would let the tests go on.
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    ASSERT_EQ(status_, 0) << log_;
  }

  // The same session replayed headless from the window's recording.
  static int ReplayHeadless(std::vector<Moment>* moments, const fs::path& trace) {
    HeadlessOptions h;
    h.contentRoot = fs::path(STACKDASH_TEST_DIR) / ".." / "content";
    h.saveDir = *dir_ / "save-headless";
    // Both tests replay into this folder, so it is emptied each time; saves from an earlier replay
    // could change the later one.
    fs::remove_all(h.saveDir);
    fs::create_directories(h.saveDir);
    h.seed = kSeed;
    // Replays what the window recorded, not the script, with the same seed and length.
    h.input = *dir_ / "rec.json";
    h.trace = trace;
    h.seconds = kQuit;
    if (moments) h.onEngineReady = [moments](Engine& e) { e.AddSystem<Probe>(*moments); };
    std::ostringstream err;
    const int status = RunHeadless(h, err);
    // An ASSERT can't be used in a function that returns a value, so a failure is noted here and
    // the caller carries on.
    EXPECT_EQ(status, 0) << err.str();
    return status;
  }

  static test::TempFolder* dir_;
  static std::string skip_;
  static int status_;
  static std::string log_;
};

test::TempFolder* WindowGame::dir_ = nullptr;
std::string WindowGame::skip_;
int WindowGame::status_ = 0;
std::string WindowGame::log_;

TEST_F(WindowGame, ScreenshotsShowTheStartScreenAndThePlay) {
  Picture start, play;
  ASSERT_TRUE(start.Load(*dir_ / "start.png")) << log_;
  ASSERT_TRUE(play.Load(*dir_ / "play.png")) << log_;
  // 9:16 without division: 1080 * 16 and 1920 * 9 are both 17280.
  EXPECT_EQ(start.w * 16, start.h * 9) << "a portrait window";
  EXPECT_GT(start.DistinctColours(), 200u) << "the start screen is not blank";
  EXPECT_GT(play.DistinctColours(), 200u) << "the play is not blank";
  EXPECT_NE(start.rgb, play.rgb);

  std::vector<Moment> moments = {{kStartShot}, {kPlayShot}};
  ReplayHeadless(&moments, {});
  const Moment& atStart = moments[0];
  const Moment& atPlay = moments[1];
  ASSERT_TRUE(atStart.seen && atPlay.seen);

  // The play button, in its colour, where the game put it (left of its label).
  ASSERT_TRUE(atStart.haveButton) << "no PlayButton on the start screen";
  // A half-faded button would be mixed with what lies behind it, and the colour comparison below
  // would mean nothing.
  ASSERT_GT(atStart.buttonColor.a, 0.95f) << "the button is still fading in at the screenshot";
  const Rect& b = atStart.button;
  // Samples at mid-height near both ends: a button 400 wide starting at x 300 is read at 348 and
  // 652.
  for (float fx : {0.12f, 0.88f}) {
    const Color got = start.At({b.x + b.width * fx, b.y + b.height * 0.5f});
    const Color want = atStart.buttonColor;
    EXPECT_NEAR(got.r, want.r, 0.05f) << "button at " << fx;
    EXPECT_NEAR(got.g, want.g, 0.05f) << "button at " << fx;
    EXPECT_NEAR(got.b, want.b, 0.05f) << "button at " << fx;
  }
  // Screen y grows upwards, so this point is 150 above the button's top edge. Without it, a screen
  // filled with the button's colour would pass.
  const Color above = start.At({b.x + b.width * 0.5f, b.y + b.height + 150});
  EXPECT_FALSE(std::fabs(above.r - atStart.buttonColor.r) < 0.05f &&
               std::fabs(above.g - atStart.buttonColor.g) < 0.05f && std::fabs(above.b - atStart.buttonColor.b) < 0.05f)
      << "the button's colour does not run on above it";

  // During play the button is gone and the runner is on the screen, in its colours.
  EXPECT_FALSE(atPlay.haveButton);
  ASSERT_TRUE(atPlay.haveRunner) << "the runner is behind the camera";
  ASSERT_FALSE(atPlay.runnerColors.empty());
  const Vec2 r = atPlay.runner;
  EXPECT_TRUE(r.x > 0 && r.x < 1080 && r.y > 0 && r.y < 1920) << "runner at " << r.x << ", " << r.y;
  int matches = 0;
  // Covers 121 rows of 81 samples, 9801 in all, around the projected point. A pixel counts once
  // however many of the runner's colours it matches, and 20 matches are enough, since light and
  // overlap may change much of the figure.
  for (float dy = -120; dy <= 120; dy += 2)
    for (float dx = -80; dx <= 80; dx += 2) {
      const Color px = play.At(r + Vec2(dx, dy));
      for (const Color& c : atPlay.runnerColors)
        if (SameHue(px, c)) {
          ++matches;
          break;
        }
    }
  EXPECT_GE(matches, 20) << "runner colours near its place on the screen (" << r.x << ", " << r.y << ")";
}

TEST_F(WindowGame, ItsRecordingReplaysHeadlessToTheSameTrace) {
  // Shows that the recording really holds a press, a drag and a release; otherwise two idle
  // sessions could agree and prove little.
  const std::string recording = test::ReadFile(*dir_ / "rec.json");
  EXPECT_NE(recording.find("\"down\""), std::string::npos) << recording;
  EXPECT_NE(recording.find("\"move\""), std::string::npos) << recording;
  EXPECT_NE(recording.find("\"up\""), std::string::npos) << recording;

  ReplayHeadless(nullptr, *dir_ / "headless.jsonl");
  const std::string window = test::ReadFile(*dir_ / "window.jsonl");
  const std::string headless = test::ReadFile(*dir_ / "headless.jsonl");
  // Two empty traces would compare equal, so an empty one stops the test first.
  ASSERT_FALSE(window.empty());
  // The session got past the start screen into play, and both runs saw it.
  EXPECT_NE(window.find("\"kind\":\"level\",\"event\":\"start\""), std::string::npos) << window;
  // Compares the whole text, so a single differing event, value or line order fails.
  EXPECT_EQ(window, headless);
}

}  // namespace
}  // namespace sd
