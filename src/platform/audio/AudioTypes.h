#pragma once

namespace sd {

class TypeRegistry;

// Registers AudioSource and the "clip" asset kind.
void RegisterAudioTypes(TypeRegistry& r);

}  // namespace sd
