/*
 * Connects render types to the template loader: it registers the components and the loaders that
 * turn names into materials and meshes. A material name is looked up in materials.json, and its
 * entry is parsed field by field into a new Material. Mesh names go straight to the built-in
 * primitives. Parsing is strict, so a misspelt field is an error and not silently skipped.
 */
#include "platform/render/RenderTypes.h"

#include <nlohmann/json.hpp>

#include "platform/assets/AssetDatabase.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/render/GroundShadow.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SceneLook.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TrailRenderer.h"

namespace sd {
namespace {

constexpr const char* kMaterialsFile = "materials.json";

// Property names are passed on as written, without a check against the shader.
void LoadColorMap(Material& m, const Json& j, LoadContext& ctx) {
  if (!j.is_object()) ctx.Fail("expected an object of colour properties, such as {\"_TintColor\": [1, 1, 1, 1]}");
  for (auto it = j.begin(); it != j.end(); ++it) {
    PathScope s(ctx, it.key());
    Color c;
    LoadValue(c, *it, ctx);
    m.SetColor(it.key(), c);
  }
}

// Fields that the entry leaves out keep the defaults of a new Material. Each key opens a path
// scope, so an error names the field it came from.
void ParseMaterial(AssetDatabase& db, Material& m, const Json& j, LoadContext& ctx) {
  if (!j.is_object()) ctx.Fail("a material is an object such as {\"shader\": \"Standard\", \"color\": [1, 1, 1, 1]}");
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    PathScope s(ctx, k);
    if (k == "shader") {
      std::string name;
      LoadValue(name, *it, ctx);
      const Shader* shader = Shader::Find(name);
      // Fail has to leave the function here, since the pointer is dereferenced next.
      if (!shader) ctx.Fail("unknown shader \"" + name + "\"");
      m.SetShader(*shader);
    } else if (k == "color") {
      LoadValue(m.color, *it, ctx);
    } else if (k == "emission") {
      LoadValue(m.emissionColor, *it, ctx);
    } else if (k == "keywords") {
      std::vector<std::string> words;
      FieldCodec<std::vector<std::string>>::Load(words, *it, ctx);
      // Keywords are only ever switched on; the list cannot turn one off.
      for (const std::string& w : words) m.EnableKeyword(w);
    } else if (k == "texture") {
      LoadValue(m.texture, *it, ctx);
      db.Resolve(m.texture, &ctx);  // refuses paths that leave content/
    } else if (k == "renderQueue") {
      LoadValue(m.renderQueue, *it, ctx);
    } else if (k == "top" || k == "horizon" || k == "bottom") {
      Color c;
      LoadValue(c, *it, ctx);
      // Shorthand for the sky properties: "top" sets the same value as "_TopColor" under "colors",
      // so if an entry has both, the one read later wins.
      m.SetColor(k == "top" ? "_TopColor" : k == "horizon" ? "_HorizonColor" : "_BottomColor", c);
    } else if (k == "colors") {
      LoadColorMap(m, *it, ctx);
    } else if (k == "floats") {
      if (!it->is_object()) ctx.Fail("expected an object of number properties, such as {\"_Glossiness\": 0.5}");
      for (auto f = it->begin(); f != it->end(); ++f) {
        PathScope sf(ctx, f.key());
        float v = 0;
        LoadValue(v, *f, ctx);
        m.SetFloat(f.key(), v);
      }
    } else {
      // A new material field needs its own branch above, or entries that use it stop loading here.
      ctx.Fail("unknown field \"" + k + "\" of a material");
    }
  }
}

// Tells two failures apart: a name with no entry returns null and leaves the response to the
// caller, while a malformed file or entry fails through ctx.
std::shared_ptr<void> LoadMaterial(AssetDatabase& db, const std::string& name, LoadContext& ctx) {
  auto doc = db.ReadJson(kMaterialsFile, &ctx);
  if (!doc->is_object()) ctx.Fail(std::string(kMaterialsFile) + " must be an object of named materials");
  auto it = doc->find(name);
  if (it == doc->end()) return nullptr;
  auto m = std::make_shared<Material>();
  m->name = name;
  // Mistakes in the entry are reported where the material was asked for,
  // with the place in materials.json.
  CodeLoadContext inner(kMaterialsFile);
  try {
    PathScope s(inner, name);
    ParseMaterial(db, *m, *it, inner);
  } catch (const LoadError& e) {
    // The inner context knows the place in materials.json and the outer one knows who asked, so
    // the inner error is caught and reported again with both.
    ctx.Fail("material \"" + name + "\" in " + kMaterialsFile + " at " + e.jsonPath() + ": " + e.reason());
  }
  return m;
}

std::shared_ptr<void> LoadMesh(AssetDatabase&, const std::string& name, LoadContext&) {
  // Primitives are shared and never changed; the const is cast away only to
  // fit the loader's type and comes back in the field's type.
  return std::const_pointer_cast<Mesh>(Mesh::Primitive(name));
}

}  // namespace

// Both asset kinds are keyed by C++ type, and their loaders return shared_ptr<void>, so each
// loader must produce exactly the type it is registered under. A new renderer needs a line here
// naming its direct base, as SkinnedMeshRenderer names MeshRenderer.
void RegisterRenderTypes(TypeRegistry& r) {
  RegisterAssetKind(typeid(Material), "material", LoadMaterial);
  RegisterAssetKind(typeid(Mesh), "mesh", LoadMesh);
  SD_REGISTER(r, Renderer);
  SD_REGISTER_DERIVED(r, MeshRenderer, Renderer);
  SD_REGISTER_DERIVED(r, SkinnedMeshRenderer, MeshRenderer);
  SD_REGISTER_DERIVED(r, SpriteRenderer, Renderer);
  SD_REGISTER_DERIVED(r, LineRenderer, Renderer);
  SD_REGISTER_DERIVED(r, TrailRenderer, Renderer);
  SD_REGISTER_DERIVED(r, ParticleSystemRenderer, Renderer);
  SD_REGISTER(r, ParticleSystem, Light, SceneLook, GroundShadow);
}

}  // namespace sd
