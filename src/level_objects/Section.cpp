/*
 * Strews kRolls copies of rollPre once, when the object starts. Awake sets the first place; Start
 * puts a roll there and then draws the next, so zIter and xIter hold the place of the roll to
 * come.
 */
#include "level_objects/Section.h"

#include "platform/assets/Instantiate.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"

namespace game {

void Section::Describe(sd::TypeBuilder<Section>& t) { SD_FIELDS(t, rollPre, leftX, leftY, leftZ, xDiff); }

// With the defaults this lies between -4.3 and -3.7.
float Section::RollX() const { return sd::Random::Get().Range(leftX - xDiff, leftX + xDiff); }

void Section::Awake() {
  zIter = leftZ;
  xIter = RollX();
}

void Section::Start() {
  if (!rollPre) {
    sd::LogWarning("Section " + gameObject().path() + " has no roll template (rollPre)");
    return;
  }
  for (int i = 0; i < kRolls; ++i) {
    sd::Instantiate(*rollPre, &gameObject(), {xIter, leftY, zIter}, sd::Quat{1, 0, 0, 0});
    zIter += sd::Random::Get().Range(3.f, 5.f);
    xIter = RollX();
  }
}

}  // namespace game
