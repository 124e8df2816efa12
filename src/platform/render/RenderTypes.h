#pragma once

namespace sd {

// Registers the render components and the "material" and "mesh" asset kinds.
void RegisterRenderTypes();

}  // namespace sd
