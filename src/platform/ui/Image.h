#pragma once
// Image: a coloured rectangle or a named sprite, plain or filled. A filled
// image shows the fraction `fillAmount()` of itself, cut horizontally,
// vertically or as a sweep round its centre.

#include <string>

#include "platform/ui/Graphic.h"

namespace sd {

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

template <>
struct EnumNames<ImageType> {
  static constexpr std::pair<const char*, int> items[] = {{"Simple", 0}, {"Filled", 1}};
};
template <>
struct EnumNames<FillMethod> {
  static constexpr std::pair<const char*, int> items[] = {{"Horizontal", 0}, {"Vertical", 1}, {"Radial360", 2}};
};

class Image : public Graphic {
 public:
  // "" is a plain rectangle; other names ("circle", "rounded", "hand", ...) are
  // the renderer's sprites.
  std::string sprite;
  ImageType type = ImageType::Simple;  // "imageType" in templates
  FillMethod fillMethod = FillMethod::Horizontal;
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial360: 0 bottom,
  // 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  bool fillClockwise = true;
  // Corner radius in the canvas's units; 0 is square.
  float cornerRadius = 0;

  static void Describe(TypeBuilder<Image>& t);

  // Always within 0..1: values outside are clamped, NaN reads as 0.
  float fillAmount() const;
  void SetFillAmount(float amount);

 private:
  float fillAmount_ = 1;
};

// An image with rounded corners.
class RoundedImage : public Image {
 public:
  RoundedImage() { cornerRadius = 20; }
  static void Describe(TypeBuilder<RoundedImage>& t) {}
};

}  // namespace sd
