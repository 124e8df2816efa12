/*
 * Buffers trace records as JSON lines and writes them to the file in one block at each Flush.
 * Close flushes what is left, and the failure flag limits stderr to the first error until Open
 * succeeds again.
 */
#include "platform/headless/TraceFile.h"

#include <cerrno>
#include <cstring>

namespace sd {

TraceFile::~TraceFile() { Close(); }

bool TraceFile::Open(const std::filesystem::path& file, std::string* error) {
  Close();
  out_ = std::fopen(file.c_str(), "wb");
  if (!out_) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  failed_ = false;
  return true;
}

void TraceFile::Close() {
  if (!out_) return;
  Flush();
  if (std::fclose(out_) != 0 && !failed_) {
    std::fprintf(stderr, "stackdash: writing the trace failed: %s\n", std::strerror(errno));
    failed_ = true;
  }
  out_ = nullptr;
}

void TraceFile::Write(const TraceRecord& record) {
  buffer_ += record.ToJson();
  buffer_ += '\n';
}

void TraceFile::Flush() {
  if (!out_ || buffer_.empty()) return;
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size() || std::fflush(out_) != 0) {
    if (!failed_) std::fprintf(stderr, "stackdash: writing the trace failed: %s\n", std::strerror(errno));
    failed_ = true;
  }
  // Cleared even after a failed write, so a full disk cannot make the buffer grow.
  buffer_.clear();
}

}  // namespace sd
