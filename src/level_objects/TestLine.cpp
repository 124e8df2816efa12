/*
 * Makes a copy of the line template at this object's world position and rotation, then passes obj1
 * and obj2 to the copy's NetLine in Start and again on each Update.
 */
#include "level_objects/TestLine.h"

#include "platform/assets/Instantiate.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Log.h"
#include "tools/NetLine.h"

namespace game {

void TestLine::Describe(sd::TypeBuilder<TestLine>& t) { SD_FIELDS(t, obj1, obj2, line); }

void TestLine::Start() {
  if (!line) {
    sd::LogWarning("TestLine " + gameObject().path() + " has no line template");
    return;
  }
  sd::GameObject* copy =
      sd::Instantiate(*line, &gameObject(), transform().position(), transform().rotation(), sd::Space::World);
  // A null copy and a copy without a NetLine both leave lineSc null, which makes Update do
  // nothing.
  lineSc = copy ? copy->GetComponent<NetLine>() : nullptr;
  if (!lineSc) {
    sd::LogWarning("TestLine " + gameObject().path() + ": its line template has no NetLine");
    return;
  }
  lineSc->go1 = obj1;
  lineSc->go2 = obj2;
}

void TestLine::Update() {
  if (!lineSc) return;
  lineSc->go1 = obj1;
  lineSc->go2 = obj2;
}

}  // namespace game
