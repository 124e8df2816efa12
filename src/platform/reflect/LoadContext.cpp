#include "platform/reflect/LoadContext.h"

namespace sd {

LoadError::LoadError(std::string file, std::string jsonPath, std::string reason)
    : std::runtime_error(file + ": " + (jsonPath.empty() ? std::string("/") : jsonPath) + ": " + reason),
      file_(std::move(file)),
      jsonPath_(std::move(jsonPath)),
      reason_(std::move(reason)) {}

void LoadContext::Push(std::string segment) { path_.push_back(std::move(segment)); }
void LoadContext::Push(size_t index) { path_.push_back(std::to_string(index)); }
void LoadContext::Pop() {
  if (!path_.empty()) path_.pop_back();
}

std::string LoadContext::path() const {
  std::string p;
  for (const auto& s : path_) {
    p += '/';
    // JSON pointer escaping
    for (char c : s) {
      if (c == '~')
        p += "~0";
      else if (c == '/')
        p += "~1";
      else
        p += c;
    }
  }
  return p;
}

void LoadContext::Fail(const std::string& reason) const { throw LoadError(file_, path(), reason); }

}  // namespace sd
