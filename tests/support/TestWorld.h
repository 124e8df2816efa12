#pragma once
// A small world for scenario tests: an engine with the standard systems and
// every registered type, its log routed into an in-memory trace, and helpers
// to step time and drive the pointer.
//
//   sd::test::TestWorld w(sd::test::Fixture("core/fixtures/basic"));
//   w.LoadScene("scene.json");
//   w.Seconds(1.0);
//   EXPECT_TRUE(w.trace.First("log", "text", "Keyarea finished"));
//
// Only one world (one engine) can exist at a time.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Engine.h"
#include "platform/headless/InputScript.h"
#include "platform/services/Trace.h"
#include "platform/ui/Input.h"

namespace sd::test {

// A path under tests/ in the source tree (fixtures).
std::filesystem::path Fixture(std::string_view rel);

// A fresh empty folder, removed with everything in it when this goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view rel) const { return path_ / rel; }

 private:
  std::filesystem::path path_;
};

// Reads a whole file ("" when missing).
std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, std::string_view contents);

struct WorldOptions {
  std::filesystem::path contentRoot;  // empty: objects are made in code
  std::filesystem::path saveDir;      // empty: preferences stay in memory
  uint64_t seed = 1;
  std::string levelOverride;
  bool headless = true;  // false: frames are drawn (the renderer's tests), so drawing-only work runs
};

class TestWorld {
 public:
  explicit TestWorld(WorldOptions options = {});
  explicit TestWorld(std::filesystem::path contentRoot) : TestWorld(WorldOptions{std::move(contentRoot)}) {}
  ~TestWorld();
  TestWorld(const TestWorld&) = delete;
  TestWorld& operator=(const TestWorld&) = delete;

  // Declared first: the engine's last log lines still land in it.
  MemoryTrace trace;

  Engine& engine() { return *engine_; }
  Scene& scene() { return engine_->scene(); }

  void LoadScene(const std::string& rel = "scene.json") { engine_->LoadScene(rel); }
  void Frames(int64_t n = 1) { engine_->RunFrames(n); }
  void Seconds(double s) { engine_->RunSeconds(s); }
  double time() const { return engine_->time(); }

  // Pointer samples for the next frame, in logical pixels.
  void Down(Vec2 p) { Input::Get().Queue({PointerAction::Down, p}); }
  void Move(Vec2 p) { Input::Get().Queue({PointerAction::Move, p}); }
  void Up(Vec2 p) { Input::Get().Queue({PointerAction::Up, p}); }

  // The texts of the log records so far, in order.
  std::vector<std::string> Logs() const;
  bool Logged(std::string_view text) const;

 private:
  std::unique_ptr<Engine> engine_;
};

// A shipped template (or a scene) played in process by one of the input
// scripts under tests/levels/, a frame at a time.
//
//   sd::test::ScriptedRun run({.level = "levels/window0.json", .script = "window0_finish.json"});
//   run.Until(16.5);
struct ScriptedRunSetup {
  std::string level;   // content-relative; empty: the scene's own templates
  std::string script;  // a file under tests/levels/
  std::string scene = "scene.json";
  uint64_t seed = 7;
};

class ScriptedRun {
 public:
  explicit ScriptedRun(const ScriptedRunSetup& setup);

  TestWorld& world() { return world_; }
  Scene& scene() { return world_.scene(); }
  double time() const { return world_.time(); }

  void Frame();          // the script's input due now, then one frame
  void Until(double t);  // frames until game time t

 private:
  TestWorld world_;
  ScriptPlayer script_;
};

}  // namespace sd::test
