/*
 * Start sets an endless scale tween going on this object, and LateUpdate copies the height of
 * lastScizzor onto top, leaving its x and z alone. With either reference empty nothing follows.
 */
#include "level_objects/Scizzor.h"

#include "platform/reflect/TypeRegistry.h"
#include "platform/tween/Tween.h"

namespace game {

void Scizzor::Describe(sd::TypeBuilder<Scizzor>& t) { SD_FIELDS(t, lastScizzor, top); }

void Scizzor::Start() {
  sd::Tween::ScaleTo(&gameObject()).Y(0.2f).Time(2).Loop(sd::Loop::PingPong).Ease(sd::Ease::Linear);
}

void Scizzor::LateUpdate() {
  if (!top || !lastScizzor) return;
  const sd::Vec3 p = top->transform().position();
  top->transform().SetPosition({p.x, lastScizzor->transform().position().y, p.z});
}

}  // namespace game
