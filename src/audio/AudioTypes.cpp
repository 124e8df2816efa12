/*
 * Puts the sound manager's component type into the registry at start-up.
 */
#include "audio/AudioTypes.h"

#include "audio/AudioManager.h"
#include "platform/reflect/TypeRegistry.h"

namespace game {

void RegisterAudioTypes(sd::TypeRegistry& r) { SD_REGISTER_TYPE(r, AudioManager); }

}  // namespace game
