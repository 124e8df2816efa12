#pragma once
// What the runner carries for the letter stack: the block carrier (the top
// block and the copies it lays in a climb, adds or throws off) and the egg
// that gates shrink.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace sd {
template <class T>
class TypeBuilder;
}

namespace game {

class CarPlayer;
class RoadCell;

class BoxCarrierCont : public sd::Component {
 public:
  sd::Ref<sd::GameObject> roadCellPre;  // the template of one block
  sd::Ref<RoadCell> activeCell;         // the carried top block

  // Lays amIs blocks 0.16 s apart, counting the top block's letter down.
  sd::Routine GoingUp(int amIs);
  // Drops amIs new blocks onto the stack, 0.27 s apart; each merges into the
  // top block and counts its letter up.
  sd::Routine IncreaseAlpha(int amIs);
  // Throws |amIs| blocks off, 0.07 s apart, counting the letter down.
  void DecreaseAlpha(int amIs);
  sd::Routine DecreaseRout(int amIs);

  static void Describe(sd::TypeBuilder<BoxCarrierCont>& t);

 private:
  // A copy of the block template under the carrier at `localPos`, turned as
  // the top block, showing `n`; null (after a warning) without a template.
  RoadCell* NewBlock(sd::Vec3 localPos, int n);
  bool Ready(const char* what);
};

class EggCont : public sd::Component {
 public:
  sd::Ref<CarPlayer> carPlayer;  // found on creation on the parent
  float ongoingScale = 0;        // the x scale the current shrink aims at
  sd::Vec3 origScale{1};

  void Awake() override;
  // Shrinks the egg by 5 on every axis over 2 s; an egg aimed at 15 or less
  // fails the level 2 s after the gate.
  void Reduce();
  sd::Routine ReduceRout();

  static void Describe(sd::TypeBuilder<EggCont>& t);
};

}  // namespace game
