#pragma once
// Meshes: geometry generated in code for the primitive names, so the desktop
// renderer can upload it and every front end can read bounds. A field of type
// std::shared_ptr<Mesh> loads from a primitive name: "Cube", "Sphere",
// "Capsule", "Cylinder", "Plane", "Quad".

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"

namespace sd {

// An axis-aligned box.
struct Bounds {
  Vec3 center{0};
  Vec3 extents{0};  // half the size
  // Corners and size of the box.
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  Vec3 size() const { return extents * 2.0f; }
  // Whether a point is inside (or on) the box.
  bool Contains(Vec3 p) const;
  // Grows the box to take in a point.
  void Encapsulate(Vec3 p);
  // The box between two corners.
  static Bounds FromMinMax(Vec3 lo, Vec3 hi);
};

enum class PrimitiveType { Cube, Sphere, Capsule, Cylinder, Plane, Quad };

struct Mesh {
  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;      // unit length, one per position
  std::vector<Vec2> uvs;          // one per position
  std::vector<uint32_t> indices;  // triangles, clockwise seen from outside (left-handed)
  Bounds bounds;

  // How many triangles it has.
  size_t triangleCount() const { return indices.size() / 3; }
  // Recomputes the bounds from the vertices.
  void RecalculateBounds();

  // The shared geometry of a primitive (made once).
  static std::shared_ptr<const Mesh> Primitive(PrimitiveType type);
  // By name; null for a name that is not a primitive.
  static std::shared_ptr<const Mesh> Primitive(std::string_view name);
};

// Generators (sizes as the primitives use them: unit cube, sphere of radius
// 0.5, capsule 2 high and 0.5 in radius, cylinder 2 high and 0.5 in radius,
// plane 10 x 10 facing up, quad 1 x 1 facing -z).
Mesh MakeCube();
Mesh MakeSphere(int slices = 24, int stacks = 16);
Mesh MakeCapsule(int slices = 24, int capStacks = 8);
Mesh MakeCylinder(int slices = 24);
Mesh MakePlane(int cells = 10);
Mesh MakeQuad();

}  // namespace sd
