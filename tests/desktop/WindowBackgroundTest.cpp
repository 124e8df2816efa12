// Losing the window sends the game to the background (clock and sound held),
// as a phone sends an app; getting it back resumes.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "platform/sdl/PointerFeed.h"
#include "platform/sdl/Window.h"

namespace sd {
namespace {

// Each row holds a state, an event and the state BackgroundAfter must return. The last three rows
// are events that decide nothing: MOVED and RESIZED leave true as true, EXPOSED leaves false as
// false.
TEST(WindowBackground, WindowEventsSendTheGameAwayAndBringItBack) {
  struct Case {
    bool now;
    uint8_t event;
    bool after;
  };
  for (Case c : {Case{false, SDL_WINDOWEVENT_FOCUS_LOST, true}, Case{false, SDL_WINDOWEVENT_HIDDEN, true},
                 Case{false, SDL_WINDOWEVENT_MINIMIZED, true}, Case{true, SDL_WINDOWEVENT_FOCUS_GAINED, false},
                 Case{true, SDL_WINDOWEVENT_SHOWN, false}, Case{true, SDL_WINDOWEVENT_RESTORED, false},
                 Case{true, SDL_WINDOWEVENT_MOVED, true}, Case{false, SDL_WINDOWEVENT_EXPOSED, false},
                 Case{true, SDL_WINDOWEVENT_RESIZED, true}})
    EXPECT_EQ(BackgroundAfter(c.now, c.event), c.after) << int(c.event) << " from " << c.now;
}

TEST(WindowBackground, APolledFocusLossHoldsTheGameAndReleasesTheFinger) {
  // SDL picks its video driver when video starts, so the variable has to be set before Open. Both
  // ways out of the test unset it again for later tests in the process.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Window window;
  std::string why;
  if (!window.Open({}, &why)) {
    unsetenv("SDL_VIDEODRIVER");
    GTEST_SKIP() << "no window here: " << why;
  }
  auto push = [](uint8_t event) {
    // SDL_PushEvent copies the event into its queue, so this local may go out of scope before Poll
    // reads it.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
  };
  PointerFeed feed;
  feed.Down({100, 100});
  push(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_TRUE(window.Poll(feed, nullptr));
  EXPECT_TRUE(window.inBackground());
  const auto samples = feed.Take();
  // back() on an empty list is undefined, so the test must stop here.
  ASSERT_FALSE(samples.empty());
  EXPECT_EQ(samples.back().action, PointerAction::Up) << "the held press is let go";
  EXPECT_FALSE(feed.held());

  push(SDL_WINDOWEVENT_FOCUS_GAINED);
  window.Poll(feed, nullptr);
  EXPECT_FALSE(window.inBackground());
  window.Close();
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace sd
