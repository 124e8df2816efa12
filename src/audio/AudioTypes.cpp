#include "audio/AudioTypes.h"

#include "audio/AudioManager.h"
#include "platform/reflect/TypeRegistry.h"

namespace game {

void RegisterAudioTypes() { sd::TypeRegistry::Get().Register<AudioManager>("AudioManager"); }

}  // namespace game
