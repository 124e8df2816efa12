#pragma once
// The trace written to a file, one JSON object per line. Records are kept in
// memory during a frame and written out at its end (TraceFlush), so a run
// killed mid-way leaves every finished frame on disk.

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/EngineSystem.h"
#include "platform/services/Trace.h"

namespace sd {

class TraceFile : public TraceSink {
 public:
  TraceFile() = default;
  ~TraceFile() override;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  // False (and `error` says why) when the file cannot be created.
  bool Open(const std::filesystem::path& file, std::string* error = nullptr);
  void Close();
  bool isOpen() const { return out_ != nullptr; }
  // True once a write, a flush or the close failed (said once on stderr).
  bool failed() const { return failed_; }

  void Write(const TraceRecord& record) override;
  void Flush() override;

 private:
  std::FILE* out_ = nullptr;
  std::string buffer_;
  bool failed_ = false;
};

// Flushes the current trace sink at the end of every frame.
class TraceFlush : public EngineSystem {
 public:
  void OnEndFrame() override {
    if (TraceSink* s = CurrentTraceSink()) s->Flush();
  }
};

}  // namespace sd
