#pragma once
// Saves what the window shows (the back buffer just drawn) as a PNG.

#include <filesystem>
#include <string>
#include <vector>

namespace sd {

// Reads the current framebuffer's w x h pixels; rows top first, RGB.
std::vector<unsigned char> ReadPixelsRgb(int w, int h);
// Writes RGB pixels (rows top first); false with `why` when it cannot.
bool WritePng(const std::filesystem::path& file, int w, int h, const std::vector<unsigned char>& rgb, std::string* why);

}  // namespace sd
