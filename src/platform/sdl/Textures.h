#pragma once
// Images under content/ as GL textures (PNG, JPEG and the other formats
// stb_image reads), loaded on first use and kept. A name that leaves the
// content folder or a file that does not decode is reported once and drawn
// as untextured.

#include <GLES3/gl3.h>

#include <filesystem>
#include <string>
#include <unordered_map>

namespace sd {

class Textures {
 public:
  Textures() = default;
  ~Textures();
  Textures(const Textures&) = delete;
  Textures& operator=(const Textures&) = delete;

  // Where texture files are read from.
  void SetContentRoot(std::filesystem::path root) { root_ = std::move(root); }
  // The texture of a content-relative image, or 0.
  GLuint Get(const std::string& name);

 private:
  std::filesystem::path root_;
  std::unordered_map<std::string, GLuint> textures_;
};

}  // namespace sd
