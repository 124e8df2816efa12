// How the game looks, in its window under Xvfb: two short scripted sessions
// on a small straight level (tests/desktop/fixtures/look/look.json) with
// screenshots at fixed game times, checked against what the same session
// computes headless, frame by frame:
// - "wall": the start screen, a run at full speed, the brick wall, the
//   complete screen, the next level skipped during play and the start screen
//   after it;
// - "fall": steering off the road, its splash, the "TRY AGAIN" badge at its
//   pulse and the restart cover;
// - "window": the shipped window level (levels/window0.json) played to its
//   end, just before and just after the finished runner breaks the window;
// - "draw": the shipped drawing level (levels/draw0.json, the shortest
//   track) played to its wall, 15 after its finish line.
// What is checked: the runner stands whole in the lower half at speed, a
// readable size, and no text or panel ever covers it while it runs; it shows
// whole below the play button at rest; no text is ever wider than the screen;
// the HUD stays under the dim layer and behind the complete screen's card;
// the skip banner stands over the dim and is gone from the next start screen,
// as is the tutorial's panel; the wall's bricks fly out; the progress bar is
// nearly full at the wall; the cover is a picture, not a blank screen; a fall
// splashes up beside the road; the window stands whole, then flies apart in
// glass-blue shards well beyond its frame, with the bar nearly full; the
// drawing level's wall breaks with the bar nearly full too.
// The PNGs stay in the test's folder while it runs; set STACKDASH_LOOK_DIR to
// keep a copy of them.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "desktop/Picture.h"
#include "platform/Engine.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/path/PathFollower.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/HeadlessPlay.h"
#include "support/TestWorld.h"

namespace sd {
namespace {

namespace fs = std::filesystem;

constexpr int kSeed = 3;
constexpr float kScreenW = 1080, kScreenH = 1920;

using test::Picture;

float Distance(const Color& a, const Color& b) {
  return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

std::string Describe(const Rect& r) {
  std::ostringstream s;
  s << "[" << r.x << ", " << r.y << " " << r.width << " x " << r.height << "]";
  return s.str();
}

bool Under(const GameObject* o, std::string_view ancestor) {
  for (; o; o = o->parent())
    if (o->name() == ancestor) return true;
  return false;
}

// The box a text's glyphs take on the screen, from its lines, font size,
// alignment and world scale (DejaVu Sans Bold: capitals and digits advance
// about 0.75 of the font size, a space 0.35; a line is 1.2 high). Generous,
// so a text that fits by this measure fits on the screen.
Rect GlyphBox(const Text& t) {
  const RectTransform* rt = t.rectTransform();
  const Rect r = rt->screenRect();
  const float scale = rt->sizeDelta.x > 0 ? r.width / rt->sizeDelta.x : 1;
  float widest = 0, line = 0;
  int lines = 1;
  for (size_t i = 0; i < t.text.size(); ++i) {
    const unsigned char c = t.text[i];
    if ((c & 0xC0) == 0x80) continue;  // inside a UTF-8 sequence
    if (c == '\n') {
      widest = std::max(widest, line);
      line = 0;
      ++lines;
      continue;
    }
    line += c == ' ' ? 0.35f : 0.75f;
  }
  widest = std::max(widest, line);
  const float w = widest * float(t.fontSize) * scale;
  const float h = float(lines) * 1.2f * float(t.fontSize) * t.lineSpacing * scale;
  const int ha = t.horizontalAlignment(), va = t.verticalAlignment();
  const float x = ha == 0 ? r.x : ha == 1 ? r.x + (r.width - w) / 2 : r.x + r.width - w;
  const float y = va == 0 ? r.y + r.height - h : va == 1 ? r.y + (r.height - h) / 2 : r.y;
  return {x, y, w, h};
}

float DrawnAlpha(const GameObject* o) {
  if (!o || !o->activeInHierarchy()) return 0;
  const Graphic* g = o->GetComponent<Image>();
  if (!g) g = o->GetComponent<Text>();
  return g && g->enabled() ? g->drawnColor().a : 0;
}

// What one session holds at its screenshot times, and what went wrong in any
// of its frames.
struct Shot {
  double t;
  bool seen = false;
  Rect runner;  // the runner's box on the screen
  bool runnerSeen = false;
  std::vector<Color> runnerColors;
  float dim = 0, cover = 0, progress = 0;
  std::map<std::string, Rect> texts;   // visible texts' glyph boxes by object name
  std::map<std::string, Rect> rects;   // rects of named objects, visible or not
  std::map<std::string, float> alpha;  // drawn alpha of named objects
  std::map<std::string, bool> active;
  Color cardColor;
  std::vector<Rect> cardContent;  // the complete screen's own visible things
  int bricksOut = 0;
  // The window and its shards, the runner's fall splash: live particles and
  // the screen box they take.
  bool paneActive = false;
  Rect pane;
  int shards = 0, splash = 0;
  Rect shardsBox, splashBox;
};

// The screen box of world points in front of the camera (empty when none is).
Rect ScreenBox(const Camera& cam, const std::vector<Vec3>& points) {
  Vec3 lo(1e9f), hi(-1e9f);
  bool any = false;
  for (const Vec3& p : points) {
    const Vec3 s = cam.WorldToScreenPoint(p);
    if (s.z <= 0) continue;
    lo = glm::min(lo, s);
    hi = glm::max(hi, s);
    any = true;
  }
  return any ? Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y} : Rect{};
}

std::vector<Vec3> ParticlesOf(GameObject* o, int& count) {
  std::vector<Vec3> out;
  count = 0;
  const ParticleSystem* ps = o ? o->GetComponent<ParticleSystem>() : nullptr;
  if (!ps) return out;
  count = ps->particleCount();
  for (const Particle& p : ps->particles()) out.push_back(p.position);  // world space
  return out;
}

// Canvas objects whose state the shots keep, by name and path.
const std::pair<const char*, const char*> kWatched[] = {
    {"PlayButton", "Screens/StartScreen/PlayButton"},
    {"Backdrop", "Screens/CompleteScreen/Backdrop"},
    {"EndWin", "Banners/EndWin"},
    {"HandBg", "HUD/Tutorial/HandBg"},
    {"HandAni", "HUD/Tutorial/HandAni"},
    {"Instruction", "HUD/Tutorial/Instruction"},
    {"Score", "HUD/Score"},
    {"Badge", "HUD/Messages/Badge"},
};

class LookProbe : public EngineSystem {
 public:
  LookProbe(std::vector<Shot>& shots, std::vector<std::string>& faults) : shots_(shots), faults_(faults) {}

  void OnEndFrame() override {
    Engine& e = Engine::Current();
    Scene& scene = e.scene();
    GameObject* canvas = scene.Find("Canvas");
    GameObject* runner = scene.Find("CarPlayer");
    Camera* cam = Camera::main();
    if (!canvas || !cam) return;
    if (runner != lastRunner_) RecordBricks(scene), lastRunner_ = runner;
    const float cover = DrawnAlpha(canvas->Find("Cover"));
    const float dim = DrawnAlpha(canvas->Find("DimLayer"));
    GameObject* start = canvas->Find("Screens/StartScreen");
    GameObject* complete = canvas->Find("Screens/CompleteScreen");
    const bool screenOpen = (start && start->activeInHierarchy()) || (complete && complete->activeInHierarchy());

    // The visible texts and panels of the screen canvas (the cover hides all
    // when it is up; world-space score pop-ups belong to the scene).
    struct Item {
      GameObject* obj;
      Rect box;
      bool text;
    };
    std::vector<Item> items;
    for (Text* t : canvas->GetComponentsInChildren<Text>()) {
      if (!t->enabled() || t->drawnColor().a < 0.05f || t->text.empty()) continue;
      items.push_back({&t->gameObject(), GlyphBox(*t), true});
    }
    for (Image* i : canvas->GetComponentsInChildren<Image>()) {
      if (!i->enabled() || i->drawnColor().a < 0.05f) continue;
      const Rect r = i->rectTransform()->screenRect();
      if (r.width >= kScreenW && r.height >= kScreenH) continue;  // the layers and the drag pad
      items.push_back({&i->gameObject(), r, false});
    }
    const double t = e.time();
    auto fault = [&](const std::string& what) {
      std::ostringstream s;
      s << "t " << t << ": " << what;
      if (faults_.size() < 40) faults_.push_back(s.str());
    };

    const Vec3 camAt = cam->transform().position();
    const bool cameraMoved = glm::length(camAt - lastCamera_) > 1e-4f;
    lastCamera_ = camAt;
    Rect runnerBox{};
    bool haveRunner = false;
    if (runner) {
      Vec3 lo(1e9f), hi(-1e9f);
      bool any = false;
      for (MeshRenderer* r : runner->GetComponentsInChildren<MeshRenderer>()) {
        if (!r->enabled()) continue;
        const Bounds b = r->bounds();
        for (int c = 0; c < 8; ++c) {
          const Vec3 corner = b.center + b.extents * Vec3(c & 1 ? 1 : -1, c & 2 ? 1 : -1, c & 4 ? 1 : -1);
          const Vec3 s = cam->WorldToScreenPoint(corner);
          if (s.z <= 0) continue;
          lo = glm::min(lo, s);
          hi = glm::max(hi, s);
          any = true;
        }
      }
      if (any) {
        runnerBox = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
        haveRunner = true;
      }
    }

    if (cover < 0.99f) {
      for (const Item& it : items) {
        if (!it.text) continue;
        if (it.box.width > kScreenW) fault(it.obj->name() + " is wider than the screen: " + Describe(it.box));
      }
      // A running runner is never under a text or a panel (one that sinks
      // below the road of the look level, at height 0, is falling).
      const PathFollower* follower = runner ? runner->GetComponent<PathFollower>() : nullptr;
      // From the finish line on the camera holds by rule and the runner
      // runs away from it: only a following camera frames the runner.
      if (haveRunner && follower && follower->follow && follower->followSpeed > 1 &&
          runner->transform().position().y > -0.5f && cameraMoved)
        for (const Item& it : items)
          if (Overlap(it.box, runnerBox))
            fault(it.obj->name() + " " + Describe(it.box) + " covers the running runner " + Describe(runnerBox));
      // An open screen's texts stand clear of everything else that shows,
      // unless the screen's own opaque card hides it.
      if (screenOpen) {
        std::vector<Rect> cards;
        for (const Item& it : items)
          if (!it.text && Under(it.obj, "Screens") && DrawnAlpha(it.obj) > 0.99f) cards.push_back(it.box);
        for (const Item& mine : items) {
          if (!mine.text || !Under(mine.obj, "Screens")) continue;
          for (const Item& other : items) {
            if (Under(other.obj, "Screens") || !Overlap(mine.box, other.box)) continue;
            bool hidden = false;
            for (const Rect& c : cards) hidden = hidden || (Inside(other.box, c) && !Under(other.obj, "Banners"));
            if (!hidden)
              fault(other.obj->name() + " " + Describe(other.box) + " runs into the screen's " + mine.obj->name() +
                    " " + Describe(mine.box));
          }
        }
      }
    }

    for (Shot& s : shots_) {
      if (s.seen || t < s.t - 1e-6) continue;
      s.seen = true;
      s.dim = dim;
      s.cover = cover;
      s.runner = runnerBox;
      s.runnerSeen = haveRunner;
      if (runner)
        for (MeshRenderer* r : runner->GetComponentsInChildren<MeshRenderer>())
          if (r->enabled()) s.runnerColors.push_back(r->drawnMaterial()->color);
      for (const Item& it : items)
        if (it.text) s.texts[it.obj->name()] = it.box;
      for (const auto& [name, path] : kWatched) {
        GameObject* o = canvas->Find(path);
        if (!o) continue;
        s.active[name] = o->activeInHierarchy();
        s.alpha[name] = DrawnAlpha(o);
        if (auto* rt = o->GetComponent<RectTransform>()) s.rects[name] = rt->screenRect();
      }
      if (GameObject* m = canvas->Find("HUD/GameProg/Meter"))
        if (auto* img = m->GetComponent<Image>()) s.progress = img->fillAmount();
      if (GameObject* card = canvas->Find("Screens/CompleteScreen/Backdrop"))
        if (auto* img = card->GetComponent<Image>()) s.cardColor = img->drawnColor();
      if (complete && complete->activeInHierarchy())
        for (const Item& it : items)
          if (Under(it.obj, "CompleteScreen") && it.obj->name() != "Backdrop") s.cardContent.push_back(it.box);
      s.bricksOut = BricksOut(scene);
      if (GameObject* window = scene.Find("Window")) {
        if (GameObject* pane = window->Find("Pane")) {
          s.paneActive = pane->activeInHierarchy();
          if (auto* mr = pane->GetComponent<MeshRenderer>()) {
            const Bounds b = mr->bounds();
            std::vector<Vec3> corners;
            for (int c = 0; c < 8; ++c)
              corners.push_back(b.center + b.extents * Vec3(c & 1 ? 1 : -1, c & 2 ? 1 : -1, c & 4 ? 1 : -1));
            s.pane = ScreenBox(*cam, corners);
          }
        }
        s.shardsBox = ScreenBox(*cam, ParticlesOf(window->Find("Shards"), s.shards));
      }
      if (runner) s.splashBox = ScreenBox(*cam, ParticlesOf(runner->Find("FallSplash"), s.splash));
    }
  }

 private:
  void RecordBricks(Scene& scene) {
    brickHome_.clear();
    for (GameObject* b : scene.FindGameObjectsWithTag("Brick")) brickHome_[b] = b->transform().position();
  }
  int BricksOut(Scene& scene) const {
    int n = 0;
    for (GameObject* b : scene.FindGameObjectsWithTag("Brick")) {
      auto it = brickHome_.find(b);
      if (it != brickHome_.end() && glm::length(b->transform().position() - it->second) > 2) ++n;
    }
    return n;
  }

  std::vector<Shot>& shots_;
  std::vector<std::string>& faults_;
  GameObject* lastRunner_ = nullptr;
  Vec3 lastCamera_{0};
  std::map<GameObject*, Vec3> brickHome_;
};

std::string Quote(const fs::path& p) { return test::ShellQuote(p.string()); }

// One session: played in the window with screenshots, then replayed headless
// from the window's recording with the probe.
struct Session {
  std::string name;
  std::string script;
  std::vector<Shot> shots;
  double quit;
  std::string level = "levels/look.json";
  int status = -1;
  std::string log;
  std::string skip;
  std::vector<std::string> faults;
  std::map<double, Picture> pictures;

  void Play(const fs::path& dir, const fs::path& content) {
    const fs::path here = dir / name;
    fs::create_directories(here / "save-window");
    fs::create_directories(here / "save-headless");
    test::WriteFile(here / "script.json", script);
    std::ostringstream cmd;
    cmd << "xvfb-run -a -s '-screen 0 1080x1920x24' env SDL_AUDIODRIVER=dummy " << Quote(STACKDASH_DESKTOP_EXE)
        << " --seed " << kSeed << " --content " << Quote(content) << " --level " << level << " --save-dir "
        << Quote(here / "save-window") << " --input " << Quote(here / "script.json") << " --record "
        << Quote(here / "rec.json");
    for (const Shot& s : shots) cmd << " --screenshot " << s.t << "=" << Quote(here / (Stamp(s.t) + ".png"));
    cmd << " --quit-after " << quit << " >" << Quote(here / "window.log") << " 2>&1";
    status = std::system(cmd.str().c_str());
    log = test::ReadFile(here / "window.log");
    if (status != 0 && (log.find("Xvfb failed to start") != std::string::npos ||
                        log.find("cannot start the window system") != std::string::npos ||
                        log.find("cannot open an OpenGL ES window") != std::string::npos)) {
      skip = "no X server could be started here:\n" + log;
      return;
    }
    if (status != 0) return;
    for (const Shot& s : shots) pictures[s.t].Load(here / (Stamp(s.t) + ".png"));
    if (const char* keep = std::getenv("STACKDASH_LOOK_DIR")) {
      fs::create_directories(keep);
      for (const Shot& s : shots)
        fs::copy_file(here / (Stamp(s.t) + ".png"), fs::path(keep) / (name + "-" + Stamp(s.t) + ".png"),
                      fs::copy_options::overwrite_existing);
    }

    HeadlessOptions h;
    h.contentRoot = content;
    h.level = level;
    h.saveDir = here / "save-headless";
    h.seed = kSeed;
    h.input = here / "rec.json";
    h.seconds = quit;
    h.onEngineReady = [this](Engine& e) { e.AddSystem<LookProbe>(shots, faults); };
    std::ostringstream err;
    status = RunHeadless(h, err);
    if (status != 0) log += err.str();
  }
  static std::string Stamp(double t) {
    std::ostringstream s;
    s << int(std::lround(t * 100));
    return s.str();
  }
  const Shot& At(double t) const {
    for (const Shot& s : shots)
      if (s.t == t) return s;
    return shots.front();
  }
  const Picture& PictureAt(double t) const { return pictures.at(t); }
};

// Shot times of the wall session (the level start is at 2.27 s, the wall
// stops the runner at 7.4 s, the complete screen opens at 8.47 s, the skip is
// at 11.83 s and the next start screen opens at 13.2 s).
constexpr double kStart = 1.9, kRun = 5.5, kWall = 7.8, kComplete = 9.7, kSkipped = 12.6, kNextStart = 13.5;
// The fall session: off the floor at 3.13 s, the badge from 3.63 s (at its
// widest 0.7 s later), the cover up from 4.83 s to 7.13 s.
// The splash bursts under the road at 3.3 s; its drops are high at 3.8 s.
constexpr double kFalling = 3.4, kSplash = 3.8, kBadge = 4.33, kCover = 6.0;
// The window session (levels/window0.json and its finishing script): the line
// is crossed at 16.83 s and the window breaks at 17.2 s.
constexpr double kWindowWhole = 17.0, kWindowBroken = 17.5;
// The drawing session (levels/draw0.json and its finishing script): the line
// is crossed at 11.6 s and the wall stops the runner at 11.83 s.
constexpr double kDrawWall = 12.3;

class WindowLook : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempFolder();
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
      skip_ = "xvfb-run is not installed (apt-get install xvfb xauth)";
      return;
    }
    // The shipped content with the look level beside its levels.
    content_ = *dir_ / "content";
    fs::copy(fs::path(STACKDASH_TEST_DIR) / ".." / "content", content_, fs::copy_options::recursive);
    fs::copy_file(test::Fixture("desktop/fixtures/look/look.json"), content_ / "levels" / "look.json");

    wall_ = new Session{"wall",
                        R"([{"t": 2.0, "tap": "PlayButton"}, {"t": 10.0, "tap": "NextButton"},
                            {"t": 11.0, "tap": "PlayButton"}, {"t": 11.8, "tap": "SkipButton"}])",
                        {{kStart}, {kRun}, {kWall}, {kComplete}, {11.7}, {kSkipped}, {kNextStart}},
                        13.6};
    fall_ = new Session{"fall",
                        R"([{"t": 2.0, "tap": "PlayButton"}, {"t": 2.7, "down": [540, 1000]},
                            {"t": 3.0, "move": [700, 1000]}, {"t": 3.1, "move": [870, 1000]},
                            {"t": 4.6, "up": [870, 1000]}])",
                        {{kFalling}, {kSplash}, {kBadge}, {kCover}},
                        6.1};
    window_ = new Session{"window",
                          test::ReadFile(fs::path(STACKDASH_TEST_DIR) / "levels" / "window0_finish.json"),
                          {{kWindowWhole}, {kWindowBroken}},
                          17.6,
                          "levels/window0.json"};
    draw_ = new Session{"draw",
                        test::ReadFile(fs::path(STACKDASH_TEST_DIR) / "levels" / "draw0_finish.json"),
                        {{kDrawWall}},
                        12.4,
                        "levels/draw0.json"};
    for (Session* s : {wall_, fall_, window_, draw_}) {
      s->Play(dir_->path(), content_);
      if (!s->skip.empty()) {
        skip_ = s->skip;
        return;
      }
    }
  }
  static void TearDownTestSuite() {
    delete wall_;
    delete fall_;
    delete window_;
    delete draw_;
    delete dir_;
    wall_ = fall_ = window_ = draw_ = nullptr;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    for (Session* s : {wall_, fall_, window_, draw_}) {
      ASSERT_EQ(s->status, 0) << s->name << ":\n" << s->log;
      for (const Shot& shot : s->shots) ASSERT_TRUE(shot.seen) << s->name << " at " << shot.t;
      for (const auto& [t, p] : s->pictures) ASSERT_GT(p.w, 0) << s->name << " has no picture at " << t;
    }
  }

  // How many pixels of `box` (shrunk to the screen) wear one of `colors`.
  static int Matches(const Picture& p, const Rect& box, const std::vector<Color>& colors, float tolerance) {
    int n = 0;
    for (float y = std::max(box.y, 0.0f); y < std::min(box.y + box.height, kScreenH); y += 4)
      for (float x = std::max(box.x, 0.0f); x < std::min(box.x + box.width, kScreenW); x += 4) {
        const Color px = p.At({x, y});
        for (const Color& c : colors)
          if (Distance(px, c) < tolerance) {
            ++n;
            break;
          }
      }
    return n;
  }

  static test::TempFolder* dir_;
  static fs::path content_;
  static std::string skip_;
  static Session* wall_;
  static Session* fall_;
  static Session* window_;
  static Session* draw_;
};

test::TempFolder* WindowLook::dir_ = nullptr;
fs::path WindowLook::content_;
std::string WindowLook::skip_;
Session* WindowLook::wall_ = nullptr;
Session* WindowLook::fall_ = nullptr;
Session* WindowLook::window_ = nullptr;
Session* WindowLook::draw_ = nullptr;

// Every session plays once for all the checks: each check is a part of one
// test, so ctest plays the sessions only once.
class WindowLookChecks : public WindowLook {
 protected:
  void CheckNoFrameHasATextWiderThanTheScreenOrOverTheRunnerOrOverAScreen() {
    for (Session* s : {wall_, fall_, window_, draw_}) {
      std::string all;
      for (const std::string& f : s->faults) all += "\n  " + f;
      EXPECT_TRUE(s->faults.empty()) << s->name << ":" << all;
    }
  }

  void CheckTheRunnerStandsInTheLowerHalfAtSpeedAndWholeBelowThePlayButtonAtRest() {
    const Shot& run = wall_->At(kRun);
    ASSERT_TRUE(run.runnerSeen);
    const Rect& r = run.runner;
    EXPECT_GT(r.y, 0) << "its feet are on the screen: " << Describe(r);
    EXPECT_LT(r.y + r.height, kScreenH / 2) << "the whole runner is in the lower half: " << Describe(r);
    EXPECT_GT(r.height, 150) << "a readable size (of 1920): " << Describe(r);
    EXPECT_TRUE(r.x > 0 && r.x + r.width < kScreenW) << Describe(r);
    // In the picture: its own colours where the game put it.
    EXPECT_GE(Matches(wall_->PictureAt(kRun), r, run.runnerColors, 0.12f), 15) << "runner colours in " << Describe(r);

    const Shot& rest = wall_->At(kStart);
    ASSERT_TRUE(rest.runnerSeen);
    ASSERT_TRUE(rest.active.at("PlayButton"));
    const Rect& q = rest.runner;
    EXPECT_TRUE(q.x > 0 && q.y > 0 && q.x + q.width < kScreenW && q.y + q.height < kScreenH)
        << "whole on the screen at rest: " << Describe(q);
    EXPECT_FALSE(Overlap(q, rest.rects.at("PlayButton"))) << "behind the play button: " << Describe(q);
    for (const auto& [name, box] : rest.texts) EXPECT_FALSE(Overlap(q, box)) << name << " covers the runner at rest";
    EXPECT_GT(q.height, r.height) << "it is larger at rest, where the camera closes in";
  }

  void CheckTheHudStaysUnderTheDimLayerAndBehindTheCompleteCard() {
    // On the start screen the score sits under the half dim: its white glyphs
    // show at about half their brightness.
    const Shot& start = wall_->At(kStart);
    EXPECT_NEAR(start.dim, 0.5f, 0.02f);
    const Picture& sp = wall_->PictureAt(kStart);
    float brightest = 0;
    const Rect score = start.rects.at("Score");
    for (float y = score.y; y < score.y + score.height; y += 3)
      for (float x = score.x; x < score.x + score.width; x += 3) {
        const Color c = sp.At({x, y});
        brightest = std::max({brightest, c.r, c.g, c.b});
      }
    EXPECT_LT(brightest, 0.62f) << "the HUD's score is dimmed under the start screen";

    // The complete screen's card is opaque: away from its own texts and
    // buttons it shows nothing but its colour.
    const Shot& done = wall_->At(kComplete);
    ASSERT_TRUE(done.active.at("Backdrop"));
    EXPECT_GT(done.alpha.at("Backdrop"), 0.99f);
    const Picture& cp = wall_->PictureAt(kComplete);
    const Rect card = done.rects.at("Backdrop");
    const Color want = done.cardColor;
    int samples = 0, off = 0;
    for (float y = card.y + 80; y < card.y + card.height - 80; y += 16)
      for (float x = card.x + 80; x < card.x + card.width - 80; x += 16) {
        bool content = false;
        for (const Rect& c : done.cardContent)
          content =
              content || c.Contains({x, y}) || Rect{c.x - 12, c.y - 12, c.width + 24, c.height + 24}.Contains({x, y});
        if (content) continue;
        ++samples;
        if (Distance(cp.At({x, y}), want) > 0.06f) ++off;
      }
    EXPECT_GT(samples, 200);
    EXPECT_LT(off, samples / 100 + 2) << off << " of " << samples << " card pixels show something through the card";
  }

  void CheckTheSkipBannerStandsOverTheDimAndLeavesWithItsLevelAsDoesTheTutorialPanel() {
    // Before the skip the tutorial's panel is up (so the later check means
    // something).
    const Shot& before = wall_->At(11.7);
    EXPECT_TRUE(before.active.at("HandBg")) << "the tutorial panel shows during the second level's play";

    const Shot& skipped = wall_->At(kSkipped);
    EXPECT_GT(skipped.dim, 0.45f);
    ASSERT_GT(skipped.alpha.at("EndWin"), 0.95f);
    const Color banner{0x5E / 255.0f, 0xE6 / 255.0f, 1, 1};
    EXPECT_GE(Matches(wall_->PictureAt(kSkipped), skipped.texts.at("EndWin"), {banner}, 0.1f), 40)
        << "the banner shows in its own colour, not dimmed";

    const Shot& next = wall_->At(kNextStart);
    EXPECT_TRUE(next.active.at("PlayButton")) << "the next start screen is open";
    EXPECT_LT(next.alpha.at("EndWin"), 0.01f) << "the banner of the skipped level is gone";
    EXPECT_FALSE(next.active.at("HandBg")) << "the tutorial's panel is gone";
    EXPECT_FALSE(next.active.at("HandAni"));
    EXPECT_LT(next.alpha.at("Instruction"), 0.01f) << "and its DRAG text";
  }

  void CheckEndingsShowTheBricksFlyingTheFallTheBadgeAndACoverPicture() {
    const Shot& wall = wall_->At(kWall);
    EXPECT_GE(wall.bricksOut, 4) << "the knocked bricks leave the wall";
    EXPECT_GT(wall.progress, 0.95f) << "the progress bar is nearly full at the wall";
    // A shipped template's wall: the shortest track ends the same way.
    const Shot& drawWall = draw_->At(kDrawWall);
    EXPECT_GE(drawWall.bricksOut, 4) << "the drawing level's bricks leave its wall";
    EXPECT_GT(drawWall.progress, 0.97f) << "the progress bar is nearly full at the drawing level's wall";

    const Shot& falling = fall_->At(kFalling);
    ASSERT_TRUE(falling.runnerSeen);
    const Rect& r = falling.runner;
    EXPECT_TRUE(r.x < kScreenW && r.x + r.width > 0 && r.y < kScreenH && r.y + r.height > 0)
        << "the falling runner is in view: " << Describe(r);
    EXPECT_GE(Matches(fall_->PictureAt(kFalling), r, falling.runnerColors, 0.12f), 10)
        << "its colours show where it falls";

    // The badge at its widest stays off the screen's side edges.
    const Shot& badge = fall_->At(kBadge);
    ASSERT_GT(badge.alpha.at("Badge"), 0.95f);
    const Rect box = badge.texts.at("Badge");
    const Picture& bp = fall_->PictureAt(kBadge);
    const Color pink{0xFF / 255.0f, 0x4F / 255.0f, 0x8B / 255.0f, 1};
    EXPECT_GE(Matches(bp, box, {pink}, 0.12f), 40) << "the badge shows";
    int atEdge = 0;
    for (float y = box.y; y < box.y + box.height; y += 2)
      for (float x : {2.0f, 6.0f, kScreenW - 6, kScreenW - 2}) atEdge += Distance(bp.At({x, y}), pink) < 0.12f;
    EXPECT_EQ(atEdge, 0) << "the badge's letters reach the screen's edge";

    const Shot& cover = fall_->At(kCover);
    EXPECT_GT(cover.cover, 0.99f);
    EXPECT_GT(fall_->PictureAt(kCover).DistinctColours(), 40u) << "the restart cover is a picture, not a blank screen";
  }

  // The share of `box`'s samples in glass blue: the window's material (its
  // pane's, and so its shards') over the dusk, unlike the teal road and the
  // peach sky behind it.
  static float GlassShare(const Picture& p, const Rect& box) {
    int n = 0, all = 0;
    for (float y = std::max(box.y, 0.0f); y < std::min(box.y + box.height, kScreenH); y += 4)
      for (float x = std::max(box.x, 0.0f); x < std::min(box.x + box.width, kScreenW); x += 4) {
        const Color c = p.At({x, y});
        ++all;
        n += c.b > 0.6f && c.b - c.r > 0.25f && c.b - c.g > 0.15f;
      }
    return all ? float(n) / float(all) : 0;
  }

  void CheckTheFallSplashesAndTheWindowFliesApart() {
    // The splash's drops stand in the picture where the game put them.
    const Shot& splash = fall_->At(kSplash);
    ASSERT_GT(splash.splash, 100) << "the fall's splash is live";
    const Rect& s = splash.splashBox;
    EXPECT_TRUE(s.y + s.height > kScreenH * 0.2f && s.y < kScreenH && s.x < kScreenW && s.x + s.width > 0)
        << "the splash rises into view: " << Describe(s);
    const std::vector<Color> drops = {{1, 1, 1, 1},
                                      {0xE8 / 255.0f, 0xF7 / 255.0f, 1, 1},
                                      {0xBF / 255.0f, 0xE6 / 255.0f, 1, 1},
                                      {0x8F / 255.0f, 0xD3 / 255.0f, 1, 1}};
    EXPECT_GE(Matches(fall_->PictureAt(kSplash), s, drops, 0.1f), 40) << "splash colours in " << Describe(s);

    // The window stands whole just before the runner meets it...
    const Shot& whole = window_->At(kWindowWhole);
    ASSERT_TRUE(whole.paneActive);
    EXPECT_EQ(whole.shards, 0);
    const Rect& pane = whole.pane;
    ASSERT_GT(pane.width, 150) << "the window is a good size on the screen: " << Describe(pane);
    EXPECT_GT(GlassShare(window_->PictureAt(kWindowWhole), pane), 0.4f) << "the pane shows its glass";
    // ...then its pane is gone, and what is glass where it stood is its
    // shards, thick enough to read as a window flying apart.
    const Shot& broken = window_->At(kWindowBroken);
    EXPECT_FALSE(broken.paneActive);
    ASSERT_GT(broken.shards, 150);
    EXPECT_TRUE(Overlap(broken.shardsBox, pane)) << Describe(broken.shardsBox);
    EXPECT_GT(GlassShare(window_->PictureAt(kWindowBroken), pane), 0.3f) << "shards where the pane stood";
    EXPECT_GT(broken.progress, 0.97f) << "the progress bar is nearly full at the window";
  }
};

TEST_F(WindowLookChecks, ScreenshotsShowEveryScreenAndEndingReadingCleanly) {
  {
    SCOPED_TRACE("NoFrameHasATextWiderThanTheScreenOrOverTheRunnerOrOverAScreen");
    CheckNoFrameHasATextWiderThanTheScreenOrOverTheRunnerOrOverAScreen();
  }
  {
    SCOPED_TRACE("TheRunnerStandsInTheLowerHalfAtSpeedAndWholeBelowThePlayButtonAtRest");
    CheckTheRunnerStandsInTheLowerHalfAtSpeedAndWholeBelowThePlayButtonAtRest();
  }
  {
    SCOPED_TRACE("TheHudStaysUnderTheDimLayerAndBehindTheCompleteCard");
    CheckTheHudStaysUnderTheDimLayerAndBehindTheCompleteCard();
  }
  {
    SCOPED_TRACE("TheSkipBannerStandsOverTheDimAndLeavesWithItsLevelAsDoesTheTutorialPanel");
    CheckTheSkipBannerStandsOverTheDimAndLeavesWithItsLevelAsDoesTheTutorialPanel();
  }
  {
    SCOPED_TRACE("EndingsShowTheBricksFlyingTheFallTheBadgeAndACoverPicture");
    CheckEndingsShowTheBricksFlyingTheFallTheBadgeAndACoverPicture();
  }
  {
    SCOPED_TRACE("TheFallSplashesAndTheWindowFliesApart");
    CheckTheFallSplashesAndTheWindowFliesApart();
  }
}

}  // namespace
}  // namespace sd
