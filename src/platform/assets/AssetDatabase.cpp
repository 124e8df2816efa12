/*
 * Turns JSON content files into prototype object trees, scenes and other assets, and caches them
 * by their name relative to the content root. A file is built in two passes: a TemplateBuilder
 * first makes the objects and components while queueing references and event bindings, then
 * resolves the queue once the whole tree exists. Included templates go back through the database,
 * so they share its cache, and a stack of the files being loaded catches those that include each
 * other. Failures travel as LoadError with the file and the place in its JSON.
 */
#include "platform/assets/AssetDatabase.h"

#include <cxxabi.h>

#include <algorithm>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/assets/Instantiate.h"
#include "platform/assets/SceneRef.h"
#include "platform/assets/TemplateRef.h"
#include "platform/reflect/EventBinding.h"
#include "platform/reflect/JsonText.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/ObjectAccess.h"

namespace fs = std::filesystem;
using namespace std::string_view_literals;

namespace sd {
namespace {

// The database last made current. The destructor clears it only when it still points to the one
// going away, so destroying an older database leaves a newer one in place.
AssetDatabase* g_currentDb = nullptr;

struct AssetKind {
  std::string name;
  AssetLoader loader;
};

// Built on first use, so a kind can be registered even while other static objects are being
// initialised.
std::unordered_map<std::type_index, AssetKind>& Kinds() {
  // Templates named for later are the database's own kind.
  static std::unordered_map<std::type_index, AssetKind> kinds{
      {typeid(NamedTemplate), {"template", [](AssetDatabase& db, const std::string& rel, LoadContext& ctx) {
                                 // Assets are kept as shared_ptr<void>, to which a pointer to
                                 // const does not convert, so the const is cast away here.
                                 return std::const_pointer_cast<NamedTemplate>(db.NameTemplate(rel, ctx));
                               }}}};
  return kinds;
}

std::vector<TemplateCheck>& Checks() {
  static std::vector<TemplateCheck> checks;
  return checks;
}

// A type name for messages, cut after the last "::", so sd::Animator reads "Animator". A name that
// cannot be demangled is used as it is.
std::string Demangle(const std::string& mangled) {
  int status = 0;
  char* d = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
  std::string out = status == 0 && d ? d : mangled;
  // The demangler allocates with malloc, so the result is released with free, which accepts the
  // null of a failed call.
  std::free(d);
  const size_t ns = out.rfind("::");
  return ns == std::string::npos ? out : out.substr(ns + 2);
}

}  // namespace

void RegisterAssetKind(std::type_index kind, std::string kindName, AssetLoader loader) {
  // Registering a kind again replaces its earlier name and loader.
  Kinds()[kind] = AssetKind{std::move(kindName), std::move(loader)};
}

std::string AssetKindName(std::type_index kind) {
  auto k = Kinds().find(kind);
  // An unregistered kind still gets a readable name, since this is used inside error messages.
  return k == Kinds().end() ? Demangle(kind.name()) : k->second.name;
}

void RegisterTemplateCheck(TemplateCheck check) { Checks().push_back(std::move(check)); }

// ------------------------------------------------------------------ one file

class TemplateBuilder : public LoadContext {
 public:
  // One builder serves one file: its ids, queued references and bindings are not shared with the
  // builders of included templates.
  TemplateBuilder(AssetDatabase& db, std::string rel) : LoadContext(std::move(rel)), db_(db) {}

  std::unique_ptr<GameObject> BuildObject(const Json& j);
  void Resolve(GameObject& fileRoot, bool sceneContainer);
  // Overrides on a copy of a whole scene (a scene built on another one).
  void OverrideScene(GameObject& container, const Json& set) {
    PathScope s(*this, "set");
    ApplyOverrides(container, set);
  }

  // A reference may name an object that comes later in the file, so only the slot, the written
  // text, the current base object and the JSON path are recorded here. The slot's address has to
  // stay valid until Resolve writes to it.
  void DeferRef(Handle& slot, const Json& ref, const RefSpec& refSpec) override {
    refs_.push_back({&slot, ref, refSpec, base, path()});
  }
  std::shared_ptr<void> LoadAsset(std::type_index kind, const std::string& name) override {
    return db_.LoadAsset(kind, name, *this);
  }
  // Checked later, because the binding's target is not filled in until the references are
  // resolved.
  void OnBindingLoaded(EventBinding& b) override { bindings_.push_back({&b, path()}); }

 private:
  struct Deferred {
    Handle* slot;
    Json ref;
    RefSpec refSpec;
    // The object that relative paths start from, as it was when the field was loaded.
    GameObject* base;
    std::string path;
  };
  struct Binding {
    EventBinding* binding;
    std::string path;
  };

  void BuildComponent(GameObject& obj, const Json& j);
  void ApplyOverrides(GameObject& obj, const Json& set);
  // Fails at a remembered place: once the tree is built, path() no longer points to where the
  // reference or binding was written.
  [[noreturn]] void FailAt(const std::string& at, const std::string& reason) const {
    throw LoadError(file(), at, reason);
  }
  Object* ResolveOne(const Deferred& d, GameObject& fileRoot, bool sceneContainer);
  void CheckBinding(const Binding& b);
  Handle SceneStandIn(const Deferred& d) const;

  AssetDatabase& db_;
  std::vector<Deferred> refs_;
  std::vector<Binding> bindings_;
  // Ids of this file only; an id inside an included template cannot be reached from here.
  std::unordered_map<std::string, GameObject*> ids_;
  int depth_ = 0;
};

// Builds one object and, through "children", its subtree. It starts from a copy of a prototype
// when "template" is given, then lays the other keys over it, so a name or position written here
// replaces the template's.
std::unique_ptr<GameObject> TemplateBuilder::BuildObject(const Json& j) {
  if (!j.is_object()) Fail("expected an object {\"name\", \"components\", \"children\"}");
  // Steps back on every way out, a thrown LoadError included.
  struct Depth {
    int& d;
    ~Depth() { --d; }
  } depth{++depth_};
  // Every nested object is another recursive call, so this also bounds the stack used.
  if (depth_ > LoadLimits::kMaxObjectDepth)
    Fail("objects are nested deeper than " + std::to_string(LoadLimits::kMaxObjectDepth) + " levels");
  std::unique_ptr<GameObject> obj;
  if (j.contains("template")) {
    PathScope s(*this, "template");
    std::string rel;
    LoadValue(rel, j["template"], *this);
    // Passing this builder lets a failure in the included file also name the place that included
    // it.
    GameObject* proto = db_.LoadTemplate(rel, this);
    const auto [objects, height] = db_.TreeSize(*proto);
    // The template's root takes this object's own level, hence the minus one: at depth 3 a
    // template 4 levels high reaches level 6.
    if (depth_ - 1 + height > LoadLimits::kMaxObjectDepth)
      Fail("objects are nested deeper than " + std::to_string(LoadLimits::kMaxObjectDepth) + " levels with \"" + rel +
           "\" included here");
    // Counted before the copy, so an include that goes over the limit fails without being copied.
    db_.CountObjects(objects, *this);
    CopyContext cc;
    obj = CopyTree(*proto, cc);
  } else {
    db_.CountObjects(1, *this);
    obj = std::make_unique<GameObject>("GameObject");
  }
  GameObject& o = *obj;
  Transform& t = o.transform();
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string_view k = it.key();
    // Both are handled outside the loop: "template" had to come before the other keys, "set" has
    // to come after them.
    if (k == "template"sv || k == "set"sv) continue;
    PathScope s(*this, it.key());
    if (k == "name"sv) {
      std::string n;
      LoadValue(n, *it, *this);
      o.SetName(n);
    } else if (k == "id"sv) {
      std::string id;
      LoadValue(id, *it, *this);
      // emplace does not replace an existing entry, so its second result tells that the id is
      // already taken.
      if (!ids_.emplace(id, &o).second) Fail("the id \"" + id + "\" is used twice");
    } else if (k == "tag"sv) {
      std::string tag;
      LoadValue(tag, *it, *this);
      o.SetTag(tag);
    } else if (k == "layer"sv) {
      int layer = 0;
      LoadValue(layer, *it, *this);
      if (layer < 0 || layer > 31) Fail("a layer is 0 to 31");
      o.SetLayer(layer);
    } else if (k == "active"sv) {
      bool a = true;
      LoadValue(a, *it, *this);
      ObjectAccess::SetActiveFlag(o, a);
    } else if (k == "position"sv) {
      Vec3 p;
      LoadValue(p, *it, *this);
      t.SetLocalPosition(p);
    } else if (k == "rotation"sv) {
      Quat q;
      LoadValue(q, *it, *this);
      t.SetLocalRotation(q);
    } else if (k == "scale"sv) {
      Vec3 sc;
      // One number is a uniform scale: 2 stands for 2 on each axis.
      if (it->is_number()) {
        float x = 1;
        LoadValue(x, *it, *this);
        sc = Vec3(x);
      } else
        LoadValue(sc, *it, *this);
      t.SetLocalScale(sc);
    } else if (k == "components"sv) {
      // These are added to the components a template brought; fields of the template's own
      // components are changed through "set".
      for (size_t i = 0; i < JsonArraySize(*it, *this); ++i) {
        PathScope si(*this, i);
        BuildComponent(o, (*it)[i]);
      }
    } else if (k == "children"sv) {
      for (size_t i = 0; i < JsonArraySize(*it, *this); ++i) {
        PathScope si(*this, i);
        // The recursion returns a finished subtree, whose ownership passes to this object.
        ObjectAccess::AppendChild(o, BuildObject((*it)[i]));
      }
    } else {
      Fail("unknown key \"" + std::string(k) + "\" of an object");
    }
  }
  // Applied last wherever it stands in the file, so its paths can also name children and
  // components added by the loop above.
  if (j.contains("set")) {
    PathScope s(*this, "set");
    ApplyOverrides(o, j["set"]);
  }
  return obj;
}

// Creates a component by its registered type name and loads its fields. Keys that are neither a
// field, "type" nor "enabled" are errors, so a misspelled field does not pass unnoticed.
void TemplateBuilder::BuildComponent(GameObject& obj, const Json& j) {
  if (!j.is_object()) Fail("expected a component {\"type\": ...}");
  if (!j.contains("type") || !j["type"].is_string()) Fail("a component needs a \"type\"");
  const std::string typeName = j["type"].get<std::string>();
  const TypeInfo* type = TypeRegistry::Get().Find(typeName);
  if (!type) {
    PathScope s(*this, "type");
    Fail("unknown component type \"" + typeName + "\"");
  }
  // A type can be registered without a creator; it can then be looked up but not made from a file.
  if (!type->create) Fail(typeName + " cannot be created from a file");
  // The component joins its object before its fields are loaded, so references queued by those
  // fields point into the component where it will stay.
  Component& c = ObjectAccess::AppendComponent(obj, type->create(), type, type->hookMask);
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k == "type"sv) continue;
    PathScope s(*this, k);
    const FieldInfo* f = type->FindField(k);
    // A type's own field called "enabled" comes before the common switch of that name.
    if (!f && k == "enabled"sv) {
      bool on = true;
      LoadValue(on, *it, *this);
      ObjectAccess::SetEnabledFlag(c, on);
      continue;
    }
    if (!f) Fail("unknown field \"" + k + "\" of " + typeName);
    // DeferRef records this, so relative references in the field start at the object holding the
    // component. It is set for every field, just before the load that may use it.
    base = &obj;
    f->load(static_cast<void*>(&c), *it, *this);
  }
}

// Changes fields and active flags on `obj` or objects below it. It is used for "set" on an
// included template and for scenes built on another one.
void TemplateBuilder::ApplyOverrides(GameObject& obj, const Json& set) {
  if (!set.is_object()) Fail("expected an object of overrides {\"Type.field\": value}");
  for (auto it = set.begin(); it != set.end(); ++it) {
    const std::string& key = it.key();
    PathScope s(*this, key);
    // Views into the key: only a message makes texts of them.
    std::string_view objPath, rest = key;
    // Split at the last colon and then at the first dot: "Body/Head:Animator.speed" gives the path
    // "Body/Head", the type "Animator" and the field "speed". Without a colon the override is for
    // `obj` itself.
    if (const size_t colon = rest.rfind(':'); colon != std::string_view::npos) {
      objPath = rest.substr(0, colon);
      rest = rest.substr(colon + 1);
    }
    const auto quoted = [](std::string_view v) { return "\"" + std::string(v) + "\""; };
    if (rest == "active"sv) {
      GameObject* target = objPath.empty() ? &obj : obj.Find(objPath);
      if (!target) Fail("no object " + quoted(objPath) + " in the template");
      bool on = true;
      LoadValue(on, *it, *this);
      ObjectAccess::SetActiveFlag(*target, on);
      continue;
    }
    const size_t dot = rest.find('.');
    // Refuses a key with no dot, one with no type (".speed") and one with no field ("Animator.").
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == rest.size())
      Fail("an override is written \"Type.field\", \"Child/Path:Type.field\" or \"Child/Path:active\"");
    const std::string_view typeName = rest.substr(0, dot), fieldName = rest.substr(dot + 1);
    GameObject* target = objPath.empty() ? &obj : obj.Find(objPath);
    if (!target) Fail("no object " + quoted(objPath) + " in the template");
    const TypeInfo* type = TypeRegistry::Get().Find(typeName);
    if (!type) Fail("unknown component type " + quoted(typeName));
    Component* comp = nullptr;
    // Takes the first component that is of the named type or derived from it, in the object's
    // component order.
    for (const auto& c : target->components())
      if (c->typeInfo() && c->typeInfo()->IsA(*type)) {
        comp = c.get();
        break;
      }
    if (!comp) Fail(target->name() + " has no " + std::string(typeName));
    // The field is looked up on the type as written, so one that only a derived type adds needs
    // the derived type's name in the key.
    const FieldInfo* f = type->FindField(fieldName);
    if (!f) Fail("unknown field " + quoted(fieldName) + " of " + std::string(typeName));
    // A relative reference inside an override starts at the overridden object, not at the one that
    // carries "set".
    base = target;
    f->load(static_cast<void*>(comp), *it, *this);
  }
}

// Turns one written reference into an object or component. It first finds the target object by
// template file, id, path from the root or relative path, then picks the component named in the
// text or wanted by the slot. It throws instead of returning null.
Object* TemplateBuilder::ResolveOne(const Deferred& d, GameObject& fileRoot, bool sceneContainer) {
  // The reference as written, for messages only.
  const auto shown = [&d] { return d.ref.is_string() ? "\"" + d.ref.get<std::string>() + "\"" : d.ref.dump(); };
  GameObject* target = nullptr;
  std::string typeName;
  if (d.ref.is_object() && d.ref.contains("template") && d.ref.size() == 1 && d.ref["template"].is_string()) {
    if (d.refSpec.component) FailAt(d.path, "a template reference names an object, not a component");
    // The slot gets the shared prototype itself, not a copy of it.
    target = db_.LoadTemplate(d.ref["template"].get<std::string>(), this);
  } else if (d.ref.is_string()) {
    std::string text = *d.ref.get_ptr<const std::string*>();
    // An optional type follows the last colon: "#door:Animator" becomes the id "door" and the type
    // "Animator".
    if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
      typeName = text.substr(colon + 1);
      text = text.substr(0, colon);
    }
    if (!text.empty() && text[0] == '#') {
      auto it = ids_.find(text.substr(1));
      if (it == ids_.end())
        FailAt(d.path, "dangling reference " + shown() + ": no object has the id \"" + text.substr(1) + "\"");
      target = it->second;
    } else if (!text.empty() && text[0] == '/') {
      std::string rest = text.substr(1);
      // A scene's container has no place in paths: "/Yard/Gate" finds the root object "Yard" and
      // then "Gate" below it. In a template the same text is searched from the template's own root
      // object, whose name is left out.
      if (sceneContainer) {
        const size_t slash = rest.find('/');
        const std::string first = rest.substr(0, slash);
        GameObject* rootObj = nullptr;
        // With several root objects of one name the first is used, even if only a later one holds
        // the rest of the path.
        for (int i = 0; i < fileRoot.childCount(); ++i)
          if (fileRoot.GetChild(i)->name() == first) {
            rootObj = fileRoot.GetChild(i);
            break;
          }
        // "/Yard" alone has no second slash and gives the root object itself.
        target = rootObj && slash != std::string::npos ? rootObj->Find(rest.substr(slash + 1)) : rootObj;
      } else {
        target = fileRoot.Find(rest);
      }
    } else {
      target = d.base ? d.base->Find(text) : nullptr;
    }
    if (!target) FailAt(d.path, "dangling reference " + shown() + ": no object at that path");
  } else {
    FailAt(d.path,
           "expected a reference (\"#id\", a path, {\"template\": file} or {\"scene\": name}), found " + d.ref.dump());
  }

  Object* result = target;
  if (!typeName.empty()) {
    const TypeInfo* type = TypeRegistry::Get().Find(typeName);
    if (!type) FailAt(d.path, "unknown component type \"" + typeName + "\" in reference " + shown());
    Component* comp = nullptr;
    for (const auto& c : target->components())
      if (c->typeInfo() && c->typeInfo()->IsA(*type)) {
        comp = c.get();
        break;
      }
    if (!comp) FailAt(d.path, "dangling reference " + shown() + ": " + target->name() + " has no " + typeName);
    result = comp;
  } else if (d.refSpec.component) {
    // No type was written, so the slot decides: the first component it accepts is taken.
    result = nullptr;
    for (const auto& c : target->components())
      if (d.refSpec.accepts(c.get())) {
        result = c.get();
        break;
      }
    if (!result)
      FailAt(d.path,
             "dangling reference " + shown() + ": " + target->name() + " has no " + Demangle(d.refSpec.typeName));
  }
  // A component named in the text can exist on the target and still be of a type the slot does not
  // take.
  if (!d.refSpec.accepts(result))
    FailAt(d.path,
           "reference " + shown() + " is not a " + (d.refSpec.component ? Demangle(d.refSpec.typeName) : "object"));
  return result;
}

// Makes the handle for a {"scene": name} reference, whose object is not looked for during this
// load. The handle carries the object's path, the wanted type, and the file and JSON path where it
// was written, so that a later failure can name them.
Handle TemplateBuilder::SceneStandIn(const Deferred& d) const {
  const Json& name = d.ref["scene"];
  if (!name.is_string() || name.get<std::string>().empty())
    FailAt(d.path + "/scene", "a scene reference names an object: {\"scene\": \"Name\"} or {\"scene\": \"Name:Type\"}");
  SceneRefTarget t;
  t.path = name.get<std::string>();
  // "Gate:Animator" gives the path "Gate" and the type "Animator"; ":Animator" has no object and
  // is refused.
  if (const size_t colon = t.path.rfind(':'); colon != std::string::npos) {
    t.typeName = t.path.substr(colon + 1);
    t.path = t.path.substr(0, colon);
    if (t.path.empty()) FailAt(d.path + "/scene", "a scene reference names an object before \":" + t.typeName + "\"");
    // The type can be checked already, so a misspelled one fails while this file loads.
    if (!TypeRegistry::Get().Find(t.typeName))
      FailAt(d.path + "/scene", "unknown component type \"" + t.typeName + "\" in a scene reference");
  }
  t.refSpec = d.refSpec;
  t.file = file();
  t.jsonPath = d.path;
  return MakeSceneRefStandIn(std::move(t));
}

// Fills the queued slots and then checks the bindings. The order matters: CheckBinding reads
// targets that are empty until the slots are written.
void TemplateBuilder::Resolve(GameObject& fileRoot, bool sceneContainer) {
  for (const Deferred& d : refs_) {
    if (d.ref.is_object() && d.ref.size() == 1 && d.ref.contains("scene"))
      *d.slot = SceneStandIn(d);
    else
      *d.slot = ResolveOne(d, fileRoot, sceneContainer)->handle();
  }
  refs_.clear();
  for (const Binding& b : bindings_) CheckBinding(b);
  bindings_.clear();
}

// Checks that a binding's target has the operation and that the arguments fit its parameters, and
// puts loaded assets in place of asset names. Fewer arguments than parameters pass; more are
// refused.
void TemplateBuilder::CheckBinding(const Binding& b) {
  EventBinding& e = *b.binding;
  GameObject* obj = e.target.get();
  // The target is either an object that exists now or a recorded scene reference; with neither,
  // the binding has nothing to call.
  const SceneRefTarget* inScene = FindSceneRef(e.target.handle());
  if (!obj && !inScene) FailAt(b.path, "the binding of \"" + e.op + "\" has no target");
  const TypeInfo* want = nullptr;
  if (!e.type.empty()) {
    want = TypeRegistry::Get().Find(e.type);
    if (!want) FailAt(b.path + "/type", "unknown component type \"" + e.type + "\"");
  }
  const OpInfo* op = nullptr;
  if (inScene) {
    // The scene object is not there yet: its type says what it can do.
    if (!want) FailAt(b.path, "a binding to a scene object names its \"type\"");
    op = want->FindOp(e.op);
  } else {
    // Without a "type", the first component that offers the operation decides which parameters the
    // arguments are checked against. With one, only that type and those derived from it are
    // considered.
    for (const auto& c : obj->components()) {
      const TypeInfo* t = c->typeInfo();
      if (!t || (want && !t->IsA(*want))) continue;
      if ((op = t->FindOp(e.op))) break;
    }
  }
  if (!op)
    FailAt(b.path + "/op", (inScene ? inScene->path : obj->name()) + " has no " +
                               (e.type.empty() ? std::string("component") : e.type) + " with an operation \"" + e.op +
                               "\"");
  if (e.args.size() > op->params.size())
    FailAt(b.path + "/args", "\"" + e.op + "\" takes " + std::to_string(op->params.size()) + " argument(s)");
  for (size_t i = 0; i < e.args.size(); ++i) {
    const ValueKind have = e.args[i].kind(), need = op->params[i].kind;
    const std::string at = b.path + "/args/" + std::to_string(i);
    if (need == ValueKind::Asset && have == ValueKind::String) {
      // An asset argument is written as the asset's name.
      const std::string name = *e.args[i].as<std::string>();
      const std::type_index kind = op->params[i].assetType;
      std::shared_ptr<void> asset;
      // The loader reports at the builder's current path, which is no longer the argument's, so
      // its reason is thrown again with the argument's own path.
      try {
        asset = db_.LoadAsset(kind, name, *this);
      } catch (const LoadError& err) {
        FailAt(at, err.reason());
      }
      // From here on the argument holds the asset along with its name, so using it needs no lookup
      // by name.
      e.args[i] = Value(AssetValue{kind, std::move(asset), name});
      continue;
    }
    if (need == ValueKind::Asset && have == ValueKind::Asset &&
        e.args[i].as<AssetValue>()->kind != op->params[i].assetType)
      FailAt(at, "\"" + e.op + "\" takes a " + AssetKindName(op->params[i].assetType) + " here");
    // Besides an exact match, an Int passes for a Float, an object passes for a component, and an
    // empty value passes for any kind.
    const bool ok = have == need || (need == ValueKind::Float && have == ValueKind::Int) ||
                    (need == ValueKind::Component && have == ValueKind::Object) || have == ValueKind::None;
    if (!ok)
      FailAt(at, "\"" + e.op + "\" takes " +
                     (need == ValueKind::Asset ? "a " + AssetKindName(op->params[i].assetType) + " name"
                                               : std::string(ValueKindName(need))) +
                     " here, not " + ValueKindName(have));
  }
}

// ------------------------------------------------------------------ database

AssetDatabase::AssetDatabase(fs::path contentRoot) : root_(std::move(contentRoot)) {
  // Resolve and Relative compare the root part by part with canonical paths, so it is made
  // canonical too. If that fails it stays as given.
  std::error_code ec;
  const fs::path canon = fs::weakly_canonical(root_, ec);
  if (!ec) root_ = canon;
}

AssetDatabase::~AssetDatabase() {
  if (g_currentDb == this) g_currentDb = nullptr;
}

AssetDatabase& AssetDatabase::Current() {
  if (!g_currentDb) throw NullReferenceError("no content folder is open");
  return *g_currentDb;
}

AssetDatabase* AssetDatabase::CurrentOrNull() { return g_currentDb; }
void AssetDatabase::MakeCurrent() { g_currentDb = this; }

// Turns a name relative to content/ into a file path. Absolute names and names with ".." are
// refused by their text; the canonical path then shows whether a symbolic link leads outside.
fs::path AssetDatabase::Resolve(const std::string& rel, const LoadContext* from) const {
  // With a context the failure is reported at the place that used the name; without one it is
  // reported against the name itself.
  auto fail = [&](const std::string& reason) -> fs::path {
    if (from) from->Fail(reason);
    throw LoadError(rel, "", reason);
  };
  if (rel.empty()) return fail("empty file name");
  const fs::path p(rel);
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory())
    return fail("\"" + rel + "\" is an absolute path; files are named relative to content/");
  for (const auto& part : p)
    if (part == "..") return fail("\"" + rel + "\" leaves content/");
  fs::path full = root_ / p;
  std::error_code ec;
  const fs::path canon = fs::weakly_canonical(full, ec);
  if (!ec) {
    // The file is inside only if every part of the root was matched. Comparing parts instead of
    // text keeps a neighbouring folder "content2" from passing as "content".
    const auto [rootEnd, _] = std::mismatch(root_.begin(), root_.end(), canon.begin(), canon.end());
    if (rootEnd != root_.end()) return fail("\"" + rel + "\" leaves content/");
  }
  return full;
}

// The reverse of Resolve: a file's name within content/, with forward slashes, or an empty string
// when it lies outside or its path cannot be made canonical.
std::string AssetDatabase::Relative(const fs::path& file) const {
  std::error_code ec;
  const fs::path canon = fs::weakly_canonical(file, ec);
  if (ec) return {};
  const auto [rootEnd, fileIt] = std::mismatch(root_.begin(), root_.end(), canon.begin(), canon.end());
  if (rootEnd != root_.end()) return {};
  fs::path rel;
  for (auto it = fileIt; it != canon.end(); ++it) rel /= *it;
  return rel.generic_string();
}

// Gives the parsed document, kept in json_ until its file is built. ShapeOf and the load that
// follows it therefore share one parse, while a read after the build parses the file again.
std::shared_ptr<const Json> AssetDatabase::ReadJson(const std::string& rel, const LoadContext* from) {
  if (auto it = json_.find(rel); it != json_.end()) return it->second;
  const fs::path file = Resolve(rel, from);
  std::shared_ptr<Json> doc;
  try {
    // Let go from the leaves up once the last holder is done with it.
    doc = std::shared_ptr<Json>(new Json(ReadJsonFile(file, rel)), [](Json* spent) {
      ClearJsonFromLeaves(*spent);
      delete spent;
    });
  } catch (const LoadError& e) {
    // The exact reason text is compared, so it has to match the one ReadJsonFile throws. Other
    // failures keep their own file and gain the including place through Via.
    if (from && e.reason() == "missing file") from->Fail("missing file \"" + rel + "\"");
    if (from) throw e.Via(from->file(), from->path());
    throw;
  }
  json_[rel] = doc;
  return doc;
}

// Builds a template or plain scene and stores it in prototypes_, which owns the tree; the pointer
// returned is only borrowed. A failed build stores nothing. When an include leads back to a file
// still being built, the message shows the chain, such as a.json -> b.json -> a.json.
GameObject* AssetDatabase::BuildFile(const std::string& rel, const Json& doc, bool scene, const LoadContext* from) {
  if (std::find(loading_.begin(), loading_.end(), rel) != loading_.end()) {
    std::string chain;
    for (const auto& f : loading_) chain += f + " -> ";
    const std::string reason = "templates include each other: " + chain + rel;
    if (from) from->Fail(reason);
    throw LoadError(rel, "", reason);
  }
  loading_.push_back(rel);
  // Takes the name off the stack on failure too; left there, it would make the next attempt look
  // like a cycle.
  struct Pop {
    std::vector<std::string>& v;
    ~Pop() { v.pop_back(); }
  } pop{loading_};

  TemplateBuilder b(*this, rel);
  std::unique_ptr<GameObject> root;
  if (scene) {
    // A scene has several root objects but a prototype has one, so a container holds them.
    root = std::make_unique<GameObject>("<scene>");
    PathScope s(b, "objects");
    const Json& objs = doc["objects"];
    for (size_t i = 0; i < JsonArraySize(objs, b); ++i) {
      PathScope si(b, i);
      ObjectAccess::AppendChild(*root, b.BuildObject(objs[i]));
    }
  } else {
    root = b.BuildObject(doc);
  }
  // The file is still on loading_ and not yet in prototypes_, so a template reference that leads
  // back to it is reported as a cycle here.
  b.Resolve(*root, scene);
  GameObject* raw = root.get();
  prototypes_[rel] = std::move(root);
  shapes_[rel] = scene ? FileShape::Scene : FileShape::Template;
  SpendDocument(rel);
  return raw;
}

void AssetDatabase::SpendDocument(const std::string& rel) {
  // Built: nothing reads the document again (a caller still holding it keeps it).
  json_.erase(rel);
}

// Tells what a file is, from the shape recorded at its build or else from its document. "base" is
// tested before "objects", so a file with both counts as a derived scene; whatever has neither
// counts as a template and is judged when built.
AssetDatabase::FileShape AssetDatabase::ShapeOf(const std::string& rel, const LoadContext* from) {
  if (auto it = shapes_.find(rel); it != shapes_.end()) return it->second;
  auto doc = ReadJson(rel, from);
  if (doc->is_object() && doc->contains("base")) return FileShape::DerivedScene;
  if (doc->is_object() && doc->contains("objects")) return FileShape::Scene;
  return FileShape::Template;
}

namespace {
// Gives the number of objects and of levels: a lone object is {1, 1}, a root with two childless
// children is {3, 2}.
std::pair<size_t, int> CountTree(const GameObject& o) {
  size_t objects = 1;
  int height = 0;
  for (int i = 0; i < o.childCount(); ++i) {
    const auto [n, h] = CountTree(*o.GetChild(i));
    objects += n;
    height = std::max(height, h);
  }
  return {objects, height + 1};
}
}  // namespace

// Remembered by the root's address, so a tree must not gain or lose objects after it was first
// counted.
std::pair<size_t, int> AssetDatabase::TreeSize(const GameObject& root) {
  if (auto it = treeSizes_.find(&root); it != treeSizes_.end()) return it->second;
  return treeSizes_[&root] = CountTree(root);
}

// Adds to a running total shared by the files this database builds. A template of 50 objects
// counts 50 when built and 50 more for every include of it, which stops a small file from
// multiplying without bound.
void AssetDatabase::CountObjects(size_t n, const LoadContext& ctx) {
  objectsMade_ += n;
  if (objectsMade_ > LoadLimits::kMaxObjects)
    ctx.Fail("the templates make more than " + std::to_string(LoadLimits::kMaxObjects) + " objects");
}

// Gives the shared prototype, building it on first use. The database keeps ownership, and a caller
// that wants to change the tree has to copy it first, as BuildObject does.
GameObject* AssetDatabase::LoadTemplate(const std::string& rel, const LoadContext* from) {
  // The shape comes first: a scene is never a template, even once it is built.
  if (ShapeOf(rel, from) != FileShape::Template) {
    const std::string reason = "\"" + rel + "\" is a scene, not a template";
    if (from) from->Fail(reason);
    throw LoadError(rel, "", reason);
  }
  if (auto it = prototypes_.find(rel); it != prototypes_.end()) return it->second.get();
  auto doc = ReadJson(rel, from);
  try {
    return BuildFile(rel, *doc, false, from);
  } catch (const LoadError& e) {
    // A fault inside the included file also names the file that included it.
    if (from && e.file() != from->file()) throw e.Via(from->file(), from->path());
    throw;
  }
}

// Gives a scene's container and settings, building them on first use. The container stays owned by
// prototypes_. Unknown keys are refused before anything is built.
SceneFile AssetDatabase::LoadScene(const std::string& rel) {
  if (auto it = scenes_.find(rel); it != scenes_.end()) return it->second;
  auto doc = ReadJson(rel);
  if (doc->is_object() && doc->contains("base")) return LoadDerivedScene(rel, *doc);
  if (!doc->is_object() || !doc->contains("objects"))
    throw LoadError(rel, "", "a scene is an object with \"objects\" (and optional \"settings\"), or one with \"base\"");
  for (auto it = doc->begin(); it != doc->end(); ++it)
    if (it.key() != "objects" && it.key() != "settings")
      throw LoadError(rel, "/" + it.key(), "unknown key \"" + it.key() + "\" of a scene");
  SceneFile out;
  auto cached = prototypes_.find(rel);
  out.container = cached != prototypes_.end() ? cached->second.get() : BuildFile(rel, *doc, true, nullptr);
  // BuildFile has already dropped the cached document; the shared pointer held here keeps it alive
  // for this read. Missing settings become an empty object, so a derived scene can merge into
  // them.
  out.settings = std::make_shared<const Json>(doc->contains("settings") ? (*doc)["settings"] : Json::object());
  scenes_[rel] = out;
  return out;
}

// {"base": "scene.json", "set": {"Path:Type.field": value, "Path:active": bool},
//  "settings": {...}}: a copy of the base scene with the overrides applied
// (paths start at the scene's root objects) and its settings merged over the
// base's.
SceneFile AssetDatabase::LoadDerivedScene(const std::string& rel, const Json& doc) {
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "base" && it.key() != "set" && it.key() != "settings")
      throw LoadError(rel, "/" + it.key(), "unknown key \"" + it.key() + "\" of a scene built on another");
  if (!doc["base"].is_string()) throw LoadError(rel, "/base", "the base is a scene file name");
  if (doc.contains("settings") && !doc["settings"].is_object())
    throw LoadError(rel, "/settings", "expected an object of settings");
  const std::string base = doc["base"].get<std::string>();
  // Scenes built on each other would recurse through LoadScene without ever reaching BuildFile, so
  // the cycle is caught here as well.
  if (std::find(loading_.begin(), loading_.end(), rel) != loading_.end()) {
    std::string chain;
    for (const auto& f : loading_) chain += f + " -> ";
    throw LoadError(rel, "/base", "scenes are built on each other: " + chain + rel);
  }
  SceneFile baseFile;
  {
    loading_.push_back(rel);
    struct Pop {
      std::vector<std::string>& v;
      ~Pop() { v.pop_back(); }
    } pop{loading_};
    try {
      baseFile = LoadScene(base);
    } catch (const LoadError& e) {
      // Reported at this file's "/base", with the base scene's full message kept inside the text.
      throw LoadError(rel, "/base", std::string("the base scene \"") + base + "\" cannot be loaded: " + e.what());
    }
  }
  // Works on a copy, so the base's settings stay as they are. Only the top level is merged:
  // {"fog": {"far": 50}} here replaces the base's whole "fog" object.
  Json settings = *baseFile.settings;
  if (doc.contains("settings"))
    for (auto it = doc["settings"].begin(); it != doc["settings"].end(); ++it) settings[it.key()] = *it;
  SceneFile out;
  out.settings = std::make_shared<const Json>(std::move(settings));
  if (auto cached = prototypes_.find(rel); cached != prototypes_.end()) {
    out.container = cached->second.get();
    return out;
  }
  CopyContext cc;
  // The base scene's container stays unchanged in the cache and can still be loaded by itself or
  // serve other derived scenes.
  std::unique_ptr<GameObject> copy = CopyTree(*baseFile.container, cc);
  if (doc.contains("set")) {
    // This builder reads no "id" keys, so references in these overrides name their objects by
    // path.
    TemplateBuilder b(*this, rel);
    b.OverrideScene(*copy, doc["set"]);
    // The copy is a scene container, so paths starting with "/" begin at its root objects.
    b.Resolve(*copy, true);
  }
  out.container = copy.get();
  prototypes_[rel] = std::move(copy);
  shapes_[rel] = FileShape::DerivedScene;
  scenes_[rel] = out;
  SpendDocument(rel);
  return out;
}

// Loads the file as its shape asks, then builds the templates it only named. The registered checks
// run on the requested template, not on scenes or on those named templates.
void AssetDatabase::Validate(const std::string& rel) {
  if (ShapeOf(rel) != FileShape::Template) {
    LoadScene(rel);
    BuildNamedTemplates();
    return;
  }
  GameObject* root = LoadTemplate(rel);
  for (const auto& check : Checks()) check(*root, rel);
  BuildNamedTemplates();
}

// Records a template by name without loading it, so two templates can name each other and not
// count as a cycle. The file has to exist already, and the place that named it is kept for later
// messages.
std::shared_ptr<const NamedTemplate> AssetDatabase::NameTemplate(const std::string& rel, LoadContext& ctx) {
  const fs::path file = Resolve(rel, &ctx);  // refuses names that leave content/
  std::error_code ec;
  if (!fs::exists(file, ec)) ctx.Fail("missing file \"" + rel + "\"");
  named_.push_back(rel);
  return std::make_shared<const NamedTemplate>(NamedTemplate{rel, ctx.file(), ctx.path()});
}

void AssetDatabase::BuildNamedTemplates() {
  // Building one may name more: index, not iterators.
  for (size_t i = 0; i < named_.size(); ++i) {
    // Copied, because building may add to named_ and move its strings.
    const std::string rel = named_[i];
    // Names stay in the list after they are built, so a repeated name or a second call passes over
    // them here.
    if (prototypes_.count(rel)) continue;
    // The entry LoadAsset stored for this name tells where it was written; without it the error is
    // passed on unchanged.
    const auto named = assets_.find({std::type_index(typeid(NamedTemplate)), rel});
    try {
      LoadTemplate(rel);
    } catch (const LoadError& e) {
      if (named == assets_.end()) throw;
      const auto& n = *std::static_pointer_cast<const NamedTemplate>(named->second);
      throw e.Via(n.namedIn, n.namedAt);
    }
  }
}

// Loads an asset once per kind and name and shares it from then on. A failed load is not
// remembered, so the next request runs the loader again.
std::shared_ptr<void> AssetDatabase::LoadAsset(std::type_index kind, const std::string& name, LoadContext& ctx) {
  const auto key = std::make_pair(kind, name);
  if (auto it = assets_.find(key); it != assets_.end()) return it->second;
  auto k = Kinds().find(kind);
  if (k == Kinds().end()) ctx.Fail("no asset kind is registered for " + Demangle(kind.name()));
  std::shared_ptr<void> asset = k->second.loader(*this, name, ctx);
  // A loader may return null for a name it does not know; that becomes a failure here and is not
  // stored.
  if (!asset) ctx.Fail("unknown " + k->second.name + " \"" + name + "\"");
  assets_[key] = asset;
  return asset;
}

}  // namespace sd
