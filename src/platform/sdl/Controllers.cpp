/*
 * Keeps the open game controllers in one list and plays haptic feedback on them as rumble. Init
 * fills the list if SDL's game controller subsystem is running, HandleEvent keeps it current as
 * pads come and go, and Play sends the same strengths and duration to each pad in it.
 */
#include "platform/sdl/Controllers.h"

#include <SDL.h>

#include <algorithm>

namespace sd {

Rumble RumbleFor(HapticType type) {
  switch (type) {
    case HapticType::Selection: return {0x1800, 0x3000, 30};
    case HapticType::Light: return {0x2800, 0x4000, 45};
    case HapticType::Medium: return {0x5000, 0x7000, 70};
    case HapticType::Heavy: return {0xC000, 0xE000, 110};
    case HapticType::Success: return {0x4000, 0x9000, 160};
    case HapticType::Warning: return {0x7000, 0x7000, 140};
    case HapticType::Failure: return {0xFFFF, 0xC000, 260};
  }
  return {};
}

Controllers::~Controllers() {
  for (SDL_GameController* c : pads_) SDL_GameControllerClose(c);
}

void Controllers::Init() {
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) Add(i);
}

void Controllers::Add(int index) {
  if (!SDL_IsGameController(index)) return;
  SDL_GameController* c = SDL_GameControllerOpen(index);
  if (c && std::find(pads_.begin(), pads_.end(), c) == pads_.end()) pads_.push_back(c);
}

void Controllers::HandleEvent(const SDL_Event& e) {
  if (e.type == SDL_CONTROLLERDEVICEADDED) {
    // For an added pad SDL puts a device index in `which`; for a removed one it is an instance id,
    // hence the lookup below.
    Add(e.cdevice.which);
  } else if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
    SDL_GameController* gone = SDL_GameControllerFromInstanceID(e.cdevice.which);
    // The lookup gives null for a pad that is not open; Add stores no nulls, so nothing is found
    // and nothing closed.
    auto it = std::find(pads_.begin(), pads_.end(), gone);
    if (it != pads_.end()) {
      SDL_GameControllerClose(*it);
      pads_.erase(it);
    }
  }
}

void Controllers::Play(HapticType type) {
  const Rumble r = RumbleFor(type);
  for (SDL_GameController* c : pads_) SDL_GameControllerRumble(c, r.low, r.high, r.ms);
}

}  // namespace sd
