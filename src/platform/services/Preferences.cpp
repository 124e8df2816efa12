#include "platform/services/Preferences.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "platform/Engine.h"
#include "platform/reflect/JsonText.h"
#include "platform/reflect/LoadContext.h"
#include "platform/services/AtomicFile.h"
#include "platform/services/Log.h"
#include "platform/services/SaveFolder.h"
#include "platform/services/Trace.h"

namespace sd {
namespace fs = std::filesystem;

Preferences::Preferences(const fs::path& saveDir) {
  if (saveDir.empty()) return;
  std::string why;
  if (!EnsureFolder(saveDir, &why)) {
    LogWarning("cannot use the save folder " + saveDir.string() + " (" + why +
               "); preferences are kept in memory only");
    return;
  }
  file_ = saveDir / kFileName;
  Load();
}

Preferences& Preferences::Get() { return Engine::Current().Get<Preferences>(); }

void Preferences::Load() {
  // A temporary file left by a write that never reached its rename holds
  // nothing the store promised; the last complete file is the truth. Another
  // process's write in progress is left alone.
  std::error_code ec;
  RemoveStaleTemporaryFiles(file_);

  if (!fs::exists(file_, ec) && !fs::is_symlink(file_, ec)) return;
  std::string text;
  try {
    // Never blocks (a FIFO) nor reads without end (a device, a huge file).
    text = ReadWholeFile(file_, file_.string(), 16u << 20);
  } catch (const LoadError& e) {
    SetAside("it cannot be read: " + e.reason());
    return;
  }
  Json doc;
  try {
    doc = ParseJsonText(text, file_.string());
  } catch (const LoadError&) {
    SetAside("it is not valid JSON");
    return;
  }
  if (!doc.is_object()) {
    SetAside("it does not hold an object of keys");
    return;
  }
  std::string badKeys;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const Json& v = it.value();
    if (v.is_number_integer() && v.get<int64_t>() >= std::numeric_limits<int>::min() &&
        v.get<int64_t>() <= std::numeric_limits<int>::max()) {
      values_[it.key()] = static_cast<int>(v.get<int64_t>());
    } else if (v.is_number_unsigned() && v.get<uint64_t>() <= uint64_t(std::numeric_limits<int>::max())) {
      values_[it.key()] = static_cast<int>(v.get<uint64_t>());
    } else {
      badKeys += (badKeys.empty() ? "\"" : ", \"") + it.key() + "\"";
    }
  }
  if (!badKeys.empty()) {
    // Keep the good values and a copy of the whole file, so nothing is lost.
    const fs::path keep = FreeCorruptName();
    fs::copy_file(file_, keep, fs::copy_options::none, ec);
    LogWarning("preferences: " + badKeys + " in " + file_.string() + " are not whole numbers; they are ignored" +
               (ec ? "" : " (the file is kept as " + keep.string() + ")"));
  }
}

// An earlier corrupt file is evidence too: it is never overwritten, the new
// one is numbered instead (prefs.json.corrupt, .corrupt.2, ...).
fs::path Preferences::FreeCorruptName() const {
  fs::path keep = file_.string() + ".corrupt";
  std::error_code ec;
  for (int i = 2; fs::exists(keep, ec) || ec; ++i) {
    if (i > 100000) return {};
    keep = file_.string() + ".corrupt." + std::to_string(i);
  }
  return keep;
}

void Preferences::SetAside(const std::string& why) {
  values_.clear();
  const fs::path keep = FreeCorruptName();
  std::error_code ec;
  if (keep.empty())
    ec = std::make_error_code(std::errc::file_exists);
  else
    fs::rename(file_, keep, ec);
  if (ec) {
    LogWarning("preferences: " + file_.string() + " is unreadable (" + why + ") and cannot be moved aside (" +
               ec.message() + "); play goes on from defaults");
    return;
  }
  LogWarning("preferences: " + file_.string() + " is unreadable (" + why + "); it is kept as " + keep.string() +
             " and play goes on from defaults");
}

bool Preferences::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

int Preferences::GetInt(std::string_view key, int defaultValue) const {
  auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

void Preferences::SetInt(std::string_view key, int value) {
  auto it = values_.find(key);
  if (it == values_.end())
    values_.emplace(std::string(key), value);
  else
    it->second = value;
  TraceEvent("prefs", {{"key", key}, {"value", value}});
  dirty_ = !file_.empty();
}

void Preferences::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = !file_.empty();
}

Preferences::~Preferences() { Flush(); }

void Preferences::Flush() {
  if (!dirty_) return;
  dirty_ = false;  // a failed write is reported once; the next change tries again
  Json doc = Json::object();
  for (const auto& [k, v] : values_) doc[k] = v;
  std::string error;
  if (!WriteFileAtomically(file_, doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n", &error))
    LogWarning("preferences: not saved (" + error + "); the value holds for this run");
}

}  // namespace sd
