#pragma once

namespace sd {

class TypeRegistry;

// Registers the path components (TrackPath, PathFollower, PathOffset,
// TrackPlacement) with the type registry, with their field checks.
void RegisterPathTypes(TypeRegistry& r);

}  // namespace sd
