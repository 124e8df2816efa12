#pragma once

namespace sd {

class TypeRegistry;

// Registers the canvas's component types (Canvas, RectTransform, Graphic, Text,
// Image, RoundedImage, Outline, Button, EventTrigger). Safe to call more than once.
void RegisterUiTypes(TypeRegistry& r);

}  // namespace sd
