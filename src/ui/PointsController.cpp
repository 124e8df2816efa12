/*
 * Runs a pool of score pop-ups. The controller hands out the front entry of pointsList and reports
 * the points to the UIController; the Point shows itself for about 1.3 s and then returns through
 * AddPoint. An entry is in the list only while it is free.
 */
#include "ui/PointsController.h"

#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Log.h"
#include "platform/ui/Text.h"
#include "ui/UIController.h"

namespace game {

void PointsController::Describe(sd::TypeBuilder<PointsController>& t) {
  SD_FIELDS(t, UICont, points);
  SD_OPS(t, ShowPoint, ShowPointAt);
}

void PointsController::Awake() {
  pointsList.clear();
  for (const auto& obj : points) {
    Point* p = obj ? obj->GetComponent<Point>() : nullptr;
    if (p)
      pointsList.push_back(p);
    else
      sd::LogWarning("PointsController: a pop-up of " + gameObject().name() + " has no Point");
  }
  if (UICont) uiController = UICont->GetComponent<UIController>();
}

// Kind 3 gives 20 and the text "+20". An unlisted kind such as 1 gives 0 and an empty text, yet
// still uses up a pop-up.
int PointsController::PointsFor(int wallType) {
  switch (wallType) {
    case 0: return 5;
    case 2: return 10;
    case 3: return 20;
    case 10: return 30;
    case 11: return 50;
    default: return 0;
  }
}

std::string PointsController::TextFor(int wallType) {
  const int p = PointsFor(wallType);
  return p > 0 ? "+" + std::to_string(p) : std::string();
}

void PointsController::ShowPoint(sd::Vec3 pos, int wallType) {
  // Drop pop-ups whose object has gone (a pool object removed by hand).
  while (!pointsList.empty() && !pointsList.front()) pointsList.erase(pointsList.begin());
  // Returning here also skips UpdatePoints, so the score does not rise for this hit.
  if (pointsList.empty()) {
    sd::LogWarning("PointsController: no free pop-up; the hit is not shown");
    return;
  }
  pointsList.front()->ShowPoint(pos, wallType, 0);
  if (UIController* ui = uiController.get()) ui->UpdatePoints(PointsFor(wallType));
  // Taken off the list so that the next hit cannot restart a pop-up still on show.
  pointsList.erase(pointsList.begin());
}

void PointsController::ShowPointAt(sd::GameObject* where, int wallType) {
  if (!where) {
    sd::LogWarning("PointsController: ShowPointAt without an object");
    return;
  }
  ShowPoint(where->transform().position(), wallType);
}

// There is no check for duplicates: a pop-up added twice could be handed out while in use.
void PointsController::AddPoint(Point* point) {
  if (point) pointsList.push_back(point);
}

// ------------------------------------------------------------------ one pop-up

void Point::Describe(sd::TypeBuilder<Point>&) {}

void Point::Awake() {
  // Looks one level up only; a pop-up nested deeper finds no controller.
  const sd::GameObject* parent = gameObject().parent();
  pointsController = parent ? parent->GetComponent<PointsController>() : nullptr;
  text = GetComponent<sd::Text>();
  if (sd::Text* t = text.get()) t->SetAlpha(0);
}

void Point::ShowPoint(sd::Vec3 pos, int wallType, int) {
  transform().SetPosition(pos + sd::Vec3(1, 0, 0));
  if (sd::Text* t = text.get()) t->text = PointsController::TextFor(wallType);
  StartRoutine(ShowRout());
}

sd::Routine Point::ShowRout() {
  co_await sd::NextFrame();
  if (sd::Text* t = text.get()) t->CrossFadeAlpha(0.6f, 0.2f);
  co_await sd::Wait(1);
  if (sd::Text* t = text.get()) t->CrossFadeAlpha(0, 0.2f);
  // Longer than the 0.2 s fade, so the text is gone before the pop-up can be reused.
  co_await sd::Wait(0.3f);
  // A pop-up without its controller is not reused.
  if (PointsController* pc = pointsController.get()) pc->AddPoint(this);
}

}  // namespace game
