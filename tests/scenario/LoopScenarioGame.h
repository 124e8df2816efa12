#pragma once
// The game scene (content/scene.json) played with small stand-in level
// templates: the content folder is copied to a fresh folder and its three
// level templates are replaced by the plain levels of
// tests/scenario/fixtures/loop/levels, so that a level ends only when a test
// reports an ending. Everything else - the canvas, the sound table, the level
// director, the lifecycle - is the real scene.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/KeyArea.h"
#include "core/LevelManager.h"
#include "core/Manager.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "support/TestWorld.h"

namespace loop_test {

inline constexpr double kFrame = 1.0 / 30.0;

struct LoopOptions {
  std::map<std::string, int> prefs;  // saved before launch
  std::string levelOverride;
  std::string extraLevels;  // a fixture folder (under tests/) whose files join content/levels
};

class LoopGame {
 public:
  explicit LoopGame(LoopOptions options = {}) {
    namespace fs = std::filesystem;
    fs::copy(fs::path(STACKDASH_SOURCE_DIR) / "content", content_.path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path levels = sd::test::Fixture("scenario/fixtures/loop/levels");
    fs::create_directories(content_.path() / "levels");
    for (const auto& e : fs::directory_iterator(levels))
      fs::copy_file(e.path(), content_.path() / "levels" / e.path().filename(), fs::copy_options::overwrite_existing);
    if (!options.extraLevels.empty())
      for (const auto& e : fs::directory_iterator(sd::test::Fixture(options.extraLevels)))
        fs::copy_file(e.path(), content_.path() / "levels" / e.path().filename(), fs::copy_options::overwrite_existing);
    if (!options.prefs.empty()) {
      nlohmann::json doc = nlohmann::json::object();
      for (const auto& [k, v] : options.prefs) doc[k] = v;
      sd::test::WriteFile(save_.path() / "prefs.json", doc.dump());
    }
    sd::test::WorldOptions wo;
    wo.contentRoot = content_.path();
    wo.saveDir = save_.path();
    wo.levelOverride = options.levelOverride;
    world_ = std::make_unique<sd::test::TestWorld>(wo);
    world_->LoadScene("scene.json");
  }

  sd::test::TestWorld& w() { return *world_; }
  const std::filesystem::path& saveDir() const { return save_.path(); }
  const std::filesystem::path& contentDir() const { return content_.path(); }

  game::Manager& manager() { return *game::Manager::instance; }
  game::LevelManager& levelManager() { return *w().scene().Find("LevelManager")->GetComponent<game::LevelManager>(); }
  game::KeyArea& keyArea() { return *levelManager().keyArea; }

  // Runs every frame whose time is before `t` (seconds since launch); code
  // run after this belongs to the frame at `t`.
  void Until(double t) {
    while (w().time() < t - 1e-9) w().Frames(1);
  }
  // Presses and releases at the centre of an active object, one frame each.
  void Tap(const std::string& name) {
    sd::GameObject* o = w().scene().Find(name);
    if (!o) throw std::runtime_error("no active object named " + name);
    const sd::Vec2 c = sd::RectTransform::ScreenRectOf(*o).center();
    w().Down(c);
    w().Frames(1);
    w().Up(c);
    w().Frames(1);
  }
  // Launch, start screen, play: returns once the runner is running.
  void PlayFirstLevel() {
    Until(1.0);
    Tap("PlayButton");
    w().Seconds(0.5);
  }

  // The game time of the first record of a kind with one field equal to a
  // text, at or after `from`; -1 when there is none.
  double TimeOf(std::string_view kind, std::string_view key, std::string_view text, double from = 0) const {
    for (const auto* r : world_->trace.Of(kind, key, text))
      if (r->t >= from - 1e-9) return r->t;
    return -1;
  }
  int Count(std::string_view kind, std::string_view key = {}, std::string_view text = {}) const {
    return static_cast<int>(world_->trace.Of(kind, key, text).size());
  }
  // The "template" of every level setup so far.
  std::vector<int64_t> Setups() const {
    std::vector<int64_t> out;
    for (const auto* r : world_->trace.Of("level", "event", "setup"))
      if (const auto* v = r->Find("template")) out.push_back(std::get<int64_t>(*v));
    return out;
  }
  std::string SavedFile() const { return sd::test::ReadFile(save_.path() / "prefs.json"); }

 private:
  sd::test::TempFolder content_;
  sd::test::TempFolder save_;
  std::unique_ptr<sd::test::TestWorld> world_;
};

inline std::string Str(const sd::TraceRecord& r, std::string_view key) {
  const auto* v = r.Find(key);
  return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : std::string();
}

}  // namespace loop_test
