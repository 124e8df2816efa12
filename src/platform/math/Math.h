#pragma once
// Vectors, rotations and the few scalar helpers the engine and the game share.
//
// Conventions: Y up, left-handed (x right, z forward), angles in degrees.
// Euler angles turn about the fixed axes Z first, then X, then Y:
// q = qY * qX * qZ. Euler readings are reported in 0..360.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace sd {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat3 = glm::mat3;
using Mat4 = glm::mat4;

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

namespace math {

inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kForward{0, 0, 1};

// Rotation from Euler angles in degrees (q = qY * qX * qZ).
Quat Euler(Vec3 degrees);
inline Quat Euler(float x, float y, float z) { return Euler(Vec3{x, y, z}); }
// Euler angles in degrees, each in 0..360, of a rotation.
Vec3 ToEuler(const Quat& q);

// Rotation whose forward (+z) is `forward` and whose up is as close to `up` as possible.
Quat LookRotation(Vec3 forward, Vec3 up = kUp);

// t wrapped into 0..length.
float Repeat(float t, float length);
// Shortest signed difference from angle a to angle b, in -180..180.
float DeltaAngle(float a, float b);
// Round to the nearest whole number, halves to the even neighbour.
float RoundToEven(float v);
inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
bool Approximately(float a, float b);

}  // namespace math

// RGBA colour, components 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  // Opaque white, opaque black, and fully transparent.
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  // The same colour with another alpha.
  Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
  // As a vector (r, g, b, a).
  Vec4 vec() const { return {r, g, b, a}; }
  bool operator==(const Color&) const = default;
  friend Color operator*(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }
  friend Color operator*(const Color& x, const Color& y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
  friend Color operator+(const Color& x, const Color& y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
  // Blends x to y by t, clamped to 0..1.
  static Color Lerp(const Color& x, const Color& y, float t);
};

// Colour keys and alpha keys, each evaluated linearly between neighbours and
// held flat outside the first and last key.
struct Gradient {
  struct ColorKey {
    Color color;
    float time = 0;
  };
  struct AlphaKey {
    float alpha = 1;
    float time = 0;
  };
  std::vector<ColorKey> colorKeys;
  std::vector<AlphaKey> alphaKeys;
  // The colour at t (0..1) along the gradient.
  Color Evaluate(float t) const;
};

std::string ToString(Vec3 v);  // "(x, y, z)" with two decimals
// "(x, y)" with two decimals.
std::string ToString(Vec2 v);

}  // namespace sd
