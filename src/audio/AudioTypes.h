#pragma once

namespace sd {
class TypeRegistry;
}

namespace game {

// Registers the sound manager.
void RegisterAudioTypes(sd::TypeRegistry& r);

}  // namespace game
