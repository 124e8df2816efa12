/*
 * Moves two child objects along local z on sine waves half a turn apart, timed from Start, and
 * then copies their world positions onto the two joints.
 */
#include "level_objects/StretchTest.h"

#include <cmath>
#include <numbers>

#include "platform/Engine.h"
#include "platform/reflect/TypeRegistry.h"

namespace game {

void StretchTest::Describe(sd::TypeBuilder<StretchTest>& t) { SD_FIELDS(t, Joint_A, Joint_B, range, offset, speed); }

void StretchTest::Start() {
  startTime_ = sd::Time::time();
  if (gameObject().childCount() >= 2) {
    pointA = gameObject().GetChild(0);
    pointB = gameObject().GetChild(1);
  }
}

void StretchTest::Update() {
  if (!pointA || !pointB) return;
  const float t = static_cast<float>(sd::Time::time() - startTime_);
  // With range 0.5 and offset 2, pointA swings between 0.5 and 1.5 and pointB between -1.5 and
  // -0.5.
  pointA->transform().SetLocalPosition({0, 0, range * std::sin(t * speed) + offset * 0.5f});
  pointB->transform().SetLocalPosition(
      {0, 0, -offset * 0.5f + range * std::sin(std::numbers::pi_v<float> + t * speed)});
  if (Joint_A) Joint_A->transform().SetPosition(pointA->transform().position());
  if (Joint_B) Joint_B->transform().SetPosition(pointB->transform().position());
}

}  // namespace game
