#pragma once
// Bullet's simulation islands, built and handed out as Bullet's island
// manager does -- the same islands in the same order, the same sleep and
// wake decisions, each island's bodies and contact manifolds in the same
// order -- less the two sorts when their input is as it was: the bodies
// sorted by island, and the manifolds sorted by island. A sort's result follows from its input alone (Bullet's
// sort is not stable, but it is the same sort of the same input), and a
// world whose piles rest or roll on has the same islands step after step.
// Not for game code: it brings in Bullet.

#include <vector>

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

namespace sd::physics_detail {

class IslandPass : public btSimulationIslandManager {
 public:
  // As buildAndProcessIslands.
  void BuildAndProcess(btDispatcher* dispatcher, btCollisionWorld* world, IslandCallback* callback);

  // Sorts redone (for tests and benches: the rest were taken from the last).
  long long bodySorts() const { return bodySorts_; }
  long long manifoldSorts() const { return manifoldSorts_; }

 private:
  void Build(btDispatcher* dispatcher, btCollisionWorld* world);
  void Process(btCollisionWorld* world, IslandCallback* callback);
  void SortBodies();
  void SortManifolds();

  btAlignedObjectArray<btPersistentManifold*> manifolds_;
  btAlignedObjectArray<btCollisionObject*> bodies_;
  // What the last sorts were given, and what they gave.
  std::vector<btElement> elementsIn_, elementsOut_;
  btAlignedObjectArray<btElement> sorting_;
  struct ManifoldKey {
    btPersistentManifold* manifold;
    int island;
    bool operator==(const ManifoldKey&) const = default;
  };
  std::vector<ManifoldKey> manifoldsIn_, scratch_;
  std::vector<btPersistentManifold*> manifoldsOut_;
  long long bodySorts_ = 0, manifoldSorts_ = 0;
};

}  // namespace sd::physics_detail
