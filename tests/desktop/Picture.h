#pragma once
// A screenshot read back for checks: its pixels by logical screen point.

#include <stb_image.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <vector>

#include "platform/math/Math.h"

namespace sd::test {

struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  bool Load(const std::filesystem::path& file) {
    int n = 0;
    unsigned char* p = stbi_load(file.string().c_str(), &w, &h, &n, 3);
    if (!p) return false;
    rgb.assign(p, p + size_t(w) * h * 3);
    stbi_image_free(p);
    return true;
  }
  // The pixel at a logical screen point (1080 x 1920, origin bottom left).
  Color At(Vec2 logical) const {
    const int x = std::clamp(int(logical.x / 1080.0f * float(w)), 0, w - 1);
    const int y = std::clamp(int((1920.0f - logical.y) / 1920.0f * float(h)), 0, h - 1);
    const unsigned char* p = &rgb[(size_t(y) * w + x) * 3];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
  }
  size_t DistinctColours() const {
    std::set<uint32_t> seen;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) seen.insert(uint32_t(rgb[i]) << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    return seen.size();
  }
};

}  // namespace sd::test
