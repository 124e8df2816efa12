#pragma once

namespace sd {

class TypeRegistry;

// Registers the render components and the "material" and "mesh" asset kinds.
void RegisterRenderTypes(TypeRegistry& r);

}  // namespace sd
