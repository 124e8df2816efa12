#pragma once

namespace sd {

// Registers AudioSource and the "clip" asset kind.
void RegisterAudioTypes();

}  // namespace sd
