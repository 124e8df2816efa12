/*
 * Holds the fixed table of shaders and the materials that draw with them. A material stores a
 * plain pointer to its shader, normally an entry of the table, which lives as long as the program.
 * Two colour properties are backed by public fields and the others by maps keyed by name, so the
 * setters and getters must agree on which is which.
 */
#include "platform/render/Material.h"

#include <array>

#include "platform/services/Log.h"

namespace sd {
namespace {

using F = Shader::Family;

// Built on first use and never changed, so pointers to its entries stay valid. "Standard" must
// remain first, because Shader::Default returns entry 0.
const std::array<Shader, 15>& Shaders() {
  static const std::array<Shader, 15> shaders = {{
      {"Standard", F::Lit, BlendMode::Opaque},
      {"Mobile/Diffuse", F::Lit, BlendMode::Opaque},
      {"Unlit/Color", F::Unlit, BlendMode::Opaque},
      {"Unlit/Texture", F::Unlit, BlendMode::Opaque},
      {"Unlit/Transparent", F::Unlit, BlendMode::AlphaBlend},
      {"Unlit", F::Unlit, BlendMode::Opaque},
      {"Sprites/Default", F::Sprite, BlendMode::AlphaBlend},
      {"Mobile/Particles/Additive", F::Particle, BlendMode::Additive},
      {"Mobile/Particles/Alpha Blended", F::Particle, BlendMode::AlphaBlend},
      {"Particles/Standard Unlit", F::Particle, BlendMode::AlphaBlend},
      {"Legacy Shaders/Transparent/Diffuse", F::Lit, BlendMode::AlphaBlend},
      {"Skybox/Gradient", F::Sky, BlendMode::Opaque},
      {"Skybox/Procedural", F::Sky, BlendMode::Opaque},
      {"UI/Default", F::Ui, BlendMode::AlphaBlend},
      // A soft dark disc on the ground under a figure: its colour fades out
      // from the middle of the mesh's UV square to nothing at the rim.
      {"Shadow/Blob", F::Shadow, BlendMode::AlphaBlend},
  }};
  return shaders;
}

}  // namespace

const Shader* Shader::Find(std::string_view name) {
  for (const Shader& s : Shaders())
    if (s.name == name) return &s;
  return nullptr;
}

const Shader& Shader::Default() { return Shaders()[0]; }

std::vector<std::string> Shader::Names() {
  std::vector<std::string> out;
  for (const Shader& s : Shaders()) out.push_back(s.name);
  return out;
}

Material::Material() : shader_(&Shader::Default()) {}
Material::Material(const Shader& shader) : shader_(&shader) {}

// Each call makes a separate material, named after the shader really used: an unknown name yields
// one called "Standard".
std::shared_ptr<Material> Material::FromShader(std::string_view shaderName) {
  const Shader* s = Shader::Find(shaderName);
  if (!s) {
    LogWarning("Material: no shader \"" + std::string(shaderName) + "\"; using \"Standard\"");
    s = &Shader::Default();
  }
  auto m = std::make_shared<Material>(*s);
  m->name = s->name;
  return m;
}

// One object for all callers, handed out non-const: a change made through it shows on everything
// that holds it. Clone it before editing.
const std::shared_ptr<Material>& Material::Default() {
  static const std::shared_ptr<Material> m = [] {
    auto d = std::make_shared<Material>();
    d->name = "Default-Material";
    return d;
  }();
  return m;
}

// Copies the fields, keywords and property maps; the shader pointer is copied too, so both
// materials refer to the same shader.
std::shared_ptr<Material> Material::Clone() const { return std::make_shared<Material>(*this); }

void Material::EnableKeyword(std::string_view k) { keywords_.emplace(k); }
void Material::DisableKeyword(std::string_view k) {
  // The set's transparent comparison finds a string_view without building a string. Erasing goes
  // by iterator, and a keyword that isn't set is ignored.
  if (auto it = keywords_.find(k); it != keywords_.end()) keywords_.erase(it);
}
bool Material::IsKeywordEnabled(std::string_view k) const { return keywords_.find(k) != keywords_.end(); }

// The two field-backed names are tested first, so they never enter colors_, where GetColor would
// not look for them. A key string is built only when a property is first set.
void Material::SetColor(std::string_view property, Color c) {
  if (property == "_Color")
    color = c;
  else if (property == "_EmissionColor")
    emissionColor = c;
  else if (auto it = colors_.find(property); it != colors_.end())
    it->second = c;
  else
    colors_.emplace(std::string(property), c);
}

Color Material::GetColor(std::string_view property) const {
  if (property == "_Color") return color;
  if (property == "_EmissionColor") return emissionColor;
  auto it = colors_.find(property);
  // Reads with find, so asking for an unset colour adds no entry. White may also be a stored
  // value; HasColor tells the two apart.
  return it == colors_.end() ? Color::White() : it->second;
}

bool Material::HasColor(std::string_view property) const {
  return property == "_Color" || property == "_EmissionColor" || colors_.find(property) != colors_.end();
}

void Material::SetFloat(std::string_view property, float v) {
  if (auto it = floats_.find(property); it != floats_.end())
    it->second = v;
  else
    floats_.emplace(std::string(property), v);
}

float Material::GetFloat(std::string_view property, float fallback) const {
  auto it = floats_.find(property);
  return it == floats_.end() ? fallback : it->second;
}

}  // namespace sd
