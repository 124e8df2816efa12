/*
 * Reads the framebuffer back as tightly packed RGB with the top row first, and writes such an
 * array as a PNG, reporting failure through the return value.
 */
#include "platform/sdl/Screenshot.h"

#include <GLES3/gl3.h>
#include <stb_image_write.h>

#include <cstring>

namespace sd {

std::vector<unsigned char> ReadPixelsRgb(int w, int h) {
  if (w <= 0 || h <= 0) return {};
  std::vector<unsigned char> rgba(size_t(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // RGBA with unsigned bytes is the pair OpenGL ES reads back from ordinary colour buffers; the
  // copy below then drops each alpha byte.
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::vector<unsigned char> rgb(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    const unsigned char* src = &rgba[size_t(h - 1 - y) * w * 4];  // GL rows run bottom up
    unsigned char* dst = &rgb[size_t(y) * w * 3];
    for (int x = 0; x < w; ++x) std::memcpy(dst + x * 3, src + x * 4, 3);
  }
  return rgb;
}

bool WritePng(const std::filesystem::path& file, int w, int h, const std::vector<unsigned char>& rgb,
              std::string* why) {
  if (w <= 0 || h <= 0 || rgb.size() < size_t(w) * h * 3) {
    if (why) *why = "nothing to save";
    return false;
  }
  std::error_code ec;
  // The error code is not checked here; a missing folder makes the write below fail instead.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (!stbi_write_png(file.string().c_str(), w, h, 3, rgb.data(), w * 3)) {
    if (why) *why = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace sd
