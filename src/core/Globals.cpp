/*
 * Keeps one Globals object alive across scene loads and builds its level records from UIColors.
 * Awake settles which object is the shared instance before it builds anything, and LevelAt then
 * hands out records by clamped index.
 */
#include "core/Globals.h"

#include <algorithm>
#include <string>

#include "platform/render/Material.h"
#include "platform/scene/Scene.h"
#include "platform/services/Log.h"

namespace game {

void Globals::Level::Describe(sd::RecordBuilder<Level>& r) {
  r.Name("Globals.Level");
  SD_FIELDS(r, name, uiColor);
}

void Globals::Describe(sd::TypeBuilder<Globals>& t) {
  SD_FIELDS(t, UIColors, blockMats, trailColors, cellMat, padMats);
}

void Globals::Awake() {
  Globals* current = instance.get();
  // A second Globals removes its own object and leaves the first one's tables untouched.
  if (current && current != this) {
    sd::Destroy(&gameObject());
    return;
  }
  if (current == this) return;
  gameObject().MarkDontDestroyOnLoad();
  instance = this;
  levels.clear();
  if (static_cast<int>(UIColors.size()) < kLevelRecords / 3)
    sd::LogWarning("Globals: UIColors holds " + std::to_string(UIColors.size()) +
                   " colours, fewer than the 4 the level records need; the rest are white");
  for (int i = 0; i < kLevelRecords; ++i) {
    Level rec;
    rec.name = "Level " + std::to_string(i);
    // Three records in a row share a colour: i = 7 gives group 2.
    const size_t group = static_cast<size_t>(i / 3);
    if (group < UIColors.size()) rec.uiColor = UIColors[group];
    levels.push_back(rec);
  }
  currentLevel = levels[0];
  lastLevel = levels[0];
  sd::Log("--------- Globals AWAKE -------------");
}

void Globals::OnDestroy() {
  // A duplicate being destroyed must not clear the reference to the surviving object.
  if (instance.get() == this) instance.Reset();
}

const Globals::Level& Globals::LevelAt(int index) const {
  static const Level kNone;
  if (levels.empty()) return kNone;
  return levels[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(levels.size()) - 1))];
}

}  // namespace game
