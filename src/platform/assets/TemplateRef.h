#pragma once
// A template named in a file, written {"template": "levels/level0.json"} as
// a reference to a template is, whose prototype is built when first asked
// for rather than when the file naming it loads. Meant for lists of
// alternatives of which one run plays few (a scene's levels): a run that
// plays a level of its own never parses the others.
//
// Loading the naming file checks the name (inside content/, an existing
// file); what the file holds is checked when it is built: on first use, by
// AssetDatabase::BuildNamedTemplates (a front end that may play them all
// calls it before the first frame) and always by `validate`.

#include <memory>
#include <string>

#include "platform/reflect/FieldCodec.h"

namespace sd {

class GameObject;

// What a file names: the template and where it was named, for messages.
struct NamedTemplate {
  std::string file;     // content-relative
  std::string namedIn;  // the file that named it first
  std::string namedAt;  // the JSON path there
};

class TemplateRef {
 public:
  TemplateRef() = default;
  explicit TemplateRef(std::shared_ptr<const NamedTemplate> named) : named_(std::move(named)) {}

  // The prototype root, built on the first call by the running engine's
  // content; null for an empty reference. A template that does not load
  // throws LoadError naming where it was named.
  GameObject* get() const;
  // The content-relative file ("" when empty).
  const std::string& file() const;
  bool empty() const { return !named_; }

 private:
  std::shared_ptr<const NamedTemplate> named_;
};

// {"template": "file"} or null (empty).
template <>
struct FieldCodec<TemplateRef> {
  static void Load(TemplateRef& v, const Json& j, LoadContext& ctx);
  static void Copy(TemplateRef& d, const TemplateRef& s, CopyContext&) { d = s; }
};

}  // namespace sd
