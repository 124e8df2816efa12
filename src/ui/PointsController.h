#pragma once
// Score pop-ups: a pool of world-space texts ("+5", "+10", ...) under one
// PointsController. ShowPoint takes the first free pop-up, shows it where
// something was hit and adds the hit's points to the score; the pop-up fades
// in, stays a second, fades out and goes back to the end of the free list.

#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace sd {
template <class T>
class TypeBuilder;
class Text;
}  // namespace sd

namespace game {

class Point;
class UIController;

class PointsController : public sd::Component {
 public:
  sd::Ref<sd::GameObject> UICont;               // carries the UIController
  sd::Ref<UIController> uiController;           // found on creation
  std::vector<sd::Ref<sd::GameObject>> points;  // the pop-ups, each with a Point
  std::vector<sd::Ref<Point>> pointsList;       // the free ones, oldest first

  static void Describe(sd::TypeBuilder<PointsController>& t);
  void Awake() override;

  // Shows a pop-up at `pos` for a hit of kind `wallType` and adds its points.
  // With no free pop-up the hit is dropped with a warning.
  void ShowPoint(sd::Vec3 pos, int wallType);
  // The same at an object's position (for trigger bindings).
  void ShowPointAt(sd::GameObject* where, int wallType);
  void AddPoint(Point* point);

  // The points and the pop-up text of a hit kind.
  static int PointsFor(int wallType);
  static std::string TextFor(int wallType);
};

class Point : public sd::Component {
 public:
  sd::Ref<PointsController> pointsController;  // on the parent
  sd::Ref<sd::Text> text;                      // on this object

  static void Describe(sd::TypeBuilder<Point>& t);
  void Awake() override;

  void ShowPoint(sd::Vec3 pos, int wallType, int pointsIs);

 private:
  sd::Routine ShowRout();
};

}  // namespace game
