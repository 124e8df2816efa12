#pragma once
// The preferences store: int values under string keys, kept in prefs.json in
// the save folder. A set is visible at once; the sets of one frame reach the
// file together, in one atomic replace at the end of that frame (and when
// the store goes), so a kill at any moment leaves the state before or after
// a whole frame's writes, never half of them. Without a save folder (unit
// tests) values live in memory only.
//
// Keys are data: they are only ever JSON object keys, never part of a path.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/EngineSystem.h"

namespace sd {

class Preferences : public EngineSystem {
 public:
  // Reads prefs.json from `saveDir` (created when missing). An unreadable
  // file is kept aside as prefs.json.corrupt and play goes on from defaults.
  explicit Preferences(const std::filesystem::path& saveDir = {});
  // Writes what is not saved yet.
  ~Preferences() override;

  // The running engine's store.
  static Preferences& Get();

  // Whether a key is stored.
  bool HasKey(std::string_view key) const;
  // The stored number, or `defaultValue`.
  int GetInt(std::string_view key, int defaultValue = 0) const;
  // Stores a number.
  void SetInt(std::string_view key, int value);
  // Forgets a key.
  void DeleteKey(std::string_view key);

  // Writes the changes not saved yet in one atomic replace; nothing when
  // nothing changed. The engine calls it at the end of every frame.
  void Flush();
  bool unsaved() const { return dirty_; }
  void OnEndFrame() override { Flush(); }

  // The file the values are saved in (empty: memory only).
  const std::filesystem::path& file() const { return file_; }
  const std::map<std::string, int, std::less<>>& values() const { return values_; }

  static constexpr const char* kFileName = "prefs.json";

 private:
  void Load();
  void SetAside(const std::string& why);
  std::filesystem::path FreeCorruptName() const;

  std::filesystem::path file_;
  std::map<std::string, int, std::less<>> values_;
  bool dirty_ = false;
};

// The game's spelling, over the running engine's store.
struct PlayerPrefs {
  // The same on the running engine's preferences.
  static bool HasKey(std::string_view key) { return Preferences::Get().HasKey(key); }
  static int GetInt(std::string_view key, int defaultValue = 0) { return Preferences::Get().GetInt(key, defaultValue); }
  static void SetInt(std::string_view key, int value) { Preferences::Get().SetInt(key, value); }
  static void DeleteKey(std::string_view key) { Preferences::Get().DeleteKey(key); }
};

}  // namespace sd
