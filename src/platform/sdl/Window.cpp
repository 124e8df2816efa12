/*
 * Opens the SDL window with its GL context and turns SDL's events into pointer samples. Two
 * measures of size run through it: input arrives in window units and goes through InputBox, while
 * drawing uses drawable pixels through viewport(), and on a high-DPI display the two differ.
 * Within a frame, ClearBars comes before the drawing and Swap after it. The methods that ask for a
 * size, draw or swap need a window that Open has made.
 */
#include "platform/sdl/Window.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include "platform/sdl/Controllers.h"
#include "platform/sdl/PointerFeed.h"

namespace sd {

bool BackgroundAfter(bool now, uint8_t event) {
  switch (event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_MINIMIZED: return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED: return false;
    default: return now;
  }
}

Window::~Window() { Close(); }

bool Window::Open(const Options& o, std::string* why) {
  // Touches are read as touches; the mouse copies SDL would make of them
  // would press twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (why) *why = std::string("cannot start the window system: ") + SDL_GetError();
    return false;
  }
  startedVideo_ = true;
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // optional: rumble only

  // SDL reads these attributes when it creates the window and the context, so they must be set
  // before either exists.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  // Smooth edges where the driver offers them; plain pixels otherwise.
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
  window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
  if (window_) context_ = SDL_GL_CreateContext(window_);
  // Multisampling belongs to the pixel format a window is created with, so a failure here needs a
  // new window and not just another context. The second attempt asks for no samples, and its
  // context is created further down, after the window has been checked.
  if (!context_) {
    if (window_) SDL_DestroyWindow(window_);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    window_ =
        SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
  }
  if (!window_) {
    // The message is built before Close, whose own SDL calls could replace the error text.
    if (why) *why = std::string("cannot open an OpenGL ES window: ") + SDL_GetError();
    Close();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 90, 160);
  if (!context_) context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    if (why)
      *why = std::string("no OpenGL ES 3.0 context (") + SDL_GetError() +
             "); the game needs a GPU driver with OpenGL ES 3.0, such as Mesa (libgl1-mesa-dri, libgles2)";
    Close();
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  // Sync to the display where it can; the frame pacer keeps the rate.
  if (SDL_GL_SetSwapInterval(1) != 0) SDL_GL_SetSwapInterval(0);
  auto str = [](GLenum e) {
    const GLubyte* s = glGetString(e);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  glVersion_ = str(GL_VERSION);
  glRenderer_ = str(GL_RENDERER);
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  samples_ = samples;
  return true;
}

void Window::Close() {
  // The context goes before its window, and both before the video subsystem they depend on.
  // Clearing each handle makes a second Close harmless, which matters because the destructor calls
  // it again.
  if (context_) SDL_GL_DeleteContext(context_);
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (startedVideo_) {
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    startedVideo_ = false;
  }
}

Letterbox Window::InputBox() const {
  int w = 0, h = 0;
  // Mouse positions are in window units, so the box is fitted to the window size and not to the
  // drawable: a 540 x 960 window may have 1080 x 1920 device pixels. It is computed for each
  // event, so a resize takes effect at once.
  SDL_GetWindowSize(window_, &w, &h);
  return Letterbox::Fit(float(w), float(h));
}

bool Window::Poll(PointerFeed& feed, Controllers* pads) {
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: open = false; break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
          feed.Down(InputBox().ToLogical({float(e.button.x), float(e.button.y)}));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
          feed.Up(InputBox().ToLogical({float(e.button.x), float(e.button.y)}));
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
          feed.Move(InputBox().ToLogical({float(e.motion.x), float(e.motion.y)}));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        // Finger positions come as fractions of the window, hence the conversion that also takes
        // its size.
        const Vec2 p = InputBox().FractionToLogical({e.tfinger.x, e.tfinger.y}, float(w), float(h));
        // The first finger down steers until it lifts. Another finger's events match neither
        // branch, so they cannot move or release the pointer.
        if (e.type == SDL_FINGERDOWN && !fingerDown_) {
          fingerDown_ = true;
          finger_ = e.tfinger.fingerId;
          feed.Down(p);
        } else if (fingerDown_ && e.tfinger.fingerId == finger_) {
          if (e.type == SDL_FINGERMOTION) {
            feed.Move(p);
          } else if (e.type == SDL_FINGERUP) {
            fingerDown_ = false;
            feed.Up(p);
          }
        }
        break;
      }
      case SDL_WINDOWEVENT:
        background_ = BackgroundAfter(background_, e.window.event);
        // The release may never arrive once the window has lost focus, so the press is cancelled
        // here. Clearing fingerDown_ lets the next touch steer; without it a lost release would
        // shut out every new finger with a different id.
        if (background_) {
          fingerDown_ = false;
          feed.Cancel();
        }
        break;
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED:
        if (pads) pads->HandleEvent(e);
        break;
      default: break;
    }
  }
  return open;
}

void Window::SetCursorVisible(bool visible) {
  if (visible == cursorVisible_) return;
  cursorVisible_ = visible;
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

int Window::drawableWidth() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}

int Window::drawableHeight() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

PixelRect Window::viewport() const { return LetterboxViewport(drawableWidth(), drawableHeight()); }

float Window::pixelScale() const {
  const PixelRect v = viewport();
  // The logical screen is 1920 units high, so a viewport 960 pixels high gives 0.5. With no height
  // the scale is 1, so callers never get 0.
  return v.height > 0 ? float(v.height) / 1920.0f : 1.0f;
}

void Window::ClearBars() {
  glViewport(0, 0, drawableWidth(), drawableHeight());
  // glClear obeys the scissor box and the depth mask, so a leftover scissor would leave part of
  // the window unpainted and a closed mask would keep the old depth. The viewport is left covering
  // the whole drawable, so the game's own must be set afterwards.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.06f, 0.07f, 0.09f, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Window::Swap() { SDL_GL_SwapWindow(window_); }

}  // namespace sd
