#include "platform/headless/HeadlessRunner.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <ostream>

#include <nlohmann/json.hpp>

#include "platform/Engine.h"
#include "platform/headless/InputScript.h"
#include "platform/headless/TraceFile.h"
#include "platform/reflect/JsonText.h"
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

bool LoadForPlay(Engine& engine, const std::string& scene, const std::string& level, std::ostream& err) {
  // The level comes first and as `validate` checks it: a template (never a
  // scene) that loads and keeps the level contract. Played, it is the one
  // already loaded.
  std::string top = level;
  try {
    if (!level.empty()) {
      engine.assets().LoadTemplate(level);
      engine.Validate(level);
    }
    top = scene;
    engine.LoadScene(scene);
  } catch (const LoadError& e) {
    err << LoadFailureMessage(top, top, e) << "\n";
    return false;
  } catch (const nlohmann::json::exception& e) {
    err << top << ": /: " << JsonErrorText(e) << "\n";
    return false;
  }
  return true;
}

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

    if (!LoadForPlay(engine, options.scene, options.level, err)) return kExitBadInput;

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
  // A run whose trace is incomplete has not done what it was asked.
  if (status == kExitOk && traceFile.failed()) status = kExitFailure;
  if (options.profile) options.profile->totalSeconds = since(launched);
  return status;
}

}  // namespace sd
