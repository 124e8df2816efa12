/*
 * Gives tests an engine in their own process, with temporary folders and file helpers around it.
 * TestWorld puts its trace in place before the engine exists and takes it away after the engine is
 * gone, so log lines from both ends are kept. ScriptedRun adds an input script, feeding it to the
 * world one frame at a time.
 */
#include "support/TestWorld.h"

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>

#include <unistd.h>

#include "platform/services/LogRouting.h"
#include "support/HeadlessPlay.h"

namespace sd::test {
namespace fs = std::filesystem;

fs::path Fixture(std::string_view rel) { return fs::path(STACKDASH_TEST_DIR) / rel; }

TempFolder::TempFolder() {
  static std::atomic<int> counter{0};
  // Tests run in parallel processes: the pid keeps their folders apart.
  path_ =
      fs::temp_directory_path() / ("stackdash-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // A process id can come round again, so a folder left by an earlier process is cleared first.
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempFolder::~TempFolder() {
  // The error_code form reports failure without throwing, which a destructor must not do.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// A file that cannot be opened and an empty one both give "".
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const fs::path& file, std::string_view contents) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << contents;
}

TestWorld::TestWorld(WorldOptions options) {
  SetTraceSink(&trace);
  RouteLog({.toTrace = true, .infoToStdout = false, .problemsToStderr = false});
  EngineOptions eo;
  eo.contentRoot = options.contentRoot;
  eo.saveDir = options.saveDir;
  eo.seed = options.seed;
  eo.headless = options.headless;
  eo.levelOverride = options.levelOverride;
  engine_ = std::make_unique<Engine>(eo);
  AddStandardSystems(*engine_);
}

TestWorld::~TestWorld() {
  // The engine goes first, while its log route and sink still stand.
  engine_.reset();
  ResetLogRoute();
  SetTraceSink(nullptr);
}

std::vector<std::string> TestWorld::Logs() const {
  std::vector<std::string> out;
  for (const TraceRecord* r : trace.Of("log"))
    if (const TraceValue* v = r->Find("text"))
      if (const auto* s = std::get_if<std::string>(v)) out.push_back(*s);
  return out;
}

bool TestWorld::Logged(std::string_view text) const {
  for (const auto& l : Logs())
    if (l == text) return true;
  return false;
}

ScriptedRun::ScriptedRun(const ScriptedRunSetup& setup)
    : world_(WorldOptions{.contentRoot = ShippedContent(), .seed = setup.seed, .levelOverride = setup.level}),
      script_(InputScript::Load(Fixture("levels/" + setup.script))) {
  world_.LoadScene(setup.scene);
}

void ScriptedRun::Frame() {
  // Input is queued before the frame so that this frame can handle it.
  script_.QueueDue(world_.time(), world_.scene(), Input::Get());
  world_.Frames(1);
}

// The 1e-9 avoids an extra frame when summed frame times fall just short of t.
void ScriptedRun::Until(double t) {
  while (world_.time() < t - 1e-9) Frame();
}

}  // namespace sd::test
