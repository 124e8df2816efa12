/*
 * Loads an image the first time its name is asked for and answers later calls from a map. Get and
 * the destructor need the GL context current.
 */
#include "platform/sdl/Textures.h"

#include <stb_image.h>

#include <cstdio>

namespace sd {

Textures::~Textures() {
  for (auto& [name, t] : textures_)
    if (t) glDeleteTextures(1, &t);
}

GLuint Textures::Get(const std::string& name) {
  if (name.empty()) return 0;
  auto it = textures_.find(name);
  if (it != textures_.end()) return it->second;
  GLuint tex = 0;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path rel = fs::path(name).lexically_normal();
  // Normalising first moves any climb out of the folder to the front: "a/../b.png" becomes "b.png"
  // and passes, "a/../../b.png" becomes "../b.png" and is refused. Absolute paths are refused
  // because joining one to root_ would replace root_.
  const bool inside = !rel.is_absolute() && !rel.empty() && *rel.begin() != "..";
  const fs::path file = root_ / rel;
  if (!inside) {
    std::fprintf(stderr, "stackdash: image \"%s\" lies outside the content folder; drawn without it\n", name.c_str());
  } else if (!fs::is_regular_file(file, ec)) {
    std::fprintf(stderr, "stackdash: no image \"%s\" in the content folder; drawn without it\n", name.c_str());
  } else {
    int w = 0, h = 0, n = 0;
    stbi_set_flip_vertically_on_load(1);  // GL rows run bottom up
    if (unsigned char* px = stbi_load(file.string().c_str(), &w, &h, &n, 4)) {
      glGenTextures(1, &tex);
      glBindTexture(GL_TEXTURE_2D, tex);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
      glGenerateMipmap(GL_TEXTURE_2D);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      stbi_image_free(px);
    } else {
      std::fprintf(stderr, "stackdash: image \"%s\" does not decode (%s); drawn without it\n", name.c_str(),
                   stbi_failure_reason());
    }
  }
  // A failure is stored as 0, so the file is not tried again and its message appears once.
  textures_.emplace(name, tex);
  return tex;
}

}  // namespace sd
