#include "platform/headless/HeadlessRunner.h"

#include <chrono>
#include <memory>
#include <ostream>

#include "platform/Engine.h"
#include "platform/headless/InputScript.h"
#include "platform/services/Preferences.h"
#include "platform/ui/Input.h"

namespace sd {
namespace {

// Held, not lost: a leak check at exit finds the engine still reachable.
Engine* g_leftToProcessExit = nullptr;

void LeaveToProcessExit(std::unique_ptr<Engine> engine) {
  if (g_leftToProcessExit) return;  // one run per process; a second is torn down as usual
  g_leftToProcessExit = engine.release();
}

void Step(Engine& engine, ScriptPlayer* player) {
  if (player) player->QueueDue(engine.time(), engine.scene(), engine.Get<Input>());
  engine.Frame();
}

}  // namespace

int RunHeadless(const HeadlessOptions& options, std::ostream& err) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point launched = Clock::now();
  auto since = [&](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
  PlaySession session(options);
  if (!session.Open(err)) return kExitBadInput;
  session.RouteLog(options.logInfoToStdout, options.traceSink);

  int status = kExitOk;
  std::unique_ptr<Engine> engine;
  try {
    engine = session.MakeEngine(/*headless=*/true);
    if (options.onEngineReady) options.onEngineReady(*engine);

    if (!session.Load(*engine, err)) return kExitBadInput;

    if (options.profile) {
      options.profile->startupSeconds = since(launched);
      engine->SetProfile(options.profile);
    }
    if (options.frames) {
      for (int64_t i = 0; i < *options.frames; ++i) Step(*engine, session.player());
    } else {
      const double seconds = options.seconds.value_or(HeadlessOptions::kDefaultSeconds);
      const double end = engine->time() + seconds - 1e-9;
      while (engine->time() < end) Step(*engine, session.player());
    }
    if (options.profile) {
      engine->SetProfile(nullptr);
      options.profile->gameSeconds = engine->time();
    }
    // The preferences set since the last frame's end reach their file now,
    // whatever happens to the engine next.
    if (Preferences* prefs = engine->Find<Preferences>()) prefs->Flush();
  } catch (const std::exception& e) {
    err << "stackdash: error: " << e.what() << "\n";
    status = kExitFailure;
  }
  status = session.Finish(status);
  // Launch to exit: tearing the game down is no rule's work, and the
  // command line's own run leaves it to the process's exit.
  if (options.profile) options.profile->totalSeconds = since(launched);
  if (options.leaveToProcessExit) LeaveToProcessExit(std::move(engine));
  return status;
}

}  // namespace sd
