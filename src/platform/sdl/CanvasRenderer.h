#pragma once
// Draws canvases: images (colour, fade, horizontal, vertical and radial
// fills, rounded corners, round sprites), texts (size, colour, alignment,
// line breaks, bold) and outlines. Screen canvases draw over the scene in
// logical pixels, bottom canvas first; world canvases draw inside the scene
// with its depth, in world units.

#include <GLES3/gl3.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "platform/math/Math.h"
#include "platform/sdl/GlUtil.h"

namespace sd {

class Canvas;
class Graphic;
class Image;
class Text;
class TextCache;
class Textures;
struct Rect;

class CanvasRenderer {
 public:
  CanvasRenderer() = default;
  ~CanvasRenderer();
  CanvasRenderer(const CanvasRenderer&) = delete;
  CanvasRenderer& operator=(const CanvasRenderer&) = delete;

  // Makes its GL resources; false (and why) when it cannot.
  bool Init(TextCache& text, Textures& textures, std::string* why);

  // Every screen canvas, into the current viewport. `pixelScale` is drawable
  // pixels per logical pixel (for crisp text).
  void DrawScreen(float pixelScale);
  // One world canvas with the scene's camera; depth tested, not written.
  // `viewportHeight` is in drawable pixels.
  void DrawWorld(const Canvas& canvas, const Mat4& viewProj, float viewportHeight);

  // Draw calls of the last canvas drawn.
  int drawCalls() const { return drawCalls_; }

 private:
  struct Vertex {
    Vec3 position;
    Vec2 local;
  };
  struct Draw {
    GLint first = 0;
    Color color;
    int shape = 0;
    Vec2 size{0};
    float radius = 0;
    int textured = 0;
    GLuint texture = 0;
    Vec4 uvRect{0, 0, 1, 1};
    int fill = 0;
    float fillAmount = 1;
    int fillOrigin = 0;
    int fillClockwise = 1;
  };
  void Collect(Graphic& g, float pixelsPerUnit);
  void EmitImage(Image& img, const Mat4& m, const Rect& r, Vec2 offset, const Color& color);
  void EmitText(Text& t, const Mat4& m, const Rect& r, Vec2 offset, const Color& color, float pixelsPerUnit);
  void EmitGlyph(const std::string& glyph, const Mat4& m, const Rect& r, Vec2 offset, const Color& color,
                 float pixelsPerUnit);
  void Quad(const Mat4& m, float x0, float y0, float x1, float y1, Draw d);
  void Flush(const Mat4& viewProj);
  void WarnSprite(const std::string& name);

  TextCache* text_ = nullptr;
  Textures* textures_ = nullptr;
  GlProgram program_;
  GlStreamBuffer buffer_;
  GLuint vao_ = 0;
  std::vector<Vertex> vertices_;
  std::vector<Draw> draws_;
  std::unordered_set<std::string> warned_;
  int drawCalls_ = 0;
  // Drawable pixels per world unit of the pass (world canvases: where the
  // graphic stands), for sizing symbol sprites.
  float lastPixelScale_ = 1;
};

}  // namespace sd
