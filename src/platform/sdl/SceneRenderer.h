#pragma once
// Draws the scene's render state with OpenGL ES 3.0, for every enabled
// camera in depth order: the sky or the clear colour, opaque meshes batched
// by mesh and shader (one instanced draw per batch, so thousands of equal
// figures cost a handful of calls), then everything transparent back to
// front: transparent meshes, sprites, line and trail ribbons, particle
// billboards and world canvases. It reads the engine's state and changes
// none of it.

#include <GLES3/gl3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/math/Math.h"
#include "platform/sdl/GlUtil.h"
#include "platform/sdl/Letterbox.h"

namespace sd {

class Camera;
class CanvasRenderer;
class GameObject;
class Scene;
class Textures;
struct Mesh;

class SceneRenderer {
 public:
  SceneRenderer() = default;
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Makes its GL resources; false (and why) when it cannot.
  bool Init(CanvasRenderer& canvas, Textures& textures, std::string* why);

  // Draws into `viewport` of the current framebuffer.
  void Draw(Scene& scene, const PixelRect& viewport);

  struct Stats {
    int drawCalls = 0;
    int instances = 0;    // opaque mesh instances drawn
    int culled = 0;       // outside the view
    int transparent = 0;  // transparent items drawn
    int particles = 0;
    int coarse = 0;   // figures drawn with a coarser mesh
    int shadows = 0;  // blob shadows drawn
  };
  // Counts of the last Draw.
  const Stats& stats() const { return stats_; }

 private:
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    std::weak_ptr<const Mesh> owner;
    uint64_t lastUsed = 0;
  };
  struct Instance {
    Mat4 model;
    Vec4 color;
    Vec4 emission;
  };
  struct Batch {
    GpuMesh* mesh = nullptr;
    bool lit = true;
    GLuint texture = 0;
    bool mirrored = false;  // negative determinant: the faces wind the other way
    std::vector<Instance> instances;
  };
  enum class ItemKind { Mesh, Line, Trail, Sprite, Particles, WorldCanvas };
  struct Item {
    ItemKind kind;
    int order = 0;
    float distance = 0;
    void* what = nullptr;  // the component (a raw pointer for this frame only)
    Instance instance;     // transparent meshes
    GpuMesh* mesh = nullptr;
    bool lit = true;
    GLuint texture = 0;
    int blend = 1;  // GlBlend
  };
  struct Light {
    Vec3 direction{0, -1, 0};
    Vec3 color{1, 1, 1};
  };

  GpuMesh* Upload(const std::shared_ptr<const Mesh>& mesh);
  void Gather(GameObject& obj, const Camera& cam);
  void DrawCamera(Camera& cam, const PixelRect& viewport, bool first);
  void DrawSky(const Mat4& viewProj);
  void DrawBatch(const Batch& b, int mode, bool cull = true);
  void DrawItem(const Item& item, const Camera& cam, const PixelRect& viewport);
  void DrawColored(const std::vector<struct RibbonVertex>& vertices, GlBlend blend, GLuint texture);
  void SetMeshUniforms(const Camera& cam);
  bool Visible(const Vec3& center, float radius) const;
  void PurgeMeshes();

  CanvasRenderer* canvas_ = nullptr;
  Textures* textures_ = nullptr;
  GlProgram meshProgram_, colorProgram_, particleProgram_, skyProgram_;
  GlStreamBuffer instanceBuffer_, colorBuffer_, particleBuffer_;
  GLuint colorVao_ = 0, particleVao_ = 0, particleCorners_ = 0, skyVao_ = 0, skyVbo_ = 0;
  std::unordered_map<const Mesh*, GpuMesh> meshes_;
  // Coarser versions of the round primitives for figures far away, where
  // the full tessellation would be spent on a few pixels.
  std::unordered_map<const Mesh*, std::shared_ptr<const Mesh>> coarse_;
  float pixelsPerUnitAtOne_ = 1;  // on screen, at distance 1
  uint64_t frame_ = 0;
  Scene* scene_ = nullptr;

  // This frame's view.
  Mat4 viewProj_{1};
  Vec4 planes_[6];
  Vec3 cameraPos_{0};
  Light light_;
  bool haveLight_ = false;
  std::vector<Batch> batches_;
  std::map<std::tuple<GpuMesh*, bool, GLuint, bool>, size_t> batchIndex_;
  // Blob shadows: gathered with their figure (the shadow's parent), then
  // one instanced draw per mesh after the opaque things.
  struct Shadow {
    const GameObject* figure;
    GpuMesh* mesh;
    Instance instance;
  };
  void BatchShadows();
  std::vector<Shadow> shadows_;
  std::vector<const GameObject*> figures_;
  std::vector<Batch> shadowBatches_;
  std::map<GpuMesh*, size_t> shadowIndex_;
  std::vector<Item> items_;
  Stats stats_;
};

}  // namespace sd
