#pragma once
// Text as textures: SDL2_ttf renders each line once per (text, pixel size,
// style) with the DejaVu fonts; the texture is white with the glyphs'
// coverage in alpha, so colour and fades cost nothing. Lines unused for a
// while are freed, so counters that change every frame do not pile up.

#include <GLES3/gl3.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

typedef struct _TTF_Font TTF_Font;  // NOLINT(bugprone-reserved-identifier): SDL_ttf's own name

namespace sd {

class TextCache {
 public:
  TextCache() = default;
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // Opens the fonts; false with `why` when none can be found. Without fonts
  // every call below draws nothing.
  bool Init(std::string* why);
  bool ready() const { return !regularPath_.empty(); }

  struct Line {
    GLuint texture = 0;
    int width = 0, height = 0;  // pixels
  };
  // The texture of one line (no line breaks); null for an empty line or a
  // text the font cannot render.
  const Line* Get(const std::string& text, int pixelSize, bool bold);
  // Width of a line in pixels, without making a texture.
  int Measure(const std::string& text, int pixelSize, bool bold);
  // The distance between two lines' baselines, in pixels.
  int LineSkip(int pixelSize, bool bold);

  // Frees lines unused for a while; call once per drawn frame.
  void EndFrame();
  size_t size() const { return lines_.size(); }

  // The pixel sizes fonts are opened at: sizes snap to a few steps so that a
  // scaling text does not open a font per frame.
  static int SnapPixelSize(float pixels);

 private:
  TTF_Font* Font(int pixelSize, bool bold);

  struct Entry {
    Line line;
    uint64_t lastUsed = 0;
  };
  std::string regularPath_, boldPath_;
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  std::map<std::tuple<bool, int, std::string>, Entry> lines_;
  uint64_t frame_ = 0;
  bool ttfStarted_ = false;
};

}  // namespace sd
