#include "platform/headless/HeadlessRunner.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <ostream>

#include "platform/Engine.h"
#include "platform/headless/InputScript.h"
#include "platform/headless/TraceFile.h"
#include "platform/services/LogRouting.h"
#include "platform/ui/Input.h"

namespace sd {
namespace {

// Undoes the process-wide routing when the run ends, however it ends.
struct RouteScope {
  ~RouteScope() {
    ResetLogRoute();
    SetTraceSink(nullptr);
  }
};

void Step(Engine& engine, ScriptPlayer* player) {
  if (player) player->QueueDue(engine.time(), engine.scene(), engine.Get<Input>());
  engine.Frame();
}

}  // namespace

int RunHeadless(const HeadlessOptions& options, std::ostream& err) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point launched = Clock::now();
  auto since = [&](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
  std::unique_ptr<ScriptPlayer> player;
  if (!options.input.empty()) {
    try {
      player = std::make_unique<ScriptPlayer>(InputScript::Load(options.input));
    } catch (const LoadError& e) {
      err << e.what() << "\n";
      return kExitBadInput;
    }
  }

  TraceFile traceFile;
  if (!options.trace.empty()) {
    std::string why;
    if (!traceFile.Open(options.trace, &why)) {
      err << options.trace.string() << ": cannot write the trace: " << why << "\n";
      return kExitBadInput;
    }
  }

  RouteScope routeScope;
  SetTraceSink(traceFile.isOpen() ? static_cast<TraceSink*>(&traceFile) : options.traceSink);
  RouteLog({.toTrace = true, .infoToStdout = options.logInfoToStdout, .problemsToStderr = true});

  int status = kExitOk;
  try {
    EngineOptions eo;
    eo.contentRoot = options.contentRoot;
    eo.saveDir = options.saveDir;
    eo.seed = options.seed;
    eo.headless = true;
    eo.levelOverride = options.level;
    Engine engine(eo);
    AddStandardSystems(engine);
    engine.AddSystem<TraceFlush>();
    if (options.onEngineReady) options.onEngineReady(engine);

    try {
      if (!options.level.empty() && !std::filesystem::is_regular_file(engine.assets().Resolve(options.level)))
        throw LoadError(options.level, "", "missing file");
      engine.LoadScene(options.scene);
    } catch (const LoadError& e) {
      err << e.what() << "\n";
      return kExitBadInput;
    }

    if (options.profile) {
      options.profile->startupSeconds = since(launched);
      engine.SetProfile(options.profile);
    }
    if (options.frames) {
      for (int64_t i = 0; i < *options.frames; ++i) Step(engine, player.get());
    } else {
      const double seconds = options.seconds.value_or(HeadlessOptions::kDefaultSeconds);
      const double end = engine.time() + seconds - 1e-9;
      while (engine.time() < end) Step(engine, player.get());
    }
    if (options.profile) {
      engine.SetProfile(nullptr);
      options.profile->gameSeconds = engine.time();
    }
  } catch (const std::exception& e) {
    err << "stackdash: error: " << e.what() << "\n";
    status = kExitFailure;
  }
  traceFile.Close();
  if (options.profile) options.profile->totalSeconds = since(launched);
  return status;
}

}  // namespace sd
