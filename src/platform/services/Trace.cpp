#include "platform/services/Trace.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/Engine.h"

namespace sd {
namespace {
TraceSink* g_sink = nullptr;
}

void SetTraceSink(TraceSink* sink) { g_sink = sink; }
TraceSink* CurrentTraceSink() { return g_sink; }
bool TraceEnabled() { return g_sink != nullptr; }

void TraceEvent(std::string_view kind, std::vector<TraceField> fields) {
  if (!g_sink) return;
  TraceRecord r;
  if (Engine* e = Engine::CurrentOrNull()) {
    r.frame = e->frame();
    r.t = e->time();
  }
  r.kind = std::string(kind);
  r.fields = std::move(fields);
  g_sink->Write(r);
}

void TraceEvent(std::string_view kind, std::initializer_list<TraceField> fields) {
  TraceEvent(kind, std::vector<TraceField>(fields));
}

std::string TraceRecord::ToJson() const {
  // An ordered object keeps the key order: frame, t, kind, then the fields.
  nlohmann::ordered_json j;
  j["frame"] = frame;
  // Times are multiples of the frame time; round away float noise for reading.
  j["t"] = std::round(t * 1e6) / 1e6;
  j["kind"] = kind;
  for (const auto& f : fields) std::visit([&](const auto& v) { j[f.key] = v; }, f.value);
  // Replace bad UTF-8 rather than throw: a log text is never worth a crash.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

const TraceValue* TraceRecord::Find(std::string_view key) const {
  for (const auto& f : fields)
    if (f.key == key) return &f.value;
  return nullptr;
}

std::vector<const TraceRecord*> MemoryTrace::Of(std::string_view kind, std::string_view key,
                                                std::string_view text) const {
  std::vector<const TraceRecord*> out;
  for (const auto& r : records) {
    if (r.kind != kind) continue;
    if (!key.empty()) {
      const TraceValue* v = r.Find(key);
      const auto* s = v ? std::get_if<std::string>(v) : nullptr;
      if (!s || *s != text) continue;
    }
    out.push_back(&r);
  }
  return out;
}

const TraceRecord* MemoryTrace::First(std::string_view kind, std::string_view key, std::string_view text) const {
  auto v = Of(kind, key, text);
  return v.empty() ? nullptr : v.front();
}

}  // namespace sd
