/*
 * Tracks the keys and indexes leading to the value being loaded and turns them into error text.
 * Push and Pop must balance, because path() joins whatever segments are left and Fail puts that
 * path into the LoadError it throws. Each referring file can then wrap the error with Via, and
 * LoadFailureMessage words the result for the file that was asked for.
 */
#include "platform/reflect/LoadContext.h"

#include <algorithm>

namespace sd {

// The base class is initialised first, so the message is built before the strings are moved into
// the members.
LoadError::LoadError(std::string file, std::string jsonPath, std::string reason, std::string via)
    : std::runtime_error(file + ": " + (jsonPath.empty() ? std::string("/") : jsonPath) + ": " + reason +
                         (via.empty() ? std::string() : " (from " + via + ")")),
      file_(std::move(file)),
      jsonPath_(std::move(jsonPath)),
      reason_(std::move(reason)),
      via_(std::move(via)) {}

LoadError LoadError::Via(const std::string& file, const std::string& jsonPath) const {
  const std::string here = file + " at " + (jsonPath.empty() ? std::string("/") : jsonPath);
  return LoadError(file_, jsonPath_, reason_, via_.empty() ? here : via_ + ", " + here);
}

std::string LoadFailureMessage(const std::string& shown, const std::string& topRel, const LoadError& e) {
  if (e.file() == topRel)
    return shown + ": " + (e.jsonPath().empty() ? std::string("/") : e.jsonPath()) + ": " + e.reasonAndVia();
  return shown + ": in " + e.what();
}

void LoadContext::Push(std::string segment) { path_.push_back(std::move(segment)); }
void LoadContext::Push(size_t index) { path_.push_back(std::to_string(index)); }
void LoadContext::Pop() {
  if (!path_.empty()) path_.pop_back();
}

std::string LoadContext::path() const {
  size_t n = 0;
  for (const auto& s : path_) n += 1 + s.size();
  std::string p;
  p.reserve(n);
  for (const auto& s : path_) {
    // Keys "a/b" and index 2 give "/a~1b/2"; with no segments the result is empty, which the
    // messages show as "/".
    p += '/';
    // JSON pointer escaping; most segments need none and go in whole.
    if (std::none_of(s.begin(), s.end(), [](char c) { return c == '~' || c == '/'; })) {
      p += s;
      continue;
    }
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
