#pragma once
// Materials: a shader (found by name) plus the values it draws with.
//
// Named materials come from content/materials.json:
//   { "Red":  { "shader": "Standard", "color": [1, 0, 0, 1] },
//     "Glow": { "shader": "Standard", "color": "#FFE000",
//               "emission": [1, 0.9, 0, 1], "keywords": ["_EMISSION"] },
//     "Sky":  { "shader": "Skybox/Gradient", "top": "#3A7BD5",
//               "horizon": "#D0E8FF", "bottom": "#F5F0E6" } }
// A field of type std::shared_ptr<Material> loads from such a name. Code can
// also make one from a shader name: Material::FromShader("Sprites/Default").

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"

namespace sd {

enum class BlendMode { Opaque, AlphaBlend, Additive };

// What the desktop renderer needs to know of a shader; the drawing code picks
// its program by `name` and `family`.
struct Shader {
  enum class Family { Lit, Unlit, Sprite, Particle, Sky, Ui, Shadow };
  std::string name;
  Family family = Family::Lit;
  BlendMode blend = BlendMode::Opaque;

  // A known shader by exact name, or null.
  static const Shader* Find(std::string_view name);
  // "Standard", used where no shader or an unknown one is given.
  static const Shader& Default();
  static std::vector<std::string> Names();
};

class Material {
 public:
  Material();
  explicit Material(const Shader& shader);

  // A new material on the shader of that name; an unknown name logs a warning
  // and falls back to "Standard", so the caller still gets something drawable.
  static std::shared_ptr<Material> FromShader(std::string_view shaderName);
  // A shared white "Standard" material, for renderers given none.
  static const std::shared_ptr<Material>& Default();

  // An independent copy (a renderer's own instance is one).
  std::shared_ptr<Material> Clone() const;

  // The shader it draws with, and changing it.
  const Shader& shader() const { return *shader_; }
  void SetShader(const Shader& s) { shader_ = &s; }

  std::string name;
  Color color = Color::White();          // "_Color"
  Color emissionColor = Color::Black();  // "_EmissionColor"; drawn only with "_EMISSION"
  std::string texture;                   // content-relative image, empty: none
  int renderQueue = -1;                  // -1: the shader's default

  // Shader keywords: switched on, off, tested and listed.
  void EnableKeyword(std::string_view k);
  void DisableKeyword(std::string_view k);
  bool IsKeywordEnabled(std::string_view k) const;
  const std::set<std::string, std::less<>>& keywords() const { return keywords_; }

  // Named properties. "_Color" and "_EmissionColor" are the fields above; the
  // sky's colours are "_TopColor", "_HorizonColor" and "_BottomColor".
  void SetColor(std::string_view property, Color c);
  Color GetColor(std::string_view property) const;  // white when unset
  bool HasColor(std::string_view property) const;
  void SetFloat(std::string_view property, float v);
  float GetFloat(std::string_view property, float fallback = 0) const;

 private:
  const Shader* shader_;
  std::set<std::string, std::less<>> keywords_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, float, std::less<>> floats_;
};

}  // namespace sd
