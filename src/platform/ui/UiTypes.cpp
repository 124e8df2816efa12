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

void RegisterUiTypes() {
  auto& r = TypeRegistry::Get();
  r.Register<Canvas>("Canvas");
  r.Register<RectTransform>("RectTransform");
  r.Register<Graphic>("Graphic");
  r.Register<Text, Graphic>("Text");
  r.Register<Image, Graphic>("Image");
  r.Register<RoundedImage, Image>("RoundedImage");
  r.Register<Outline>("Outline");
  r.Register<Button>("Button");
  r.Register<EventTrigger>("EventTrigger");
}

}  // namespace sd
