#pragma once

namespace sd {

class TypeRegistry;

// Registers every component type of the engine layer with `r` (once per process).
void RegisterPlatformTypes(TypeRegistry& r);

}  // namespace sd
