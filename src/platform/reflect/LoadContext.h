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

// One message naming the file, the JSON path and the reason.
class LoadError : public std::runtime_error {
 public:
  LoadError(std::string file, std::string jsonPath, std::string reason);
  const std::string& file() const { return file_; }
  const std::string& jsonPath() const { return jsonPath_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string file_, jsonPath_, reason_;
};

// What a reference field accepts.
struct RefSpec {
  bool component = false;   // a component on the named object, rather than the object
  std::string typeName;     // for messages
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
