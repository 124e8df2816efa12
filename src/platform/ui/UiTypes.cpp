/*
 * Registers the UI component types with the type registry. Each derived type names its base, and
 * bases come first: Graphic before Text and Image, and Image before RoundedImage.
 */
#include "platform/ui/UiTypes.h"

#include "platform/reflect/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/Outline.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace sd {

void RegisterUiTypes(TypeRegistry& r) {
  SD_REGISTER(r, Canvas, RectTransform, Graphic);
  SD_REGISTER_DERIVED(r, Text, Graphic);
  SD_REGISTER_DERIVED(r, Image, Graphic);
  SD_REGISTER_DERIVED(r, RoundedImage, Image);
  SD_REGISTER(r, Outline, Button, EventTrigger);
}

}  // namespace sd
