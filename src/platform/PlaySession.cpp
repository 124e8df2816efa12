#include "platform/PlaySession.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "platform/Engine.h"
#include "platform/headless/InputScript.h"
#include "platform/reflect/JsonText.h"
#include "platform/services/LogRouting.h"

namespace sd {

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
    // The templates the scene names for later (its levels) are built now
    // when the run may play them, so a broken one stops the run before its
    // first frame; a level played on its own stands in for all of them.
    engine.assets().LoadScene(scene);
    if (level.empty()) engine.assets().BuildNamedTemplates();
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

PlaySession::PlaySession(const PlayOptions& options) : options_(options) {}

PlaySession::~PlaySession() { EndRouting(); }

void PlaySession::EndRouting() {
  if (!routed_) return;
  routed_ = false;
  ResetLogRoute();
  SetTraceSink(nullptr);
}

bool PlaySession::Open(std::ostream& err) {
  if (!options_.input.empty()) {
    try {
      player_ = std::make_unique<ScriptPlayer>(InputScript::Load(options_.input));
    } catch (const LoadError& e) {
      err << e.what() << "\n";
      return false;
    }
  }
  if (!options_.trace.empty()) {
    std::string why;
    if (!trace_.Open(options_.trace, &why)) {
      err << options_.trace.string() << ": cannot write the trace: " << why << "\n";
      return false;
    }
  }
  return true;
}

void PlaySession::RouteLog(bool infoToStdout, TraceSink* otherSink) {
  routed_ = true;
  SetTraceSink(trace_.isOpen() ? static_cast<TraceSink*>(&trace_) : otherSink);
  sd::RouteLog({.toTrace = true, .infoToStdout = infoToStdout, .problemsToStderr = true});
}

std::unique_ptr<Engine> PlaySession::MakeEngine(bool headless) const {
  EngineOptions eo;
  eo.contentRoot = options_.contentRoot;
  eo.saveDir = options_.saveDir;
  eo.seed = options_.seed;
  eo.headless = headless;
  eo.levelOverride = options_.level;
  auto engine = std::make_unique<Engine>(eo);
  AddStandardSystems(*engine);
  engine->AddSystem<TraceFlush>();
  return engine;
}

bool PlaySession::Load(Engine& engine, std::ostream& err) const {
  return LoadForPlay(engine, options_.scene, options_.level, err);
}

int PlaySession::Finish(int status) {
  trace_.Close();
  EndRouting();
  if (status == kExitOk && trace_.failed()) return kExitFailure;
  return status;
}

}  // namespace sd
