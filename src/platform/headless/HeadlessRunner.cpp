#include "platform/headless/HeadlessRunner.h"

#include <chrono>
#include <memory>
#include <ostream>

#include "platform/Engine.h"
#include "platform/headless/InputScript.h"
#include "platform/ui/Input.h"

namespace sd {
namespace {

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
  try {
    const std::unique_ptr<Engine> engine = session.MakeEngine(/*headless=*/true);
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
  } catch (const std::exception& e) {
    err << "stackdash: error: " << e.what() << "\n";
    status = kExitFailure;
  }
  status = session.Finish(status);
  if (options.profile) options.profile->totalSeconds = since(launched);
  return status;
}

}  // namespace sd
