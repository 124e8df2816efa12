#pragma once
// The desktop window: a resizable portrait window with an OpenGL ES 3.0
// context, the game drawn letterboxed to 9:16 inside it. Mouse and touch
// become pointer samples in logical pixels; the system cursor follows what
// the game asks.

#include <string>

#include "platform/sdl/Letterbox.h"

struct SDL_Window;
typedef void* SDL_GLContext;

namespace sd {

class Controllers;
class PointerFeed;

class Window {
 public:
  struct Options {
    int width = 540;
    int height = 960;
    std::string title = "stackdash";
  };

  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Starts SDL's video (and game controllers), opens the window and its
  // GLES 3.0 context. False with a message that says what is missing.
  bool Open(const Options& options, std::string* why);
  void Close();

  // Handles every waiting event: the pointer goes to `feed`, controllers to
  // `pads`. False once the player has asked to close the window.
  bool Poll(PointerFeed& feed, Controllers* pads);

  // Shows or hides the mouse cursor over the window.
  void SetCursorVisible(bool visible);

  // The window's size in device pixels.
  int drawableWidth() const;
  int drawableHeight() const;
  // Where the game is drawn, in drawable pixels (GL: origin bottom left).
  PixelRect viewport() const;
  // Drawable pixels per logical pixel.
  float pixelScale() const;

  // Paints the whole drawable in the bars' colour (call before drawing).
  void ClearBars();
  void Swap();

  // The GL context's version and renderer, as the driver names them.
  const std::string& glVersion() const { return glVersion_; }
  const std::string& glRenderer() const { return glRenderer_; }

 private:
  Letterbox InputBox() const;

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool startedVideo_ = false;
  bool cursorVisible_ = true;
  long long finger_ = -1;  // the finger that steers; others are ignored
  bool fingerDown_ = false;
  std::string glVersion_, glRenderer_;
};

}  // namespace sd
