#pragma once

namespace sd {

// Registers the path components (TrackPath, PathFollower, PathOffset,
// TrackPlacement) with the type registry, with their field checks.
void RegisterPathTypes();

}  // namespace sd
