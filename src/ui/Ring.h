#pragma once
// Ring: a ring in the level that bursts when the runner goes through it: its
// trigger goes off at once, the ring's model hides, the burst plays and a
// second later the ring is gone.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace sd {
template <class T>
class TypeBuilder;
class ParticleSystem;
}  // namespace sd

namespace game {

class Ring : public sd::Component {
 public:
  sd::Ref<sd::GameObject> torusRing;    // the ring's model
  sd::Ref<sd::GameObject> ringTrigger;  // its trigger volume
  sd::Ref<sd::ParticleSystem> particleSystem;

  static void Describe(sd::TypeBuilder<Ring>& t);

  // Ignored while a burst is running (a second volume of the runner entering
  // in the same second bursts nothing more).
  void BurstRing(sd::GameObject* person);
  void ringLetGo() {}
  bool bursting() const { return bursting_; }

 private:
  sd::Routine BurstRout();
  bool bursting_ = false;
};

}  // namespace game
