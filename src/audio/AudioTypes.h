#pragma once

namespace game {

// Registers the sound manager.
void RegisterAudioTypes();

}  // namespace game
