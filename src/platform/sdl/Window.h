#pragma once
// The desktop window: a resizable portrait window with an OpenGL ES 3.0
// context, the game drawn letterboxed to 9:16 inside it. Mouse and touch
// become pointer samples in logical pixels; the system cursor follows what
// the game asks.

#include <cstdint>
#include <string>

#include "platform/sdl/Letterbox.h"

struct SDL_Window;
typedef void* SDL_GLContext;

namespace sd {

class Controllers;
class PointerFeed;

// Whether the game sits in the background after the window event `event`
// (an SDL_WINDOWEVENT_* code): losing focus, hiding or minimising sends it
// there, as a phone sends an app; gaining focus, showing or restoring brings
// it back; other events leave `now` as it is.
bool BackgroundAfter(bool now, uint8_t event);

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

  // True while the window is in the background (see BackgroundAfter): the
  // game holds its clock and its sound until it comes back.
  bool inBackground() const { return background_; }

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
  // Samples per pixel of the window's framebuffer: 4 with smooth edges, 0
  // or 1 where the driver offers none.
  int samples() const { return samples_; }

 private:
  Letterbox InputBox() const;

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool startedVideo_ = false;
  bool cursorVisible_ = true;
  long long finger_ = -1;  // the finger that steers; others are ignored
  bool fingerDown_ = false;
  bool background_ = false;
  std::string glVersion_, glRenderer_;
  int samples_ = 0;
};

}  // namespace sd
