/*
 * Turns level starts, completions and failures into events and passes each through Record, which
 * stamps it, traces it, hands it to the sink and keeps it in memory. The default sink appends a
 * JSON line to a file, rotating the file first when it has grown too large. Initialize should come
 * before the first event; an earlier one is still recorded, with a single warning.
 */
#include "platform/services/Analytics.h"

#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/Engine.h"
#include "platform/services/Log.h"
#include "platform/services/SaveFolder.h"
#include "platform/services/Trace.h"

namespace sd {

std::string AnalyticsEvent::ToJson() const {
  nlohmann::ordered_json j;
  j["event"] = event;
  j["level"] = level;
  if (!status.empty()) j["status"] = status;
  j["frame"] = frame;
  // Rounds to whole microseconds to keep lines short: 1.23456789 is written as 1.234568.
  j["t"] = std::round(t * 1e6) / 1e6;
  // Invalid UTF-8 in a string is replaced rather than making dump throw.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Analytics::Analytics(const std::filesystem::path& saveDir) {
  if (saveDir.empty()) return;
  EnsureFolder(saveDir);  // a failure shows when the first event cannot be appended
  file_ = saveDir / kFileName;
  sink_ = [this](const AnalyticsEvent& e) { AppendToFile(e); };
}

Analytics& Analytics::Get() { return Engine::Current().Get<Analytics>(); }

void Analytics::Initialize() { initialized_ = true; }

void Analytics::Start(std::string_view level) { Record({"start", std::string(level), ""}); }

void Analytics::Complete(std::string_view level, std::string_view status) {
  if (status != "completed" && status != "skipped")
    LogWarning("analytics: unexpected progression status \"" + std::string(status) + "\"");
  Record({"complete", std::string(level), std::string(status)});
}

void Analytics::Fail(std::string_view level) { Record({"fail", std::string(level), ""}); }

void Analytics::Record(AnalyticsEvent e) {
  if (!initialized_ && !warnedUninitialized_) {
    // Still recorded: losing the event would hide the mistake's effect.
    LogWarning("analytics: \"" + e.event + "\" sent before Initialize");
    warnedUninitialized_ = true;
  }
  // Without a running engine, frame and t keep their zero defaults.
  if (Engine* engine = Engine::CurrentOrNull()) {
    e.frame = engine->frame();
    e.t = engine->time();
  }
  if (e.status.empty())
    TraceEvent("analytics", {{"event", e.event}, {"level", e.level}});
  else
    TraceEvent("analytics", {{"event", e.event}, {"level", e.level}, {"status", e.status}});
  // The sink must run before the next line, which moves the event away.
  if (sink_) sink_(e);
  events_.push_back(std::move(e));
}

void Analytics::AppendToFile(const AnalyticsEvent& e) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(file_, ec);
  // The size is checked before appending, so a file one byte under the limit still takes a whole
  // line and rotates at the next event. A missing file sets ec and skips this.
  if (!ec && size >= rotateBytes_) {
    std::filesystem::path old = file_;
    old += ".1";
    std::filesystem::rename(file_, old, ec);
    if (ec && !warnedFile_) {
      LogWarning("analytics: cannot rotate " + file_.string() + " (" + ec.message() + "); appending to it");
      warnedFile_ = true;
    }
  }
  std::ofstream out(file_, std::ios::app | std::ios::binary);
  if (out) out << e.ToJson() << '\n';
  // Flushing here brings a write error out before the stream is tested.
  out.flush();
  if (!out && !warnedFile_) {
    LogWarning("analytics: cannot append to " + file_.string());
    warnedFile_ = true;
  }
}

}  // namespace sd
