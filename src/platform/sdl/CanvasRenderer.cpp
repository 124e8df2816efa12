/*
 * Turns the graphics of a canvas into coloured, shaped or textured quads and draws them with
 * OpenGL, either flat on the screen or standing in the world. DrawScreen and DrawWorld work out
 * how many pixels a local unit covers, and Collect passes each graphic to the image or text
 * emitter, outlines first. The emitters end in Quad, which appends six world-space vertices and
 * one draw record to shared lists. Flush uploads the vertices, draws the records in order and
 * empties both lists. Init has to succeed before anything is drawn.
 */
#include "platform/sdl/CanvasRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/GameObject.h"
#include "platform/sdl/Shaders.h"
#include "platform/sdl/TextCache.h"
#include "platform/sdl/Textures.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Outline.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace sd {
namespace {

// The values go to the shader as uShape, so they must stay in step with it.
enum Shape { kRect = 0, kRounded = 1, kEllipse = 2, kRing = 3 };

struct SpriteLook {
  int shape = kRect;
  float radius = 0;  // corner radius (rounded) or thickness (ring), as a fraction of the short side
  const char* glyph = nullptr;
  bool known = true;
};

// The built-in sprites. Images name them; a name ending in an image
// extension is a picture under content/ instead.
SpriteLook LookOf(const std::string& sprite) {
  // An empty name is a known plain rectangle, so it causes no warning.
  if (sprite.empty()) return {};
  static const struct {
    const char* name;
    SpriteLook look;
  } table[] = {
      {"circle", {kEllipse}},
      {"Knob", {kEllipse}},
      {"dot", {kEllipse}},
      {"disc", {kEllipse}},
      {"ring", {kRing, 0.12f}},
      {"rounded", {kRounded, 0.25f}},
      {"UISprite", {kRounded, 0.12f}},
      {"Background", {kRounded, 0.12f}},
      {"button", {kRounded, 0.3f}},
      {"pill", {kRounded, 0.5f}},
      {"square", {kRect}},
      {"white", {kRect}},
      {"hand", {kRect, 0, "\xE2\x98\x9D"}},   // U+261D, a pointing hand
      {"star", {kRect, 0, "\xE2\x98\x85"}},   // U+2605
      {"check", {kRect, 0, "\xE2\x9C\x94"}},  // U+2714
      {"cross", {kRect, 0, "\xE2\x9C\x96"}},  // U+2716
      {"arrow", {kRect, 0, "\xE2\x9E\x9C"}},  // U+279C
      {"heart", {kRect, 0, "\xE2\x99\xA5"}},  // U+2665
  };
  // Names match exactly, case included: "Knob" is found, "knob" is not.
  for (const auto& e : table)
    if (sprite == e.name) return e.look;
  SpriteLook unknown;
  unknown.known = false;
  return unknown;
}

bool IsPicture(const std::string& name) {
  auto ends = [&](const char* ext) {
    const size_t n = std::char_traits<char>::length(ext);
    // The strict comparison means a bare ".png" is not a picture. Case counts too, so "a.PNG" is
    // looked up as a built-in sprite.
    return name.size() > n && name.compare(name.size() - n, n, ext) == 0;
  };
  return ends(".png") || ends(".jpg") || ends(".jpeg") || ends(".tga") || ends(".bmp");
}

Rect RectOf(const GameObject& obj) {
  if (const auto* rt = obj.GetComponent<RectTransform>()) return rt->rect();
  // Without a RectTransform the object gets a 100 by 100 rectangle centred on its origin.
  return {-50, -50, 100, 100};
}

// The length of column c is the scale along that local axis; callers pass 1, the y axis, to size
// text and glyphs.
float ColumnLength(const Mat4& m, int c) { return glm::length(Vec3(m[c])); }

}  // namespace

CanvasRenderer::~CanvasRenderer() {
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

bool CanvasRenderer::Init(TextCache& text, Textures& textures, std::string* why) {
  text_ = &text;
  textures_ = &textures;
  // The program is built first, so a failure returns before any vertex array is made.
  if (!program_.Build("canvas", shaders::kUiVertex, shaders::kUiFragment, why)) return false;
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  buffer_.Upload(nullptr, 0);
  // glVertexAttribPointer records the buffer bound at that moment, so the bind must precede it.
  // Flush then binds only the vertex array.
  buffer_.Bind();
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, local)));
  glBindVertexArray(0);
  return true;
}

void CanvasRenderer::WarnSprite(const std::string& name) {
  // insert reports true only for a new name, so each name is warned about once rather than every
  // frame.
  if (warned_.insert(name).second)
    std::fprintf(stderr, "stackdash: no sprite named \"%s\"; the image is drawn as a plain rectangle\n", name.c_str());
}

void CanvasRenderer::Quad(const Mat4& m, float x0, float y0, float x1, float y1, Draw d) {
  // The index of the first vertex is taken before the six are appended; Flush draws exactly six
  // from there.
  d.first = GLint(vertices_.size());
  auto at = [&](float x, float y) { return Vec3(m * Vec4(x, y, 0, 1)); };
  const Vertex ll{at(x0, y0), {0, 0}}, ul{at(x0, y1), {0, 1}}, ur{at(x1, y1), {1, 1}}, lr{at(x1, y0), {1, 0}};
  vertices_.insert(vertices_.end(), {ll, ul, ur, ll, ur, lr});
  draws_.push_back(d);
}

void CanvasRenderer::EmitImage(Image& img, const Mat4& m, const Rect& r, Vec2 offset, const Color& color) {
  if (color.a <= 0.001f || r.width == 0 || r.height == 0) return;
  Draw d;
  d.color = color;
  // A negative width or height still draws: the corners keep the sign, while the shader gets the
  // absolute size.
  d.size = {std::fabs(r.width), std::fabs(r.height)};
  const float shortSide = std::min(d.size.x, d.size.y);
  const SpriteLook look = IsPicture(img.sprite) ? SpriteLook{} : LookOf(img.sprite);
  if (!look.known) WarnSprite(img.sprite);
  // A glyph returns here, so corner radius and fill settings have no effect on it.
  if (look.glyph) {
    EmitGlyph(look.glyph, m, r, offset, color, 0);
    return;
  }
  d.shape = look.shape;
  // The fraction becomes local units: "rounded" on a 200 by 40 image gives 0.25 * 40 = 10.
  d.radius = look.radius * shortSide;
  // An explicit corner radius is already in local units and replaces the sprite's own. Ellipses
  // and rings keep their shape.
  if (img.cornerRadius > 0 && (d.shape == kRect || d.shape == kRounded)) {
    d.shape = kRounded;
    d.radius = img.cornerRadius;
  }
  if (IsPicture(img.sprite)) {
    // When no texture is returned, the image is still drawn as an untextured shape in its colour.
    if (GLuint tex = textures_->Get(img.sprite)) {
      d.textured = 2;
      d.texture = tex;
    }
  }
  if (img.type == ImageType::Filled) {
    d.fillAmount = img.fillAmount();
    if (d.fillAmount <= 0) return;
    d.fillOrigin = img.fillOrigin;
    d.fillClockwise = img.fillClockwise ? 1 : 0;
    d.fill = img.fillMethod == FillMethod::Horizontal ? 1 : img.fillMethod == FillMethod::Vertical ? 2 : 3;
    // A full image needs no cut, so fill goes back to 0, whatever the method.
    if (d.fillAmount >= 1) d.fill = 0;
  }
  Quad(m, r.x + offset.x, r.y + offset.y, r.x + r.width + offset.x, r.y + r.height + offset.y, d);
}

// A symbol sprite: one glyph fitted into the rectangle, keeping its shape.
void CanvasRenderer::EmitGlyph(const std::string& glyph, const Mat4& m, const Rect& r, Vec2 offset, const Color& color,
                               float) {
  const float units = std::min(std::fabs(r.width), std::fabs(r.height));
  // Needs lastPixelScale_ set for this graphic, which both draw methods do before Collect.
  const float ppu = ColumnLength(m, 1) * lastPixelScale_;
  const int px = TextCache::SnapPixelSize(units * std::max(ppu, 0.25f));
  const TextCache::Line* line = text_->Get(glyph, px, true);
  if (!line) return;
  // The longer side fits the short side of the rectangle: a 30 by 40 pixel glyph in 20 units has k
  // = 0.5 and is drawn 15 by 20.
  const float k = units / float(std::max(line->width, line->height));
  const float w = line->width * k, h = line->height * k;
  const Vec2 c = r.center() + offset;
  Draw d;
  d.color = color;
  d.size = {w, h};
  d.textured = 1;
  d.texture = line->texture;
  d.uvRect = {0, 1, 1, -1};
  Quad(m, c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2, d);
}

void CanvasRenderer::EmitText(Text& t, const Mat4& m, const Rect& r, Vec2 offset, const Color& color,
                              float pixelsPerUnit) {
  if (color.a <= 0.001f || t.text.empty() || t.fontSize <= 0 || !text_->ready()) return;
  const int px = TextCache::SnapPixelSize(float(t.fontSize) * pixelsPerUnit);
  if (px <= 0) return;
  const float k = float(t.fontSize) / float(px);  // local units per texture pixel
  const std::vector<std::string> lines = t.Lines();
  const float lineHeight = float(text_->LineSkip(px, t.bold)) * k * (t.lineSpacing > 0 ? t.lineSpacing : 1.0f);
  const float block = lineHeight * float(lines.size());
  float top = 0;
  // y grows upwards and top is the upper edge of the first line. With r.y = 0, height 100 and a
  // block of 40, the cases give 100, 70 and 40.
  switch (t.verticalAlignment()) {
    case 0: top = r.y + r.height; break;
    case 1: top = r.y + r.height * 0.5f + block * 0.5f; break;
    default: top = r.y + block; break;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const TextCache::Line* line = text_->Get(lines[i], px, t.bold);
    // A skipped line still takes up its slot, because positions come from the index i.
    if (!line) continue;
    const float w = line->width * k, h = line->height * k;
    float x = r.x;
    if (t.horizontalAlignment() == 1) x = r.x + (r.width - w) * 0.5f;
    if (t.horizontalAlignment() == 2) x = r.x + r.width - w;
    const float slotTop = top - lineHeight * float(i);
    // With slotTop 100, lineHeight 20 and h 16, y is 82 and the texture ends at 98, leaving 2
    // units on either side.
    const float y = slotTop - (lineHeight + h) * 0.5f;  // the texture centred in its line
    Draw d;
    d.color = color;
    d.size = {w, h};
    d.textured = 1;
    d.texture = line->texture;
    d.uvRect = {0, 1, 1, -1};  // SDL rows run top down
    Quad(m, x + offset.x, y + offset.y, x + w + offset.x, y + h + offset.y, d);
  }
}

void CanvasRenderer::Collect(Graphic& g, float pixelsPerUnit) {
  const GameObject& obj = g.gameObject();
  const Mat4& m = obj.transform().localToWorldMatrix();
  const Rect r = RectOf(obj);
  const Color color = g.drawnColor();
  auto* img = dynamic_cast<Image*>(&g);
  auto* txt = dynamic_cast<Text*>(&g);
  if (!img && !txt) return;
  // Outlines first: copies of the graphic behind it, one per diagonal.
  for (Outline* o : obj.GetComponents<Outline>()) {
    if (!o->isActiveAndEnabled()) continue;
    const Color oc = o->drawnColor();
    if (oc.a <= 0.001f) continue;
    const Vec2 e = o->effectDistance;
    const Vec2 offsets[4] = {{e.x, e.y}, {e.x, -e.y}, {-e.x, e.y}, {-e.x, -e.y}};
    for (Vec2 off : offsets) {
      if (img) EmitImage(*img, m, r, off, oc);
      if (txt) EmitText(*txt, m, r, off, oc, pixelsPerUnit);
    }
  }
  if (img) EmitImage(*img, m, r, {0, 0}, color);
  if (txt) EmitText(*txt, m, r, {0, 0}, color, pixelsPerUnit);
}

void CanvasRenderer::Flush(const Mat4& viewProj) {
  if (draws_.empty()) return;
  program_.Use();
  program_.Set("uViewProj", viewProj);
  program_.Set("uTexture", 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  buffer_.Upload(vertices_.data(), vertices_.size() * sizeof(Vertex));
  SetBlend(GlBlend::Alpha);
  // Records are drawn one by one in list order, since later quads blend over earlier ones.
  for (const Draw& d : draws_) {
    program_.Set("uColor", d.color);
    program_.Set("uShape", d.shape);
    program_.Set("uSize", d.size);
    program_.Set("uRadius", d.radius);
    program_.Set("uTextured", d.textured);
    program_.Set("uUvRect", d.uvRect);
    program_.Set("uFill", d.fill);
    program_.Set("uFillAmount", d.fillAmount);
    program_.Set("uFillOrigin", d.fillOrigin);
    program_.Set("uFillClockwise", d.fillClockwise);
    glBindTexture(GL_TEXTURE_2D, d.texture);
    glDrawArrays(GL_TRIANGLES, d.first, 6);
    ++drawCalls_;
  }
  glBindVertexArray(0);
  vertices_.clear();
  draws_.clear();
}

void CanvasRenderer::DrawScreen(float pixelScale) {
  // The count restarts here only; DrawWorld adds to it.
  drawCalls_ = 0;
  lastPixelScale_ = pixelScale;
  for (Graphic* g : Canvas::ScreenDrawList()) {
    const float ppu = pixelScale * ColumnLength(g->transform().localToWorldMatrix(), 1);
    Collect(*g, ppu);
  }
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  Flush(glm::ortho(0.0f, kScreenWidth, 0.0f, kScreenHeight, -1000.0f, 1000.0f));
}

void CanvasRenderer::DrawWorld(const Canvas& canvas, const Mat4& viewProj, float viewportHeight) {
  for (Graphic* g : canvas.Graphics()) {
    // Pixels per local unit where the graphic stands: project its centre and
    // a point one local unit above it.
    const Mat4& m = g->transform().localToWorldMatrix();
    const Vec4 a = viewProj * Vec4(Vec3(m[3]), 1);
    const Vec4 b = viewProj * Vec4(Vec3(m[3]) + Vec3(m[1]), 1);
    float ppu = 0;
    // Normalised coordinates span 2 over the viewport, hence the half: a vertical step of 0.1 at
    // height 1080 is 54 pixels. If either point is not in front of the camera, ppu stays 0 and the
    // graphic is skipped.
    if (a.w > 1e-4f && b.w > 1e-4f) ppu = glm::length(Vec2(b) / b.w - Vec2(a) / a.w) * 0.5f * viewportHeight;
    // The object's scale is divided out because EmitGlyph multiplies it back in.
    lastPixelScale_ = ppu / std::max(ColumnLength(m, 1), 1e-6f);
    if (ppu > 0) Collect(*g, ppu);
  }
  glEnable(GL_DEPTH_TEST);
  // Nearer scenery hides the canvas, but its own quads, which share a plane, must not reject one
  // another by depth. Depth writes stay off after the call.
  glDepthMask(GL_FALSE);
  Flush(viewProj);
}

}  // namespace sd
