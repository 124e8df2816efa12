#pragma once
// Text: a UI label. "\n" in `text` breaks lines.

#include <string>
#include <vector>

#include "platform/ui/Graphic.h"

namespace sd {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

template <>
struct EnumNames<TextAnchor> {
  static constexpr std::pair<const char*, int> items[] = {{"UpperLeft", 0},  {"UpperCenter", 1},  {"UpperRight", 2},
                                                          {"MiddleLeft", 3}, {"MiddleCenter", 4}, {"MiddleRight", 5},
                                                          {"LowerLeft", 6},  {"LowerCenter", 7},  {"LowerRight", 8}};
};

// Unlike images, a text is no pointer target unless its template says so:
// HUD lines and messages lie over the play area and must not swallow the
// drags meant for the pad beneath them.
class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }

  std::string text;
  int fontSize = 40;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool bold = false;
  float lineSpacing = 1;

  static void Describe(TypeBuilder<Text>& t);

  // The text's lines, split at line breaks.
  std::vector<std::string> Lines() const;
  // Horizontal placement: 0 left, 1 centre, 2 right; vertical: 0 upper, 1 middle, 2 lower.
  int horizontalAlignment() const { return static_cast<int>(alignment) % 3; }
  int verticalAlignment() const { return static_cast<int>(alignment) / 3; }
};

}  // namespace sd
