#pragma once
// The trace: one JSON object per line, each with the frame, the game time and
// a kind, followed by the fields given, in the order given:
//   {"frame":24,"t":0.8,"kind":"screen","op":"OpenWin"}
// Every log line, sound, haptic, analytics event, saved preference, screen
// change and level event goes here when a trace is being written.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace sd {

using TraceValue = std::variant<bool, int64_t, double, std::string>;

struct TraceField {
  std::string key;
  TraceValue value;
  TraceField(std::string k, bool v) : key(std::move(k)), value(v) {}
  TraceField(std::string k, int v) : key(std::move(k)), value(int64_t(v)) {}
  TraceField(std::string k, int64_t v) : key(std::move(k)), value(v) {}
  TraceField(std::string k, double v) : key(std::move(k)), value(v) {}
  TraceField(std::string k, float v) : key(std::move(k)), value(double(v)) {}
  TraceField(std::string k, const char* v) : key(std::move(k)), value(std::string(v)) {}
  TraceField(std::string k, std::string v) : key(std::move(k)), value(std::move(v)) {}
  TraceField(std::string k, std::string_view v) : key(std::move(k)), value(std::string(v)) {}
};

struct TraceRecord {
  int64_t frame = 0;
  double t = 0;
  std::string kind;
  std::vector<TraceField> fields;
  // The record as one JSON line (no newline).
  std::string ToJson() const;
  const TraceValue* Find(std::string_view key) const;
};

class TraceSink {
 public:
  virtual ~TraceSink() = default;
  // Takes one record; Flush writes out what is buffered.
  virtual void Write(const TraceRecord& record) = 0;
  virtual void Flush() {}
};

// The sink that receives records (null: none). Not owned.
void SetTraceSink(TraceSink* sink);
TraceSink* CurrentTraceSink();
bool TraceEnabled();
// Records an event stamped with the running engine's frame and time.
void TraceEvent(std::string_view kind, std::initializer_list<TraceField> fields);
void TraceEvent(std::string_view kind, std::vector<TraceField> fields);

// Keeps records in memory; scenario tests read it.
class MemoryTrace : public TraceSink {
 public:
  void Write(const TraceRecord& record) override { records.push_back(record); }
  std::vector<TraceRecord> records;
  // Records of one kind, optionally with one field equal to a text.
  std::vector<const TraceRecord*> Of(std::string_view kind, std::string_view key = {},
                                     std::string_view text = {}) const;
  const TraceRecord* First(std::string_view kind, std::string_view key = {}, std::string_view text = {}) const;
};

}  // namespace sd
