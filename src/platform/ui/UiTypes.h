#pragma once

namespace sd {

class TypeRegistry;

// Registers the canvas's component types (Canvas, RectTransform, Graphic, Text,
// Image, RoundedImage, Outline, Button, EventTrigger).
void RegisterUiTypes(TypeRegistry& r);

}  // namespace sd
