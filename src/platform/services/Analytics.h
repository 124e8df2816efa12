#pragma once
// The analytics service: level progression events with the level number as
// decimal text. By default each event is appended as one JSON line to
// analytics.jsonl in the save folder; every event is also traced. The file
// stays bounded: once it passes kRotateBytes it becomes analytics.jsonl.1
// (replacing the one before) and a new file begins, so the current file's
// events are always kept whole.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/EngineSystem.h"

namespace sd {

struct AnalyticsEvent {
  std::string event;   // "start", "complete" or "fail"
  std::string level;   // the level number as decimal text
  std::string status;  // complete only: "completed" or "skipped"
  int64_t frame = 0;
  double t = 0;
  // The event as one JSON object, as the trace and the file hold it.
  std::string ToJson() const;
};

class Analytics : public EngineSystem {
 public:
  using Sink = std::function<void(const AnalyticsEvent&)>;

  // `saveDir` empty: events are traced and kept, but no file is written.
  explicit Analytics(const std::filesystem::path& saveDir = {});

  // The running engine's analytics.
  static Analytics& Get();

  // Starts the analytics session; initialized tells whether it has.
  void Initialize();
  bool initialized() const { return initialized_; }

  void Start(std::string_view level);
  void Start(int level) { Start(std::to_string(level)); }
  // `status` is "completed" or "skipped".
  void Complete(std::string_view level, std::string_view status);
  void Complete(int level, std::string_view status) { Complete(std::to_string(level), status); }
  void Fail(std::string_view level);
  void Fail(int level) { Fail(std::to_string(level)); }

  // Replaces the default file sink (null: events are only traced and kept).
  void SetSink(Sink sink) { sink_ = std::move(sink); }
  // Every event of this run, in order.
  const std::vector<AnalyticsEvent>& events() const { return events_; }
  const std::filesystem::path& file() const { return file_; }

  static constexpr const char* kFileName = "analytics.jsonl";
  static constexpr uintmax_t kRotateBytes = 256 * 1024;
  // The size past which the file is rotated (tests make it small).
  void SetRotateBytes(uintmax_t bytes) { rotateBytes_ = bytes; }

 private:
  void Record(AnalyticsEvent e);
  void AppendToFile(const AnalyticsEvent& e);

  std::filesystem::path file_;
  Sink sink_;
  bool initialized_ = false;
  bool warnedUninitialized_ = false;
  bool warnedFile_ = false;
  uintmax_t rotateBytes_ = kRotateBytes;
  std::vector<AnalyticsEvent> events_;
};

}  // namespace sd
