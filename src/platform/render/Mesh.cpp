/*
 * Builds the primitive meshes in code and computes their bounds. Each generator adds vertices to a
 * Builder, joins them by index into triangles or quads, and ends with Done, which names the mesh
 * and measures it. Sphere and capsule share Revolve, while the others place their vertices
 * directly. Mesh::Primitive makes all six on first use and then hands out the same shared,
 * read-only meshes.
 */
#include "platform/render/Mesh.h"

#include <array>
#include <cmath>

namespace sd {

bool Bounds::Contains(Vec3 p) const {
  const Vec3 lo = min(), hi = max();
  return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

// Goes through the corners, since the centre moves as well: a zero box at the origin that takes in
// (2, 0, 0) ends with centre (1, 0, 0) and extents (1, 0, 0).
void Bounds::Encapsulate(Vec3 p) { *this = FromMinMax(glm::min(min(), p), glm::max(max(), p)); }

// Expects lo <= hi on each axis; swapped corners give negative extents, and Contains then rejects
// every point.
Bounds Bounds::FromMinMax(Vec3 lo, Vec3 hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }

void Mesh::RecalculateBounds() {
  if (positions.empty()) {
    bounds = {};
    return;
  }
  // Starts from a real vertex rather than zero, which would pull the origin into the box of a mesh
  // lying away from it.
  Vec3 lo = positions.front(), hi = positions.front();
  for (const Vec3& p : positions) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  bounds = Bounds::FromMinMax(lo, hi);
}

namespace {

struct Builder {
  Mesh m;
  uint32_t Vertex(Vec3 p, Vec3 n, Vec2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(glm::normalize(n));
    m.uvs.push_back(uv);
    return static_cast<uint32_t>(m.positions.size() - 1);
  }
  // Adds a triangle facing outwards (cross(b - a, c - a) along the vertex
  // normals: clockwise seen from outside in a left-handed frame). Triangles
  // without area, as at the poles of a sphere, are left out.
  void Triangle(uint32_t a, uint32_t b, uint32_t c) {
    const Vec3 pa = m.positions[a], pb = m.positions[b], pc = m.positions[c];
    const Vec3 face = glm::cross(pb - pa, pc - pa);
    // The squared length of the cross product is (2 * area) squared, so this drops triangles with
    // twice the area below 1e-7. A tolerance is needed because rounding can keep the points of a
    // pole ring from coinciding exactly.
    if (glm::dot(face, face) < 1e-14f) return;
    const Vec3 n = m.normals[a] + m.normals[b] + m.normals[c];
    // Swapping two corners reverses the winding, so callers may pass them in either order as long
    // as the vertex normals point outwards.
    if (glm::dot(face, n) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
  }
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
  }
  Mesh Done(std::string name) {
    m.name = std::move(name);
    m.RecalculateBounds();
    // m is a member, so a plain return would copy it. The builder is spent after this.
    return std::move(m);
  }
};

// Rings of a surface of revolution around y, joined stack to stack.
void Revolve(Builder& b, const std::vector<std::pair<float, float>>& profileTheta, const std::vector<float>& yOffset,
             float radius, int slices) {
  // Each profile entry pairs the angle from +y with the texture v of its ring; yOffset needs one
  // entry per ring, and slices must be above 0.
  const int rings = static_cast<int>(profileTheta.size());
  std::vector<uint32_t> first(rings);
  for (int i = 0; i < rings; ++i) {
    const float theta = profileTheta[i].first;
    first[i] = static_cast<uint32_t>(b.m.positions.size());
    // Runs to slices inclusive: the last vertex repeats the first one's place but has u = 1
    // instead of 0, so the texture doesn't run backwards across the seam. With 24 slices a ring
    // has 25 vertices.
    for (int j = 0; j <= slices; ++j) {
      const float phi = 2 * kPi * float(j) / float(slices);
      const Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
      b.Vertex(n * radius + Vec3(0, yOffset[i], 0), n, {float(j) / float(slices), profileTheta[i].second});
    }
  }
  for (int i = 0; i + 1 < rings; ++i)
    for (int j = 0; j < slices; ++j) {
      const uint32_t a = first[i] + j, c = first[i + 1] + j;
      b.Quad(a, a + 1, c + 1, c);
    }
}

}  // namespace

Mesh MakeCube() {
  Builder b;
  const std::array<Vec3, 6> normals = {Vec3{1, 0, 0},  Vec3{-1, 0, 0}, Vec3{0, 1, 0},
                                       Vec3{0, -1, 0}, Vec3{0, 0, 1},  Vec3{0, 0, -1}};
  for (const Vec3& n : normals) {
    // The cross product with up vanishes for the top and bottom faces and can't be normalized, so
    // those take +x as u. For n = +x this gives u = +z and v = +y.
    const Vec3 u = std::abs(n.y) > 0.5f ? Vec3{1, 0, 0} : glm::normalize(glm::cross(math::kUp, n)) * -1.0f;
    const Vec3 v = glm::cross(u, n);
    const Vec3 c = n * 0.5f;
    const uint32_t p0 = b.Vertex(c - u * 0.5f - v * 0.5f, n, {0, 0});
    const uint32_t p1 = b.Vertex(c - u * 0.5f + v * 0.5f, n, {0, 1});
    const uint32_t p2 = b.Vertex(c + u * 0.5f + v * 0.5f, n, {1, 1});
    const uint32_t p3 = b.Vertex(c + u * 0.5f - v * 0.5f, n, {1, 0});
    b.Quad(p0, p1, p2, p3);
  }
  return b.Done("Cube");
}

Mesh MakeSphere(int slices, int stacks) {
  Builder b;
  std::vector<std::pair<float, float>> theta;
  std::vector<float> y;
  for (int i = 0; i <= stacks; ++i) {
    // Angles run from the top pole to the bottom one while v falls from 1 to 0. The default 16
    // stacks make 17 rings.
    theta.push_back({kPi * float(i) / float(stacks), 1.0f - float(i) / float(stacks)});
    y.push_back(0);
  }
  Revolve(b, theta, y, 0.5f, slices);
  return b.Done("Sphere");
}

Mesh MakeCapsule(int slices, int capStacks) {
  Builder b;
  std::vector<std::pair<float, float>> theta;
  std::vector<float> y;
  const int rings = 2 * (capStacks + 1);
  for (int k = 0; k <= capStacks; ++k) {
    theta.push_back({0.5f * kPi * float(k) / float(capStacks), 0});
    y.push_back(0.5f);
  }
  // The equator is added a second time, now shifted down: the gap between the rings at y = 0.5 and
  // y = -0.5 becomes the straight wall when Revolve joins them.
  for (int k = 0; k <= capStacks; ++k) {
    theta.push_back({0.5f * kPi + 0.5f * kPi * float(k) / float(capStacks), 0});
    y.push_back(-0.5f);
  }
  // Maps height -1..1 to v 0..1, so texture spacing follows height: the top pole gets (0.5 + 0.5 +
  // 1) / 2 = 1, the upper equator 0.75, the lower 0.25 and the bottom pole 0.
  for (int i = 0; i < rings; ++i) theta[i].second = (0.5f * std::cos(theta[i].first) + y[i] + 1) / 2;
  Revolve(b, theta, y, 0.5f, slices);
  return b.Done("Capsule");
}

Mesh MakeCylinder(int slices) {
  Builder b;
  // Side.
  std::vector<uint32_t> top, bottom;
  for (int j = 0; j <= slices; ++j) {
    const float phi = 2 * kPi * float(j) / float(slices);
    const Vec3 n{std::cos(phi), 0, std::sin(phi)};
    const float u = float(j) / float(slices);
    top.push_back(b.Vertex(n * 0.5f + Vec3(0, 1, 0), n, {u, 1}));
    bottom.push_back(b.Vertex(n * 0.5f - Vec3(0, 1, 0), n, {u, 0}));
  }
  for (int j = 0; j < slices; ++j) b.Quad(bottom[j], top[j], top[j + 1], bottom[j + 1]);
  // Caps.
  for (float side : {1.0f, -1.0f}) {
    // The caps get vertices of their own, because the rim needs a normal along y here and an
    // outward one on the side; sharing them would smooth the edge.
    const Vec3 n{0, side, 0};
    const uint32_t centre = b.Vertex({0, side, 0}, n, {0.5f, 0.5f});
    std::vector<uint32_t> ring;
    for (int j = 0; j <= slices; ++j) {
      const float phi = 2 * kPi * float(j) / float(slices);
      const Vec3 p{std::cos(phi) * 0.5f, side, std::sin(phi) * 0.5f};
      ring.push_back(b.Vertex(p, n, {0.5f + p.x, 0.5f + p.z}));
    }
    // The same order serves both caps. On the top one it winds against the normal, and Triangle
    // swaps it.
    for (int j = 0; j < slices; ++j) b.Triangle(centre, ring[j], ring[j + 1]);
  }
  return b.Done("Cylinder");
}

Mesh MakePlane(int cells) {
  Builder b;
  const Vec3 n{0, 1, 0};
  const int row = cells + 1;
  for (int i = 0; i <= cells; ++i)
    for (int j = 0; j <= cells; ++j) {
      const float u = float(j) / float(cells), v = float(i) / float(cells);
      b.Vertex({(u - 0.5f) * 10.0f, 0, (v - 0.5f) * 10.0f}, n, {u, v});
    }
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j) {
      // Vertices lie row by row along x. With 10 cells a row has 11, so cell i = 1, j = 2 starts
      // at 13 and joins 13, 24, 25 and 14.
      const uint32_t a = uint32_t(i * row + j);
      b.Quad(a, a + row, a + row + 1, a + 1);
    }
  return b.Done("Plane");
}

Mesh MakeQuad() {
  Builder b;
  const Vec3 n{0, 0, -1};
  const uint32_t p0 = b.Vertex({-0.5f, -0.5f, 0}, n, {0, 0});
  const uint32_t p1 = b.Vertex({-0.5f, 0.5f, 0}, n, {0, 1});
  const uint32_t p2 = b.Vertex({0.5f, 0.5f, 0}, n, {1, 1});
  const uint32_t p3 = b.Vertex({0.5f, -0.5f, 0}, n, {1, 0});
  b.Quad(p0, p1, p2, p3);
  return b.Done("Quad");
}

std::shared_ptr<const Mesh> Mesh::Primitive(PrimitiveType type) {
  // Must stay in the order of PrimitiveType, whose value is the index below.
  static const std::array<std::shared_ptr<const Mesh>, 6> meshes = {
      std::make_shared<const Mesh>(MakeCube()),    std::make_shared<const Mesh>(MakeSphere()),
      std::make_shared<const Mesh>(MakeCapsule()), std::make_shared<const Mesh>(MakeCylinder()),
      std::make_shared<const Mesh>(MakePlane()),   std::make_shared<const Mesh>(MakeQuad())};
  return meshes[static_cast<size_t>(type)];
}

std::shared_ptr<const Mesh> Mesh::Primitive(std::string_view name) {
  static constexpr std::pair<std::string_view, PrimitiveType> names[] = {
      {"Cube", PrimitiveType::Cube},         {"Sphere", PrimitiveType::Sphere}, {"Capsule", PrimitiveType::Capsule},
      {"Cylinder", PrimitiveType::Cylinder}, {"Plane", PrimitiveType::Plane},   {"Quad", PrimitiveType::Quad}};
  for (const auto& [n, t] : names)
    if (n == name) return Primitive(t);
  return nullptr;
}

}  // namespace sd
