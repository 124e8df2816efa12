#pragma once
// What field loaders need from the file being loaded: the JSON path for
// messages, deferred references, assets and nested templates.

#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/Object.h"

namespace sd {

using Json = nlohmann::json;

class GameObject;
struct EventBinding;

// One message naming the file, the JSON path and the reason. A fault in a
// file that another one refers to also names the referring files and places,
// innermost first: "b.json: /x: reason (from a.json at /children/0/template)".
class LoadError : public std::runtime_error {
 public:
  LoadError(std::string file, std::string jsonPath, std::string reason, std::string via = {});
  const std::string& file() const { return file_; }
  const std::string& jsonPath() const { return jsonPath_; }
  const std::string& reason() const { return reason_; }
  // The referring files, "a.json at /path", innermost first ("" when none).
  const std::string& via() const { return via_; }
  // The same fault, referred to from `file` at `jsonPath`.
  LoadError Via(const std::string& file, const std::string& jsonPath) const;
  // The reason with the referring files.
  std::string reasonAndVia() const { return via_.empty() ? reason_ : reason_ + " (from " + via_ + ")"; }

 private:
  std::string file_, jsonPath_, reason_, via_;
};

// The one-line message for a load of `topRel` (shown as `shown`) that failed
// with `e`, the same wherever it is loaded (validate, headless, the window):
// "shown: /path: reason" for a fault in the file itself, else
// "shown: in other.json: /path: reason (from ...)".
std::string LoadFailureMessage(const std::string& shown, const std::string& topRel, const LoadError& e);

// What a reference field accepts.
struct RefSpec {
  bool component = false;  // a component on the named object, rather than the object
  std::string typeName;    // for messages
  bool (*accepts)(const Object*) = nullptr;
};

class LoadContext {
 public:
  explicit LoadContext(std::string file) : file_(std::move(file)) {}
  virtual ~LoadContext() = default;

  const std::string& file() const { return file_; }
  // Steps into a key or index of the JSON path; Pop steps back (PathScope does both).
  void Push(std::string segment);
  void Push(size_t index);
  void Pop();
  // The JSON path so far ("/children/2/components/0").
  std::string path() const;
  // Throws LoadError with the file, the JSON path and `reason`.
  [[noreturn]] void Fail(const std::string& reason) const;

  // The object whose component (or override) is being loaded: relative
  // references start from it.
  GameObject* base = nullptr;

  // Fills `slot` once the whole file is built.
  virtual void DeferRef(Handle& slot, const Json& ref, const RefSpec& refSpec) = 0;
  virtual std::shared_ptr<void> LoadAsset(std::type_index kind, const std::string& name) = 0;
  // Bindings are checked against their targets once references are resolved.
  virtual void OnBindingLoaded(EventBinding& binding) {}

 private:
  std::string file_;
  std::vector<std::string> path_;
};

// RAII path segment.
class PathScope {
 public:
  PathScope(LoadContext& ctx, std::string seg) : ctx_(ctx) { ctx_.Push(std::move(seg)); }
  PathScope(LoadContext& ctx, size_t i) : ctx_(ctx) { ctx_.Push(i); }
  ~PathScope() { ctx_.Pop(); }
  PathScope(const PathScope&) = delete;
  PathScope& operator=(const PathScope&) = delete;

 private:
  LoadContext& ctx_;
};

}  // namespace sd
