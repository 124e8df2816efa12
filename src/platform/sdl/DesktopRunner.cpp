/*
 * Runs one game in a window from start-up to exit status. Prepare opens the input, window,
 * renderers and sound, then Run loops: poll the window, gather the pointer samples, advance the
 * engine one frame, feed the sound, draw, take due screenshots, swap and wait for the next
 * deadline. The samples of a frame go to the engine and the recorder alike, stamped with the game
 * time read before the frame. After the loop, or after an exception in it, the recording is saved
 * and the play session finished.
 */
#include "platform/sdl/DesktopRunner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>

#include <GLES3/gl3.h>

#include "platform/Engine.h"
#include "platform/PlaySession.h"
#include "platform/audio/AudioSystem.h"
#include "platform/headless/InputScript.h"
#include "platform/sdl/CanvasRenderer.h"
#include "platform/sdl/Controllers.h"
#include "platform/sdl/FramePacer.h"
#include "platform/sdl/PointerFeed.h"
#include "platform/sdl/SceneRenderer.h"
#include "platform/sdl/Screenshot.h"
#include "platform/sdl/SoundOut.h"
#include "platform/sdl/TextCache.h"
#include "platform/sdl/Textures.h"
#include "platform/sdl/Window.h"
#include "platform/services/Haptics.h"
#include "platform/services/Log.h"
#include "platform/ui/Input.h"

namespace sd {
namespace {

// A steady clock does not jump when the system time is changed. Its zero point is arbitrary, so
// only differences between two readings mean something.
double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Members are destroyed in reverse order of declaration, so the renderers and textures go before
// window_, whose GL context they need to delete their objects. Keep window_ declared above them.
// The options are held by reference and must outlive the session.
class Session {
 public:
  explicit Session(const DesktopOptions& o) : o_(o), play_(o) {}
  int Run();

 private:
  int Prepare();
  void FrameOnce();
  void TakeScreenshots(double frameTime);
  void SaveRecording(bool final);

  const DesktopOptions& o_;
  std::unique_ptr<InputRecorder> recorder_;
  size_t savedEvents_ = 0;
  std::vector<DesktopScreenshot> shots_;
  size_t nextShot_ = 0;
  PlaySession play_;
  Window window_;
  SoundOut sound_;
  Controllers pads_;
  TextCache text_;
  Textures textures_;
  CanvasRenderer canvas_;
  SceneRenderer scene_;
  PointerFeed feed_;
  FramePacer pacer_;
  bool failedShot_ = false;
};

// Input is opened first, so bad input ends the run before a window appears. A missing window or
// renderer is fatal, while text or sound that fails to start is reported and the game goes on
// without it.
int Session::Prepare() {
  if (!play_.Open(std::cerr)) return kExitBadInput;
  if (!o_.record.empty()) recorder_ = std::make_unique<InputRecorder>(o_.record);

  shots_ = o_.screenshots;
  std::stable_sort(shots_.begin(), shots_.end(),
                   [](const DesktopScreenshot& a, const DesktopScreenshot& b) { return a.t < b.t; });
  // The loop stops before drawing a frame at the quit time, so with a quit at 5 s a screenshot at
  // 5 s is already too late.
  if (o_.quitAfter)
    for (const DesktopScreenshot& s : shots_)
      if (s.t >= *o_.quitAfter)
        std::cerr << "stackdash: warning: the screenshot at " << s.t << " s comes after --quit-after " << *o_.quitAfter
                  << " s and will not be taken\n";

  std::string why;
  if (!window_.Open({}, &why)) {
    std::cerr << "stackdash: " << why << "\n"
              << "stackdash: without a window, play headless: stackdash --headless (see --help)\n";
    return kExitFailure;
  }
  std::cout << "stackdash: " << window_.glVersion() << " on " << window_.glRenderer()
            << (window_.samples() > 1 ? ", " + std::to_string(window_.samples()) + "x multisampling"
                                      : ", no multisampling")
            << "\n";
  if (!text_.Init(&why)) std::cerr << "stackdash: warning: " << why << "\n";
  textures_.SetContentRoot(o_.contentRoot);
  if (!canvas_.Init(text_, textures_, &why) || !scene_.Init(canvas_, textures_, &why)) {
    std::cerr << "stackdash: the renderer does not start: " << why << "\n";
    return kExitFailure;
  }
  if (!sound_.Open(&why)) std::cerr << "stackdash: " << why << "; playing without sound\n";
  pads_.Init();
  return kExitOk;
}

void Session::TakeScreenshots(double frameTime) {
  // A screenshot at T is of the first frame whose time is at least T.
  while (nextShot_ < shots_.size() && frameTime >= shots_[nextShot_].t - 1e-6) {
    // The index moves on before the write, so a failed screenshot is not tried again. Two
    // screenshots due at the same frame are both taken from it.
    const DesktopScreenshot& s = shots_[nextShot_++];
    const int w = window_.drawableWidth(), h = window_.drawableHeight();
    std::string why;
    if (WritePng(s.file, w, h, ReadPixelsRgb(w, h), &why)) {
      std::cout << "stackdash: screenshot " << s.file.string() << " at " << frameTime << " s\n";
    } else {
      std::cerr << "stackdash: screenshot " << s.file.string() << " failed: " << why << "\n";
      failedShot_ = true;
    }
  }
}

void Session::SaveRecording(bool final) {
  // A periodic save is skipped when no event was added since the last good one. The final save is
  // always tried, even with no events.
  if (!recorder_ || (!final && recorder_->count() == savedEvents_)) return;
  std::string why;
  if (recorder_->Save(&why)) {
    // Updated only on success, so after a failed write the next periodic save tries again.
    savedEvents_ = recorder_->count();
    if (final) std::cout << "stackdash: recorded " << recorder_->count() << " events to " << o_.record.string() << "\n";
  } else {
    std::cerr << "stackdash: cannot write the recording " << o_.record.string() << ": " << why << "\n";
  }
}

int Session::Run() {
  if (int status = Prepare(); status != kExitOk) return status;
  if (!o_.seedGiven)
    std::cerr << "stackdash: seed " << o_.seed << " (pass --seed " << o_.seed << " to replay a recording)\n";

  play_.RouteLog(/*infoToStdout=*/true);

  int status = kExitOk;
  try {
    // The engine lives inside the try block, so it is destroyed before this session is, and the
    // haptics sink below can hold `this`.
    const std::unique_ptr<Engine> owned = play_.MakeEngine(/*headless=*/false);
    Engine& engine = *owned;
    // Printed, not logged: the trace stays what a headless replay writes.
    engine.Get<Haptics>().SetSink([this](HapticType type) {
      std::printf("haptic: %s\n", HapticName(type));
      pads_.Play(type);
    });

    if (!play_.Load(engine, std::cerr)) return kExitBadInput;

    Input& input = engine.Get<Input>();
    int64_t framesSinceSave = 0;
    bool paused = false;
    while (true) {
      // The small tolerance absorbs rounding in the game time: a clock at 4.9999999999 counts as 5
      // and does not run one frame more.
      if (o_.quitAfter && engine.time() >= *o_.quitAfter - 1e-9) break;
      if (!window_.Poll(feed_, &pads_)) break;
      // In the background the game clock and the sound stand still, as a
      // phone game's do; the pacer starts afresh when the window comes back.
      if (window_.inBackground()) {
        if (!paused) {
          paused = true;
          sound_.Pause();
          std::cout << "stackdash: paused in the background\n";
        }
        // Keeps polling about twenty times a second, enough to notice the window's return without
        // keeping a core busy.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      if (paused) {
        paused = false;
        sound_.Resume();
        // Without this the old deadline would lie far in the past, and the pause would be counted
        // as a slow frame.
        pacer_.Reset();
        std::cout << "stackdash: resumed\n";
      }

      // This frame's pointer: the script's events first, then the window's,
      // in the order the frame will see them; the recording holds exactly these.
      const double t = engine.time();
      std::vector<PointerSample> samples;
      if (ScriptPlayer* player = play_.player()) {
        // A throwaway Input turns the script's due events into plain samples, so they can be
        // listed ahead of the window's and take the same path into the engine and the recorder.
        Input scripted;
        player->QueueDue(t, engine.scene(), scripted);
        scripted.OnInput(0);
        samples = scripted.frameSamples();
      }
      for (const PointerSample& s : feed_.Take()) samples.push_back(s);
      for (const PointerSample& s : samples) {
        input.Queue(s);
        if (recorder_) recorder_->Record(t, s);
      }

      engine.Frame();

      if (AudioSystem* audio = engine.Find<AudioSystem>()) sound_.Feed(*audio, engine.frameTime());
      window_.SetCursorVisible(input.cursorVisible());

      window_.ClearBars();
      scene_.Draw(engine.scene(), window_.viewport());
      const PixelRect vp = window_.viewport();
      // DrawScreen draws into the current viewport, so it is set here and does not depend on what
      // the scene pass left.
      glViewport(vp.x, vp.y, vp.width, vp.height);
      canvas_.DrawScreen(window_.pixelScale());
      // Must come after all drawing and before the swap, since the back buffer's contents are
      // undefined once swapped.
      TakeScreenshots(t);
      window_.Swap();
      text_.EndFrame();

      // At 30 frames a second this is every five seconds, so a crash costs little of the
      // recording. Paused rounds do not count.
      if (++framesSinceSave >= 150) {
        SaveRecording(false);
        framesSinceSave = 0;
      }
      const double wait = pacer_.EndFrame(WallSeconds(), engine.frameTime());
      if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    if (pacer_.slowFrames() > 0)
      std::cout << "stackdash: the machine fell behind " << pacer_.slowFrames()
                << " times; the game slowed down there\n";
  } catch (const std::exception& e) {
    std::cerr << "stackdash: error: " << e.what() << "\n";
    status = kExitFailure;
  }
  // Also reached after an exception, so the input that led to the error is kept for a replay.
  SaveRecording(true);
  status = play_.Finish(status);
  // A failed screenshot turns success into failure but does not replace an error status already
  // set.
  if (status == kExitOk && failedShot_) status = kExitFailure;
  return status;
}

}  // namespace

int RunDesktop(const DesktopOptions& options) {
  Session session(options);
  return session.Run();
}

}  // namespace sd
