#pragma once

namespace sd {

// Registers every component type of the engine layer with the type registry.
// Safe to call more than once.
void RegisterPlatformTypes();

}  // namespace sd
