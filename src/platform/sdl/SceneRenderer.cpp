/*
 * Draws a scene once per camera through one shared set of per-view fields. Draw sorts the cameras
 * and calls DrawCamera, which sets up the view, clears, and lets Gather walk the object tree to
 * fill the opaque batches, the shadow list and the transparent items; these are then drawn in that
 * order. Upload keeps GPU copies of meshes between frames, and batches and items hold plain
 * pointers into that cache, so PurgeMeshes runs after the last camera. Init must succeed before
 * Draw, and a GL context must be current for both.
 */
#include "platform/sdl/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/sdl/CanvasRenderer.h"
#include "platform/sdl/Ribbon.h"
#include "platform/sdl/Shaders.h"
#include "platform/sdl/Textures.h"
#include "platform/ui/Canvas.h"

namespace sd {
namespace {

Vec4 ToVec4(const Color& c) { return {c.r, c.g, c.b, c.a}; }
Vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

GlBlend BlendOf(const Material& m) {
  switch (m.shader().blend) {
    case BlendMode::Opaque: return GlBlend::Opaque;
    case BlendMode::AlphaBlend: return GlBlend::Alpha;
    case BlendMode::Additive: return GlBlend::Additive;
  }
  return GlBlend::Opaque;
}

bool IsLit(const Material& m) { return m.shader().family == Shader::Family::Lit; }

// A negative scale on one or three axes mirrors the model.
bool Mirrored(const Mat4& model) { return glm::determinant(Mat3(model)) < 0; }

// The fourth component stays 0 and a material without the keyword gives all zeros, so instances
// with and without emission can share a batch.
Vec4 EmissionOf(const Material& m) {
  if (!m.IsKeywordEnabled("_EMISSION")) return Vec4(0);
  return {m.emissionColor.r, m.emissionColor.g, m.emissionColor.b, 0};
}

// The sun when a scene has no directional light: high, from behind the
// viewer's left shoulder, so the tops and the near faces of the track read.
constexpr Vec3 kDefaultSun{-0.35f, -0.85f, 0.4f};

// Matches attributes 1 and 2 of the particle vertex array: xyz centre with the size in w, then the
// colour at offset sizeof(Vec4).
struct ParticleInstance {
  Vec4 centerSize;
  Vec4 color;
};

}  // namespace

SceneRenderer::~SceneRenderer() {
  for (auto& [key, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  GLuint vaos[] = {colorVao_, particleVao_, skyVao_};
  glDeleteVertexArrays(3, vaos);
  GLuint bufs[] = {particleCorners_, skyVbo_};
  glDeleteBuffers(2, bufs);
}

// Keeps plain pointers to the canvas renderer and the textures, so both must stay alive while this
// draws.
bool SceneRenderer::Init(CanvasRenderer& canvas, Textures& textures, std::string* why) {
  canvas_ = &canvas;
  textures_ = &textures;
  if (!meshProgram_.Build("mesh", shaders::kMeshVertex, shaders::kMeshFragment, why) ||
      !colorProgram_.Build("color", shaders::kColorVertex, shaders::kColorFragment, why) ||
      !particleProgram_.Build("particles", shaders::kParticleVertex, shaders::kParticleFragment, why) ||
      !skyProgram_.Build("sky", shaders::kSkyVertex, shaders::kSkyFragment, why))
    return false;

  // Ribbons and sprites.
  glGenVertexArrays(1, &colorVao_);
  glBindVertexArray(colorVao_);
  colorBuffer_.Upload(nullptr, 0);
  // glVertexAttribPointer records the buffer bound at that moment, so bind before setting the
  // pointers. DrawColored later refills this buffer without setting them again.
  colorBuffer_.Bind();
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(RibbonVertex),
                        reinterpret_cast<void*>(offsetof(RibbonVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(RibbonVertex),
                        reinterpret_cast<void*>(offsetof(RibbonVertex, color)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(RibbonVertex),
                        reinterpret_cast<void*>(offsetof(RibbonVertex, uv)));

  // Particles: a unit quad, instanced.
  glGenVertexArrays(1, &particleVao_);
  glBindVertexArray(particleVao_);
  const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
  glGenBuffers(1, &particleCorners_);
  glBindBuffer(GL_ARRAY_BUFFER, particleCorners_);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  particleBuffer_.Upload(nullptr, 0);
  particleBuffer_.Bind();
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), nullptr);
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), reinterpret_cast<void*>(sizeof(Vec4)));
  glVertexAttribDivisor(2, 1);

  // Keyed by the address of the full primitive, which Gather looks up. The map owns the coarse
  // meshes, which keeps their weak owners in the mesh cache from expiring.
  coarse_[Mesh::Primitive(PrimitiveType::Sphere).get()] = std::make_shared<const Mesh>(MakeSphere(12, 8));
  coarse_[Mesh::Primitive(PrimitiveType::Capsule).get()] = std::make_shared<const Mesh>(MakeCapsule(12, 3));
  coarse_[Mesh::Primitive(PrimitiveType::Cylinder).get()] = std::make_shared<const Mesh>(MakeCylinder(12));

  // The sky's full-screen triangle.
  glGenVertexArrays(1, &skyVao_);
  glBindVertexArray(skyVao_);
  // The long edge is the line x + y = 2, which passes through (1, 1), so this one triangle covers
  // the whole clip square from -1 to 1 without a diagonal seam.
  const float tri[] = {-1, -1, 3, -1, -1, 3};
  glGenBuffers(1, &skyVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, skyVbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof tri, tri, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindVertexArray(0);
  return true;
}

// Returns the cached GPU copy of a mesh, making it on first use, or null for a missing or empty
// mesh. The pointer survives later insertions, because unordered_map does not move its elements,
// but not the erasing of its own entry.
SceneRenderer::GpuMesh* SceneRenderer::Upload(const std::shared_ptr<const Mesh>& mesh) {
  if (!mesh || mesh->indices.empty() || mesh->positions.empty()) return nullptr;
  auto it = meshes_.find(mesh.get());
  if (it != meshes_.end()) {
    // The same address may be a new mesh once the old one is gone.
    if (it->second.owner.lock() == mesh) {
      it->second.lastUsed = frame_;
      return &it->second;
    }
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ibo);
    meshes_.erase(it);
  }
  GpuMesh g;
  g.owner = mesh;
  g.lastUsed = frame_;
  const size_t n = mesh->positions.size();
  std::vector<float> data;
  data.reserve(n * 8);
  for (size_t i = 0; i < n; ++i) {
    const Vec3 p = mesh->positions[i];
    // Normals and uvs may be shorter than positions; the defaults keep the layout at eight floats
    // per vertex.
    const Vec3 nrm = i < mesh->normals.size() ? mesh->normals[i] : Vec3(0, 1, 0);
    const Vec2 uv = i < mesh->uvs.size() ? mesh->uvs[i] : Vec2(0);
    data.insert(data.end(), {p.x, p.y, p.z, nrm.x, nrm.y, nrm.z, uv.x, uv.y});
  }
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(6 * sizeof(float)));
  glGenBuffers(1, &g.ibo);
  // The element buffer binding is stored in the bound vertex array, so this must happen before it
  // is unbound; DrawBatch then needs only the vertex array to reach the indices.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh->indices.size() * sizeof(uint32_t)), mesh->indices.data(),
               GL_STATIC_DRAW);
  g.indexCount = GLsizei(mesh->indices.size());
  // Instance attributes 3..8 are pointed at the instance buffer per draw.
  for (GLuint a = 3; a <= 8; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
  return &meshes_.emplace(mesh.get(), g).first->second;
}

// Frees the GL objects of dead or long idle meshes. One last used in frame 100 survives the purge
// at frame 600 (500 idle frames) and goes at frame 900 (800). A live mesh removed this way is
// uploaded again when next needed.
void SceneRenderer::PurgeMeshes() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second.owner.expired() || frame_ - it->second.lastUsed > 600) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
}

// Tests a bounding sphere against the inward planes. Their normals have unit length, so the sum is
// a signed distance: at -3 a radius of 2 is culled, a radius of 4 passes. A sphere near a frustum
// corner may pass without showing, which costs a draw but loses nothing.
bool SceneRenderer::Visible(const Vec3& c, float radius) const {
  for (const Vec4& p : planes_)
    if (glm::dot(Vec3(p), c) + p.w < -radius) return false;
  return true;
}

// Sorts an object's enabled components into light, batches, shadows or items, then recurses into
// its children. An inactive object hides its whole subtree.
void SceneRenderer::Gather(GameObject& obj, const Camera& cam) {
  if (!obj.activeInHierarchy()) return;
  for (const auto& comp : obj.components()) {
    Component* c = comp.get();
    if (!c->enabled()) continue;
    if (auto* l = dynamic_cast<sd::Light*>(c)) {
      // The first enabled directional light in tree order wins; later ones are ignored, as the
      // shader gets one light.
      if (!haveLight_ && l->lightType == LightType::Directional) {
        haveLight_ = true;
        light_.direction = glm::normalize(l->direction());
        light_.color = Rgb(l->color) * l->intensity;
      }
      continue;
    }
    auto* r = dynamic_cast<Renderer*>(c);
    if (!r) continue;
    const Material& mat = *r->drawnMaterial();
    const GlBlend blend = BlendOf(mat);

    if (auto* mr = dynamic_cast<MeshRenderer*>(r)) {
      const Bounds b = mr->bounds();
      if (!Visible(b.center, glm::length(b.extents))) {
        ++stats_.culled;
        continue;
      }
      const float radius = glm::length(b.extents);
      const float distance = glm::length(b.center - cameraPos_);
      const std::shared_ptr<const Mesh>* mesh = &mr->mesh;
      // radius * pixelsPerUnitAtOne_ / distance is the radius in pixels, here multiplied out to
      // avoid the division. With 935 pixels per unit, a primitive of radius 1 turns coarse beyond
      // about 39 units, where it falls under 24 pixels.
      if (auto it = coarse_.find(mr->mesh.get());
          it != coarse_.end() && radius * pixelsPerUnitAtOne_ < 24.0f * std::max(distance, 1e-3f)) {
        mesh = &it->second;
        ++stats_.coarse;
      }
      GpuMesh* gm = Upload(*mesh);
      if (!gm) continue;
      Instance inst{obj.transform().localToWorldMatrix(), ToVec4(mat.color), EmissionOf(mat)};
      const GLuint tex = textures_->Get(mat.texture);
      if (mat.shader().family == Shader::Family::Shadow) {
        // A shadow shows only while it lies flat: one tipped over (its
        // figure carried, tumbling or laid) would be a dark shard in the air.
        const Vec3 up = Mat3(inst.model) * Vec3(0, 0, -1);
        // Comparing with the vector's own length takes scale out of the test: the local z axis may
        // lean about 26 degrees (arccos 0.9) from vertical, and abs accepts either way up.
        if (std::abs(up.y) < 0.9f * glm::length(up)) continue;
        shadows_.push_back(Shadow{obj.parent(), gm, inst});
      } else if (blend == GlBlend::Opaque) {
        const bool mirrored = Mirrored(inst.model);
        // emplace stores the new index only for a key not seen before, else it returns the old
        // one. An index stays good when batches_ grows; a pointer would not. Colour and emission
        // travel per instance and do not split a batch, but winding is GL state for a whole draw,
        // so mirroring does.
        auto [it, added] = batchIndex_.emplace(std::make_tuple(gm, IsLit(mat), tex, mirrored), batches_.size());
        if (added) batches_.push_back(Batch{gm, IsLit(mat), tex, mirrored, {}});
        batches_[it->second].instances.push_back(inst);
      } else {
        Item item{ItemKind::Mesh};
        item.order = r->sortingOrder;
        item.distance = glm::length(b.center - cameraPos_);
        item.instance = inst;
        item.mesh = gm;
        item.lit = IsLit(mat);
        item.texture = tex;
        item.blend = int(blend);
        items_.push_back(item);
      }
      continue;
    }
    Item item{ItemKind::Line};
    if (dynamic_cast<LineRenderer*>(r))
      item.kind = ItemKind::Line;
    else if (dynamic_cast<TrailRenderer*>(r))
      item.kind = ItemKind::Trail;
    else if (dynamic_cast<SpriteRenderer*>(r))
      item.kind = ItemKind::Sprite;
    else if (dynamic_cast<ParticleSystemRenderer*>(r))
      item.kind = ItemKind::Particles;
    else
      continue;
    const Bounds b = r->bounds();
    if (item.kind != ItemKind::Trail && item.kind != ItemKind::Particles &&
        !Visible(b.center, glm::length(b.extents))) {
      ++stats_.culled;
      continue;
    }
    item.order = r->sortingOrder;
    item.distance = glm::length(b.center - cameraPos_);
    item.what = r;
    // These kinds go through the blended pass, so a material marked opaque is drawn with alpha
    // blending instead.
    item.blend = int(blend == GlBlend::Opaque ? GlBlend::Alpha : blend);
    items_.push_back(item);
  }
  for (int i = 0; i < obj.childCount(); ++i) Gather(*obj.GetChild(i), cam);
}

void SceneRenderer::BatchShadows() {
  if (shadows_.empty()) return;
  // A figure carried by another shadowed figure (a person in the runner's
  // arms) casts none of its own: the carrier's shadow on the ground stands
  // for both, where its own would hang in the air.
  figures_.clear();
  for (const Shadow& s : shadows_)
    if (s.figure) figures_.push_back(s.figure);
  std::sort(figures_.begin(), figures_.end());
  auto isFigure = [&](const GameObject* o) { return std::binary_search(figures_.begin(), figures_.end(), o); };
  for (const Shadow& s : shadows_) {
    bool carried = false;
    // The walk starts at the figure's parent, so a figure does not find itself. With shadows under
    // both a runner and a person parented below it, the person's walk meets the runner and its
    // shadow is dropped.
    for (const GameObject* up = s.figure ? s.figure->parent() : nullptr; up && !carried; up = up->parent())
      carried = isFigure(up);
    if (carried) continue;
    auto [it, added] = shadowIndex_.emplace(s.mesh, shadowBatches_.size());
    if (added) shadowBatches_.push_back(Batch{s.mesh, false, 0, false, {}});
    shadowBatches_[it->second].instances.push_back(s.instance);
  }
}

// Makes the mesh program current and loads the per-view values. DrawBatch sets just the per-batch
// uniforms, so this must run first, and again whenever another program has been used in between.
void SceneRenderer::SetMeshUniforms(const Camera& cam) {
  meshProgram_.Use();
  meshProgram_.Set("uViewProj", viewProj_);
  meshProgram_.Set("uLightDir", light_.direction);
  meshProgram_.Set("uLightColor", light_.color);
  meshProgram_.Set("uAmbient", Rgb(RenderSettings::ambientLight()));
  meshProgram_.Set("uCameraPos", cameraPos_);
  meshProgram_.Set("uTexture", 0);
  meshProgram_.Set("uFogColor", Rgb(RenderSettings::SkyHorizon()));
  const float far = cam.farClipPlane;
  // Both values grow with the far plane up to a cap: a far plane of 200 gives 60 and 190, one of
  // 1000 gives 140 and 420.
  meshProgram_.Set("uFog", Vec2(std::min(far * 0.3f, 140.0f), std::min(far * 0.95f, 420.0f)));
}

// Draws all instances of a batch in one call. The caller must have run SetMeshUniforms and set the
// blending; mode is 0 for unlit, 1 for lit and 2 for shadows. It expects GL_CW as the front face
// and restores it, and leaves culling off, so ribbons and sprites drawn next show from both sides.
void SceneRenderer::DrawBatch(const Batch& b, int mode, bool cull) {
  if (cull) glEnable(GL_CULL_FACE);
  // A mirrored model turns its faces' winding around: its outside faces
  // then wind counter-clockwise on screen.
  if (b.mirrored) glFrontFace(GL_CCW);
  instanceBuffer_.Upload(b.instances.data(), b.instances.size() * sizeof(Instance));
  glBindVertexArray(b.mesh->vao);
  // The instance buffer is shared by all batches while each mesh has its own vertex array, so the
  // pointers are set here, with both bound.
  instanceBuffer_.Bind();
  for (GLuint col = 0; col < 4; ++col)
    glVertexAttribPointer(3 + col, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(offsetof(Instance, model) + col * sizeof(Vec4)));
  glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(offsetof(Instance, color)));
  glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                        reinterpret_cast<void*>(offsetof(Instance, emission)));
  meshProgram_.Set("uLit", mode);
  meshProgram_.Set("uHasTexture", b.texture ? 1 : 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, b.texture);
  glDrawElementsInstanced(GL_TRIANGLES, b.mesh->indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(b.instances.size()));
  ++stats_.drawCalls;
  stats_.instances += int(b.instances.size());
  if (b.mirrored) glFrontFace(GL_CW);
  glDisable(GL_CULL_FACE);
}

// Draws ready-made world-space triangles for ribbons and sprites. An empty list, such as from a
// line with fewer than two distinct points, returns before touching GL.
void SceneRenderer::DrawColored(const std::vector<RibbonVertex>& v, GlBlend blend, GLuint texture) {
  if (v.empty()) return;
  colorProgram_.Use();
  colorProgram_.Set("uViewProj", viewProj_);
  colorProgram_.Set("uHasTexture", texture ? 1 : 0);
  colorProgram_.Set("uTexture", 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindVertexArray(colorVao_);
  colorBuffer_.Upload(v.data(), v.size() * sizeof(RibbonVertex));
  SetBlend(blend);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(v.size()));
  ++stats_.drawCalls;
}

// Neighbours in the sorted list can differ in kind, so the mesh, ribbon, sprite and particle cases
// set program and blending themselves. item.kind decides the cast of item.what, so the two must be
// filled in together.
void SceneRenderer::DrawItem(const Item& item, const Camera& cam, const PixelRect& viewport) {
  const GlBlend blend = GlBlend(item.blend);
  switch (item.kind) {
    case ItemKind::Mesh: {
      SetMeshUniforms(cam);
      SetBlend(blend);
      Batch b{item.mesh, item.lit, item.texture, Mirrored(item.instance.model), {item.instance}};
      DrawBatch(b, b.lit ? 1 : 0);
      break;
    }
    case ItemKind::Line: {
      auto* lr = static_cast<LineRenderer*>(item.what);
      std::vector<Vec3> pts = lr->WorldPositions();
      // Repeating the first point closes the line: three points become four, giving three
      // segments. Two points stay open, as closing them would only double the one segment back.
      if (lr->loop && pts.size() > 2) pts.push_back(pts.front());
      const Color tint = lr->drawnMaterial()->color;
      DrawColored(
          BuildRibbon(
              pts, cameraPos_, [&](float t) { return lr->WidthAt(t); }, [&](float t) { return lr->ColorAt(t) * tint; }),
          blend, textures_->Get(lr->drawnMaterial()->texture));
      break;
    }
    case ItemKind::Trail: {
      auto* tr = static_cast<TrailRenderer*>(item.what);
      // Oldest first; the ribbon runs from the object (newest) back.
      std::vector<Vec3> pts = tr->GetPositions();
      const Vec3 head = tr->transform().position();
      // While emitting, the ribbon is joined to the object's present position, unless the last
      // point is already there. Once emission stops, its end stays at the last recorded point.
      if (tr->emitting && (pts.empty() || glm::length(pts.back() - head) > 1e-4f)) pts.push_back(head);
      // Reversed so that t = 0 is the newest end and gets startWidth.
      std::reverse(pts.begin(), pts.end());
      const Color tint = tr->drawnMaterial()->color;
      DrawColored(BuildRibbon(
                      pts, cameraPos_, [&](float t) { return math::Lerp(tr->startWidth, tr->endWidth, t); },
                      [&](float t) { return tr->ColorAt(t) * tint; }),
                  blend, textures_->Get(tr->drawnMaterial()->texture));
      break;
    }
    case ItemKind::Sprite: {
      auto* sr = static_cast<SpriteRenderer*>(item.what);
      const Mat4& m = sr->transform().localToWorldMatrix();
      const Color c = sr->color * sr->drawnMaterial()->color;
      const float hx = sr->size.x * 0.5f, hy = sr->size.y * 0.5f;
      // A flip swaps the two texture edges: with flipX, u0 is 1 and u1 is 0, while the corners
      // stay put.
      const float u0 = sr->flipX ? 1.0f : 0.0f, u1 = 1 - u0, v0 = sr->flipY ? 1.0f : 0.0f, v1 = 1 - v0;
      auto at = [&](float x, float y) { return Vec3(m * Vec4(x, y, 0, 1)); };
      const RibbonVertex a{at(-hx, -hy), c, {u0, v0}}, b{at(-hx, hy), c, {u0, v1}}, cc{at(hx, hy), c, {u1, v1}},
          d{at(hx, -hy), c, {u1, v0}};
      GLuint tex = textures_->Get(sr->sprite);
      if (!tex) tex = textures_->Get(sr->drawnMaterial()->texture);
      DrawColored({a, b, cc, a, cc, d}, blend, tex);
      break;
    }
    case ItemKind::Particles: {
      auto* pr = static_cast<ParticleSystemRenderer*>(item.what);
      const ParticleSystem* ps = pr->GetComponent<ParticleSystem>();
      if (!ps || ps->particles().empty()) break;
      const Mat4& m = ps->transform().localToWorldMatrix();
      const bool local = ps->simulationSpace == SimulationSpace::Local;
      const Color tint = pr->drawnMaterial()->color;
      if (pr->renderMode == ParticleSystemRenderer::Mode::Mesh && pr->mesh) {
        // This may insert into the mesh cache in the middle of drawing; pointers held by other
        // items survive that, as insertion moves no entry.
        GpuMesh* gm = Upload(pr->mesh);
        if (!gm) break;
        Batch b{gm, IsLit(*pr->drawnMaterial()), 0, false, {}};
        for (const Particle& p : ps->particles()) {
          const Vec3 pos = local ? Vec3(m * Vec4(p.position, 1)) : p.position;
          Mat4 model = glm::translate(Mat4(1), pos) * glm::scale(Mat4(1), Vec3(p.size));
          b.instances.push_back({model, ToVec4(ps->ColorOf(p) * tint), Vec4(0)});
        }
        SetMeshUniforms(cam);
        SetBlend(blend);
        DrawBatch(b, b.lit ? 1 : 0);
        stats_.particles += int(b.instances.size());
        break;
      }
      std::vector<ParticleInstance> inst;
      inst.reserve(ps->particles().size());
      for (const Particle& p : ps->particles()) {
        const Vec3 pos = local ? Vec3(m * Vec4(p.position, 1)) : p.position;
        inst.push_back({Vec4(pos, p.size), ToVec4(ps->ColorOf(p) * tint)});
      }
      particleProgram_.Use();
      particleProgram_.Set("uViewProj", viewProj_);
      particleProgram_.Set("uCameraRight", cam.transform().right());
      particleProgram_.Set("uCameraUp", cam.transform().up());
      glBindVertexArray(particleVao_);
      particleBuffer_.Upload(inst.data(), inst.size() * sizeof(ParticleInstance));
      SetBlend(blend);
      glDrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(inst.size()));
      ++stats_.drawCalls;
      stats_.particles += int(inst.size());
      break;
    }
    case ItemKind::WorldCanvas:
      canvas_->DrawWorld(*static_cast<Canvas*>(item.what), viewProj_, float(viewport.height));
      stats_.drawCalls += canvas_->drawCalls();
      break;
  }
  ++stats_.transparent;
}

// Depth testing and writing go off so that the sky hides nothing drawn later; DrawCamera switches
// both back on before the opaque pass.
void SceneRenderer::DrawSky(const Mat4& viewProj) {
  skyProgram_.Use();
  skyProgram_.Set("uInverseViewProj", glm::inverse(viewProj));
  skyProgram_.Set("uTop", Rgb(RenderSettings::SkyTop()));
  skyProgram_.Set("uHorizon", Rgb(RenderSettings::SkyHorizon()));
  skyProgram_.Set("uBottom", Rgb(RenderSettings::SkyBottom()));
  glBindVertexArray(skyVao_);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  SetBlend(GlBlend::Opaque);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.drawCalls;
}

// The view fields are set first because Gather uses them for culling, mesh choice and distance;
// the lists are rebuilt for each camera because those results depend on it.
void SceneRenderer::DrawCamera(Camera& cam, const PixelRect& viewport, bool first) {
  viewProj_ = cam.viewProjectionMatrix();
  // Pixels covered by one unit at distance 1: 1080 rows and a 60 degree vertical field give 1080 /
  // (2 * 0.577), about 935.
  pixelsPerUnitAtOne_ = float(viewport.height) / (2 * std::tan(glm::radians(cam.fieldOfView) * 0.5f));
  cameraPos_ = cam.transform().position();
  // Frustum planes (Gribb and Hartmann), normalised, pointing inwards.
  const Mat4 t = glm::transpose(viewProj_);
  const Vec4 rows[4] = {t[0], t[1], t[2], t[3]};
  // A point is inside when -w <= x, y, z <= w in clip space; each half of that is one sum or
  // difference of matrix rows, in the order left, right, bottom, top, near, far.
  planes_[0] = rows[3] + rows[0];
  planes_[1] = rows[3] - rows[0];
  planes_[2] = rows[3] + rows[1];
  planes_[3] = rows[3] - rows[1];
  planes_[4] = rows[3] + rows[2];
  planes_[5] = rows[3] - rows[2];
  for (Vec4& p : planes_) p /= std::max(glm::length(Vec3(p)), 1e-6f);

  glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
  // glClear ignores the viewport but obeys the scissor box, which keeps the clear inside the
  // viewport.
  glEnable(GL_SCISSOR_TEST);
  glScissor(viewport.x, viewport.y, viewport.width, viewport.height);
  const Color bg = cam.backgroundColor;
  switch (cam.clearFlags) {
    case CameraClearFlags::Skybox:
      // Depth is cleared before the sky, because DrawSky turns depth writes off and glClear obeys
      // that mask.
      glClear(GL_DEPTH_BUFFER_BIT);
      DrawSky(viewProj_);
      break;
    case CameraClearFlags::SolidColor:
      glClearColor(bg.r, bg.g, bg.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Depth:
    case CameraClearFlags::Nothing:
      // The first camera clears the colour even in these modes, since there is no earlier camera's
      // picture to keep; a later one draws over what is there.
      if (first) {
        glClearColor(bg.r, bg.g, bg.b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
      }
      if (cam.clearFlags == CameraClearFlags::Depth || first) glClear(GL_DEPTH_BUFFER_BIT);
      break;
  }
  glDisable(GL_SCISSOR_TEST);

  haveLight_ = false;
  light_ = Light{glm::normalize(kDefaultSun), Vec3(1.0f)};
  batches_.clear();
  batchIndex_.clear();
  shadows_.clear();
  shadowBatches_.clear();
  shadowIndex_.clear();
  items_.clear();
  for (const auto& root : scene_->roots()) Gather(*root, cam);
  BatchShadows();
  for (Canvas* c : Canvas::WorldCanvases()) {
    Item item{ItemKind::WorldCanvas};
    item.order = c->sortOrder;
    item.distance = glm::length(c->transform().position() - cameraPos_);
    item.what = c;
    items_.push_back(item);
  }

  // Opaque first. Meshes wind clockwise seen from outside; their back faces
  // are never drawn (a plane or quad shows from its front only).
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  SetBlend(GlBlend::Opaque);
  SetMeshUniforms(cam);
  for (const Batch& b : batches_) DrawBatch(b, b.lit ? 1 : 0);

  // Blob shadows lie on what was just drawn: blended, pulled a little
  // towards the camera so they never fight the ground for depth, writing
  // no depth, seen from either side.
  if (!shadowBatches_.empty()) {
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -4.0f);
    SetBlend(GlBlend::Alpha);
    for (const Batch& b : shadowBatches_) {
      DrawBatch(b, 2, false);
      stats_.shadows += int(b.instances.size());
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    SetBlend(GlBlend::Opaque);
  }

  // Then the transparent things, far to near, without writing depth.
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
    // Sorting order beats distance: order 0 at 5 units is drawn before order 1 at 50. The stable
    // sort keeps gather order for ties, so equal items do not swap at random.
    if (a.order != b.order) return a.order < b.order;
    return a.distance > b.distance;
  });
  glDepthMask(GL_FALSE);
  for (const Item& item : items_) {
    glEnable(GL_DEPTH_TEST);
    DrawItem(item, cam, viewport);
  }
  // Must be on again, or the next camera's depth clear would have no effect.
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

// Advances the frame number that the mesh cache uses as its clock, then draws cameras from low
// depth to high, so a higher one lands on top.
void SceneRenderer::Draw(Scene& scene, const PixelRect& viewport) {
  ++frame_;
  scene_ = &scene;
  stats_ = {};
  std::vector<Camera*> cams = Camera::allCameras();
  std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
  if (cams.empty()) {
    // No camera: the sky colours still make a calm backdrop for the canvas.
    const Color c = RenderSettings::SkyHorizon();
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport.x, viewport.y, viewport.width, viewport.height);
    glClearColor(c.r, c.g, c.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  }
  bool first = true;
  for (Camera* cam : cams) {
    DrawCamera(*cam, viewport, first);
    first = false;
  }
  // By now no batch or item is going to be drawn again, so cache entries can be freed.
  if (frame_ % 300 == 0) PurgeMeshes();
}

}  // namespace sd
