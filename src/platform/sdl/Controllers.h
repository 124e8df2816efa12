#pragma once
// Haptics on the desktop: every feedback is logged with its kind, and an
// attached game controller rumbles, harder for the heavier kinds.

#include <cstdint>
#include <vector>

#include "platform/services/Haptics.h"

typedef struct _SDL_GameController SDL_GameController;  // NOLINT(bugprone-reserved-identifier): SDL's own name
union SDL_Event;

namespace sd {

struct Rumble {
  uint16_t low = 0, high = 0;  // motor strengths
  uint32_t ms = 0;
};
// The rumble for each feedback kind.
Rumble RumbleFor(HapticType type);

class Controllers {
 public:
  Controllers() = default;
  ~Controllers();
  Controllers(const Controllers&) = delete;
  Controllers& operator=(const Controllers&) = delete;

  // Opens the controllers attached now (needs SDL's game controller subsystem).
  void Init();
  // Controllers added and removed while playing.
  void HandleEvent(const SDL_Event& e);
  void Play(HapticType type);
  size_t count() const { return pads_.size(); }

 private:
  void Add(int deviceIndex);
  std::vector<SDL_GameController*> pads_;
};

}  // namespace sd
