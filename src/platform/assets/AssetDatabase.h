#pragma once
// The content folder: templates (object trees in JSON), scenes and named
// assets (materials, meshes, clips). Every path is relative to the content
// root and may not leave it. A loaded template becomes an inactive prototype
// tree outside the scene; instantiating copies it.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/reflect/LoadContext.h"
#include "platform/scene/GameObject.h"

namespace sd {

class AssetDatabase;
struct NamedTemplate;

// Named asset kinds are registered once per process by the folders that own
// them (materials by render/, clips by audio/).
using AssetLoader = std::function<std::shared_ptr<void>(AssetDatabase&, const std::string& name, LoadContext&)>;
void RegisterAssetKind(std::type_index kind, std::string kindName, AssetLoader loader);
// The name an asset kind was registered under ("material"), for messages.
std::string AssetKindName(std::type_index kind);

// Checks run on every template that `validate` loads (a level's contract).
// They throw LoadError naming what is wrong.
using TemplateCheck = std::function<void(const GameObject& root, const std::string& file)>;
void RegisterTemplateCheck(TemplateCheck check);

struct SceneFile {
  GameObject* container = nullptr;  // prototypes of the scene's root objects
  std::shared_ptr<const Json> settings;
};

class AssetDatabase {
 public:
  explicit AssetDatabase(std::filesystem::path contentRoot);
  ~AssetDatabase();

  // The running engine's content; CurrentOrNull gives null without one.
  static AssetDatabase& Current();
  static AssetDatabase* CurrentOrNull();
  // Makes this database the one the running engine uses.
  void MakeCurrent();

  // The content folder.
  const std::filesystem::path& root() const { return root_; }

  // The file for a content-relative path. Refuses absolute paths and paths
  // that leave the content folder (throws LoadError naming `from`).
  std::filesystem::path Resolve(const std::string& rel, const LoadContext* from = nullptr) const;
  // The content-relative form of a path on disk, or empty when it lies outside.
  std::string Relative(const std::filesystem::path& file) const;

  // Parsed JSON (comments allowed). Kept until the file is built: a template's
  // or a scene's document is let go once its prototype exists (freeing them
  // as they are spent keeps the peak of a load at one document or so).
  std::shared_ptr<const Json> ReadJson(const std::string& rel, const LoadContext* from = nullptr);

  // What a file holds, by its shape: a scene of objects ({"objects"}), a scene
  // built on another ({"base"}) or a template (anything else). Read from the
  // built file when there is one.
  enum class FileShape { Template, Scene, DerivedScene };
  FileShape ShapeOf(const std::string& rel, const LoadContext* from = nullptr);

  // The prototype root of a template file; loaded once and cached.
  GameObject* LoadTemplate(const std::string& rel, const LoadContext* from = nullptr);
  // A scene file: {"settings": {...}, "objects": [...]}, or a scene built on
  // another one: {"base": "scene.json", "set": {...}, "settings": {...}}.
  SceneFile LoadScene(const std::string& rel);
  // Loads a scene or a template (by its shape), runs the template checks and
  // builds every template named for later (TemplateRef.h).
  void Validate(const std::string& rel);

  // A template named for later (a TemplateRef's asset): the name is checked
  // now, the file is built on first use. Failures go to `ctx`.
  std::shared_ptr<const NamedTemplate> NameTemplate(const std::string& rel, LoadContext& ctx);
  // Builds every template named for later that is not built yet, in the
  // order they were named; a failure names where the template was named.
  void BuildNamedTemplates();

  // An asset of a kind by name, loaded once and shared; failures go to `ctx`.
  std::shared_ptr<void> LoadAsset(std::type_index kind, const std::string& name, LoadContext& ctx);
  // An asset by name from code; a failure throws LoadError.
  template <class A>
  std::shared_ptr<A> Get(const std::string& name);

 private:
  friend class TemplateBuilder;
  GameObject* BuildFile(const std::string& rel, const Json& doc, bool scene, const LoadContext* from);
  // Objects and levels of a prototype tree (cached: prototypes never change).
  std::pair<size_t, int> TreeSize(const GameObject& root);
  // Counts objects the templates make; past the limit the load fails at `ctx`.
  void CountObjects(size_t n, const LoadContext& ctx);
  SceneFile LoadDerivedScene(const std::string& rel, const Json& doc);
  void SpendDocument(const std::string& rel);

  std::filesystem::path root_;
  std::unordered_map<std::string, std::shared_ptr<const Json>> json_;
  std::unordered_map<std::string, std::unique_ptr<GameObject>> prototypes_;
  std::unordered_map<std::string, FileShape> shapes_;  // of every file built
  std::unordered_map<std::string, SceneFile> scenes_;  // scenes built, with their settings
  std::vector<std::string> loading_;                   // files being built, for cycles
  std::vector<std::string> named_;                     // templates named for later
  std::unordered_map<const GameObject*, std::pair<size_t, int>> treeSizes_;
  size_t objectsMade_ = 0;
  struct AssetKeyHash {
    size_t operator()(const std::pair<std::type_index, std::string>& k) const {
      return k.first.hash_code() * 31 + std::hash<std::string>()(k.second);
    }
  };
  // By kind and name; looked up for every asset field a template sets.
  std::unordered_map<std::pair<std::type_index, std::string>, std::shared_ptr<void>, AssetKeyHash> assets_;
};

// A load context for code that asks for an asset outside any file.
class CodeLoadContext : public LoadContext {
 public:
  explicit CodeLoadContext(std::string what) : LoadContext(std::move(what)) {}
  void DeferRef(Handle&, const Json&, const RefSpec&) override { Fail("references need a file"); }
  std::shared_ptr<void> LoadAsset(std::type_index kind, const std::string& name) override {
    return AssetDatabase::Current().LoadAsset(kind, name, *this);
  }
};

template <class A>
std::shared_ptr<A> AssetDatabase::Get(const std::string& name) {
  CodeLoadContext ctx("asset \"" + name + "\"");
  return std::static_pointer_cast<A>(LoadAsset(std::type_index(typeid(A)), name, ctx));
}

}  // namespace sd
