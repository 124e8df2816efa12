/*
 * Finds the fonts, opens them by size and style, and keeps rendered lines as GL textures in a map.
 * Get stamps an entry with the current frame number, and EndFrame advances that number and frees
 * what has been idle too long. Sizes are used exactly as passed, so callers have to run them
 * through SnapPixelSize first to share entries. Get, EndFrame and the destructor make GL calls and
 * need the context current.
 */
#include "platform/sdl/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace sd {
namespace {

constexpr uint64_t kKeepFrames = 90;  // three seconds at 30 frames per second
constexpr size_t kMaxLines = 1500;

std::string FindFont(const char* file) {
  const char* dirs[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF",
                        "/usr/local/share/fonts", "/usr/share/fonts/truetype"};
  std::error_code ec;
  for (const char* d : dirs) {
    std::filesystem::path p = std::filesystem::path(d) / file;
    if (std::filesystem::is_regular_file(p, ec)) return p.string();
  }
  return {};
}

}  // namespace

TextCache::~TextCache() {
  for (auto& [key, e] : lines_) glDeleteTextures(1, &e.line.texture);
  for (auto& [key, f] : fonts_) TTF_CloseFont(f);
  if (ttfStarted_) TTF_Quit();
}

bool TextCache::Init(std::string* why) {
  if (TTF_Init() != 0) {
    if (why) *why = std::string("SDL_ttf: ") + TTF_GetError();
    return false;
  }
  ttfStarted_ = true;
  regularPath_ = FindFont("DejaVuSans.ttf");
  boldPath_ = FindFont("DejaVuSans-Bold.ttf");
  // One style stands in for the other when only one file is found, so after this either both paths
  // are set or both are empty, and ready() needs to test just one.
  if (regularPath_.empty()) regularPath_ = boldPath_;
  if (boldPath_.empty()) boldPath_ = regularPath_;
  if (regularPath_.empty()) {
    if (why) *why = "no DejaVu fonts found (install fonts-dejavu-core); texts are not drawn";
    return false;
  }
  return true;
}

int TextCache::SnapPixelSize(float pixels) {
  // Written as a negated comparison so that NaN also ends up as 0, the size for which Font returns
  // null.
  if (!(pixels > 0)) return 0;
  const float p = std::clamp(pixels, 6.0f, 256.0f);
  // Whole pixels up to 24, then steps of about 6 %: small enough not to show.
  if (p <= 24) return int(std::lround(p));
  const float step = std::pow(2.0f, 1.0f / 12.0f);
  // Rounds to the nearest of twelve steps per doubling, counted from 24. Sizes 40 and 41 come out
  // at 8.8 and 9.3 steps, so both round to 9 and open the same 40-pixel font.
  const float k = std::round(std::log(p / 24.0f) / std::log(step));
  return int(std::lround(24.0f * std::pow(step, k)));
}

TTF_Font* TextCache::Font(int px, bool bold) {
  if (!ready() || px <= 0) return nullptr;
  auto key = std::make_pair(px, bold);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont((bold ? boldPath_ : regularPath_).c_str(), px);
  if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  fonts_.emplace(key, f);  // a failure is remembered too: it will fail again
  return f;
}

int TextCache::LineSkip(int px, bool bold) {
  TTF_Font* f = Font(px, bold);
  return f ? TTF_FontLineSkip(f) : px;
}

int TextCache::Measure(const std::string& text, int px, bool bold) {
  TTF_Font* f = Font(px, bold);
  int w = 0, h = 0;
  if (!f || text.empty() || TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) return 0;
  return w;
}

const TextCache::Line* TextCache::Get(const std::string& text, int px, bool bold) {
  if (text.empty()) return nullptr;
  auto key = std::make_tuple(bold, px, text);
  auto it = lines_.find(key);
  if (it != lines_.end()) {
    it->second.lastUsed = frame_;
    return it->second.line.texture ? &it->second.line : nullptr;
  }
  Entry e;
  e.lastUsed = frame_;
  if (TTF_Font* f = Font(px, bold)) {
    if (SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255})) {
      if (SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0)) {
        glGenTextures(1, &e.line.texture);
        glBindTexture(GL_TEXTURE_2D, e.line.texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // A surface row can be wider than its pixels, so GL is told the real row length. It goes
        // back to 0 after the upload because the setting is global and Textures::Get uploads
        // without setting it.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        e.line.width = rgba->w;
        e.line.height = rgba->h;
        SDL_FreeSurface(rgba);
      }
      SDL_FreeSurface(s);
    }
  }
  // Failed lines are stored as well, with texture 0, so they are not rendered again on every call.
  // Map nodes do not move, so the returned pointer stays good until EndFrame erases the entry.
  auto [pos, added] = lines_.emplace(std::move(key), e);
  return pos->second.line.texture ? &pos->second.line : nullptr;
}

void TextCache::EndFrame() {
  ++frame_;
  const bool crowded = lines_.size() > kMaxLines;
  for (auto it = lines_.begin(); it != lines_.end();) {
    // The counter has already moved on, so a line used in the frame just drawn has idle 1. When
    // the cache is crowded, everything not used in that frame goes at once instead of after 90
    // frames.
    const uint64_t idle = frame_ - it->second.lastUsed;
    if (idle > kKeepFrames || (crowded && idle > 1)) {
      if (it->second.line.texture) glDeleteTextures(1, &it->second.line.texture);
      it = lines_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace sd
