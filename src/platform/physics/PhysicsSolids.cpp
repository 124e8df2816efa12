// Contacts of bodies that carry one solid collider. Every body is a compound
// shape in Bullet, and most bodies have a single child; Bullet's compound
// algorithms keep, for each pair, a hash of child pairs and walk child trees
// before they reach the one child pair there is. These algorithms take the
// same steps for that one child pair — the same culling tests, the same
// child algorithm, the same manifold refreshes in the same order — without
// the bookkeeping, so the contacts found are the same to the bit. A body
// with several solid colliders goes to Bullet's own algorithms.
#include "platform/physics/PhysicsInternal.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <LinearMath/btAabbUtil2.h>

namespace sd::physics_detail {

namespace {

const btCompoundShape* LoneChildCompound(const btCollisionShape* s) {
  if (s->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return nullptr;
  const auto* c = static_cast<const btCompoundShape*>(s);
  return c->getNumChildShapes() == 1 && c->getDynamicAabbTree() ? c : nullptr;
}

// Brings the child pair's contact points to the bodies' current poses.
// `manifolds`: the algorithm's own list, kept from call to call so that no
// call allocates.
void RefreshContacts(btCollisionAlgorithm* algo, btManifoldResult* out, btManifoldArray& manifolds) {
  manifolds.resize(0);
  algo->getAllContactManifolds(manifolds);
  for (int m = 0; m < manifolds.size(); ++m)
    if (manifolds[m]->getNumContacts()) {
      out->setPersistentManifold(manifolds[m]);
      out->refreshContactPoints();
      out->setPersistentManifold(nullptr);
    }
}

void Free(btDispatcher* d, btCollisionAlgorithm*& algo) {
  if (!algo) return;
  algo->~btCollisionAlgorithm();
  d->freeCollisionAlgorithm(algo);
  algo = nullptr;
}

// The world bounds of the child pair, as the child test worked them out in
// this call (before any contact threshold is added).
struct ChildBounds {
  btVector3 lo0, hi0, lo1, hi1;
  bool known = false;
};

// A compound of one child against a convex shape (either side first).
class LoneChildConvexAlgorithm : public btCollisionAlgorithm {
 public:
  LoneChildConvexAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                           const btCollisionObjectWrapper* body1, bool swapped)
      : btCollisionAlgorithm(ci), swapped_(swapped) {
    const btCollisionObjectWrapper* own = swapped ? body1 : body0;
    revision_ = static_cast<const btCompoundShape*>(own->getCollisionShape())->getUpdateRevision();
  }
  ~LoneChildConvexAlgorithm() override { Free(m_dispatcher, child_); }

  void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                        const btDispatcherInfo& info, btManifoldResult* out) override {
    const btCollisionObjectWrapper* own = swapped_ ? body1 : body0;
    const btCollisionObjectWrapper* other = swapped_ ? body0 : body1;
    const auto* compound = static_cast<const btCompoundShape*>(own->getCollisionShape());
    if (compound->getUpdateRevision() != revision_) {
      Free(m_dispatcher, child_);
      revision_ = compound->getUpdateRevision();
    }
    if (compound->getNumChildShapes() != 1) return;  // rebuilt before the next step
    if (child_) RefreshContacts(child_, out, manifolds_);

    // The child tree's one leaf against the other shape's bounds in the compound's space.
    const btDbvt* tree = compound->getDynamicAabbTree();
    const btVector3 extra(out->m_closestPointDistanceThreshold, out->m_closestPointDistanceThreshold,
                          out->m_closestPointDistanceThreshold);
    {
      const btTransform otherInCompound = own->getWorldTransform().inverse() * other->getWorldTransform();
      btVector3 lo, hi;
      other->getCollisionShape()->getAabb(otherInCompound, lo, hi);
      lo -= extra;
      hi += extra;
      const btDbvtVolume bounds = btDbvtVolume::FromMM(lo, hi);
      if (tree->m_root && Intersect(tree->m_root->volume, bounds)) ProcessChild(*compound, own, other, info, out);
    }
    // No longer overlapping: the child pair goes. The bounds are those the
    // child test worked out, if it got that far (the same poses, the same sums).
    if (child_) {
      if (!bounds_.known) {
        compound->getChildShape(0)->getAabb(own->getWorldTransform() * compound->getChildTransform(0), bounds_.lo0,
                                            bounds_.hi0);
        other->getCollisionShape()->getAabb(other->getWorldTransform(), bounds_.lo1, bounds_.hi1);
      }
      if (!TestAabbAgainstAabb2(bounds_.lo0, bounds_.hi0, bounds_.lo1, bounds_.hi1)) Free(m_dispatcher, child_);
    }
    bounds_.known = false;
  }

  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }

  void getAllContactManifolds(btManifoldArray& out) override {
    if (child_) child_->getAllContactManifolds(out);
  }

 private:
  void ProcessChild(const btCompoundShape& compound, const btCollisionObjectWrapper* own,
                    const btCollisionObjectWrapper* other, const btDispatcherInfo& info, btManifoldResult* out) {
    const btCollisionShape* childShape = compound.getChildShape(0);
    const btTransform& childTrans = compound.getChildTransform(0);
    const btTransform childWorld = own->getWorldTransform() * childTrans;
    childShape->getAabb(childWorld, bounds_.lo0, bounds_.hi0);
    other->getCollisionShape()->getAabb(other->getWorldTransform(), bounds_.lo1, bounds_.hi1);
    bounds_.known = true;
    const btVector3 extra(out->m_closestPointDistanceThreshold, out->m_closestPointDistanceThreshold,
                          out->m_closestPointDistanceThreshold);
    const btVector3 lo0 = bounds_.lo0 - extra, hi0 = bounds_.hi0 + extra;
    if (!TestAabbAgainstAabb2(lo0, hi0, bounds_.lo1, bounds_.hi1)) return;
    const btCollisionObjectWrapper childWrap(own, childShape, own->getCollisionObject(), childWorld, childTrans, -1, 0);
    btCollisionAlgorithm* algo = nullptr;
    bool once = false;
    if (out->m_closestPointDistanceThreshold > 0) {
      algo = m_dispatcher->findAlgorithm(&childWrap, other, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
      once = true;
    } else {
      if (!child_) child_ = m_dispatcher->findAlgorithm(&childWrap, other, nullptr, BT_CONTACT_POINT_ALGORITHMS);
      algo = child_;
    }
    const bool ownFirst = out->getBody0Internal() == own->getCollisionObject();
    const btCollisionObjectWrapper* held = ownFirst ? out->getBody0Wrap() : out->getBody1Wrap();
    if (ownFirst) {
      out->setBody0Wrap(&childWrap);
      out->setShapeIdentifiersA(-1, 0);
    } else {
      out->setBody1Wrap(&childWrap);
      out->setShapeIdentifiersB(-1, 0);
    }
    algo->processCollision(&childWrap, other, info, out);
    if (ownFirst)
      out->setBody0Wrap(held);
    else
      out->setBody1Wrap(held);
    if (once) Free(m_dispatcher, algo);
  }

  btCollisionAlgorithm* child_ = nullptr;
  btManifoldArray manifolds_;
  ChildBounds bounds_;
  int revision_ = 0;
  bool swapped_;
};

// Two compounds of one child each.
class LoneChildPairAlgorithm : public btCollisionAlgorithm {
 public:
  LoneChildPairAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                         const btCollisionObjectWrapper* body1)
      : btCollisionAlgorithm(ci) {
    revision0_ = static_cast<const btCompoundShape*>(body0->getCollisionShape())->getUpdateRevision();
    revision1_ = static_cast<const btCompoundShape*>(body1->getCollisionShape())->getUpdateRevision();
  }
  ~LoneChildPairAlgorithm() override { Free(m_dispatcher, child_); }

  void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                        const btDispatcherInfo& info, btManifoldResult* out) override {
    const auto* c0 = static_cast<const btCompoundShape*>(body0->getCollisionShape());
    const auto* c1 = static_cast<const btCompoundShape*>(body1->getCollisionShape());
    if (c0->getUpdateRevision() != revision0_ || c1->getUpdateRevision() != revision1_) {
      Free(m_dispatcher, child_);
      revision0_ = c0->getUpdateRevision();
      revision1_ = c1->getUpdateRevision();
    }
    if (c0->getNumChildShapes() != 1 || c1->getNumChildShapes() != 1) return;  // rebuilt before the next step
    if (child_) RefreshContacts(child_, out, manifolds_);

    const btScalar threshold = out->m_closestPointDistanceThreshold;
    const btVector3 extra(threshold, threshold, threshold);
    const btDbvtNode* leaf0 = c0->getDynamicAabbTree()->m_root;
    const btDbvtNode* leaf1 = c1->getDynamicAabbTree()->m_root;
    if (leaf0 && leaf1) {
      // The second leaf's bounds carried into the first compound's space.
      const btTransform xform = body0->getWorldTransform().inverse() * body1->getWorldTransform();
      btVector3 lo, hi;
      btTransformAabb(leaf1->volume.Mins(), leaf1->volume.Maxs(), 0.f, xform, lo, hi);
      lo -= extra;
      hi += extra;
      if (Intersect(leaf0->volume, btDbvtAabbMm::FromMM(lo, hi))) ProcessChildren(*c0, *c1, body0, body1, info, out);
    }
    // The bounds the child test worked out, if it got that far.
    if (child_) {
      if (!bounds_.known) {
        c0->getChildShape(0)->getAabb(body0->getWorldTransform() * c0->getChildTransform(0), bounds_.lo0, bounds_.hi0);
        c1->getChildShape(0)->getAabb(body1->getWorldTransform() * c1->getChildTransform(0), bounds_.lo1, bounds_.hi1);
      }
      const btVector3 lo0 = bounds_.lo0 - extra, hi0 = bounds_.hi0 + extra;
      if (!TestAabbAgainstAabb2(lo0, hi0, bounds_.lo1, bounds_.hi1)) Free(m_dispatcher, child_);
    }
    bounds_.known = false;
  }

  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }

  void getAllContactManifolds(btManifoldArray& out) override {
    if (child_) child_->getAllContactManifolds(out);
  }

 private:
  void ProcessChildren(const btCompoundShape& c0, const btCompoundShape& c1, const btCollisionObjectWrapper* body0,
                       const btCollisionObjectWrapper* body1, const btDispatcherInfo& info, btManifoldResult* out) {
    const btCollisionShape* shape0 = c0.getChildShape(0);
    const btCollisionShape* shape1 = c1.getChildShape(0);
    const btTransform world0 = body0->getWorldTransform() * c0.getChildTransform(0);
    const btTransform world1 = body1->getWorldTransform() * c1.getChildTransform(0);
    shape0->getAabb(world0, bounds_.lo0, bounds_.hi0);
    shape1->getAabb(world1, bounds_.lo1, bounds_.hi1);
    bounds_.known = true;
    const btScalar threshold = out->m_closestPointDistanceThreshold;
    const btVector3 extra(threshold, threshold, threshold);
    const btVector3 lo0 = bounds_.lo0 - extra, hi0 = bounds_.hi0 + extra;
    if (!TestAabbAgainstAabb2(lo0, hi0, bounds_.lo1, bounds_.hi1)) return;
    const btCollisionObjectWrapper wrap0(body0, shape0, body0->getCollisionObject(), world0, -1, 0);
    const btCollisionObjectWrapper wrap1(body1, shape1, body1->getCollisionObject(), world1, -1, 0);
    btCollisionAlgorithm* algo = nullptr;
    bool once = false;
    if (threshold > 0) {
      algo = m_dispatcher->findAlgorithm(&wrap0, &wrap1, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
      once = true;
    } else {
      if (!child_) child_ = m_dispatcher->findAlgorithm(&wrap0, &wrap1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
      algo = child_;
    }
    const btCollisionObjectWrapper* held0 = out->getBody0Wrap();
    const btCollisionObjectWrapper* held1 = out->getBody1Wrap();
    out->setBody0Wrap(&wrap0);
    out->setBody1Wrap(&wrap1);
    out->setShapeIdentifiersA(-1, 0);
    out->setShapeIdentifiersB(-1, 0);
    algo->processCollision(&wrap0, &wrap1, info, out);
    out->setBody0Wrap(held0);
    out->setBody1Wrap(held1);
    if (once) Free(m_dispatcher, algo);
  }

  btCollisionAlgorithm* child_ = nullptr;
  btManifoldArray manifolds_;
  ChildBounds bounds_;
  int revision0_ = 0, revision1_ = 0;
};

// Algorithms come from the dispatcher's pool, whose blocks fit Bullet's
// largest algorithm; these are smaller than its compound ones.
static_assert(sizeof(LoneChildConvexAlgorithm) <= sizeof(btCompoundCollisionAlgorithm));
static_assert(sizeof(LoneChildPairAlgorithm) <= sizeof(btCompoundCollisionAlgorithm));

template <class Algo, class... Extra>
btCollisionAlgorithm* Make(btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                           const btCollisionObjectWrapper* body1, Extra... extra) {
  void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(Algo));
  return new (mem) Algo(ci, body0, body1, extra...);
}

}  // namespace

// Picks the lone-child algorithm where both sides allow it, else Bullet's own.
struct SolidAlgorithms::Pick : btCollisionAlgorithmCreateFunc {
  enum Kind { kPair, kCompoundFirst, kCompoundSecond } kind = kPair;
  btCollisionAlgorithmCreateFunc* bullet = nullptr;
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                 const btCollisionObjectWrapper* body0,
                                                 const btCollisionObjectWrapper* body1) override {
    const bool lone0 = LoneChildCompound(body0->getCollisionShape()) != nullptr;
    const bool lone1 = LoneChildCompound(body1->getCollisionShape()) != nullptr;
    switch (kind) {
      case kPair:
        if (lone0 && lone1) return Make<LoneChildPairAlgorithm>(ci, body0, body1);
        break;
      case kCompoundFirst:
        if (lone0) return Make<LoneChildConvexAlgorithm>(ci, body0, body1, false);
        break;
      case kCompoundSecond:
        if (lone1) return Make<LoneChildConvexAlgorithm>(ci, body0, body1, true);
        break;
    }
    return bullet->CreateCollisionAlgorithm(ci, body0, body1);
  }
};

SolidAlgorithms::SolidAlgorithms(btCollisionDispatcher& d, btCollisionConfiguration& config) {
  // The convex shapes colliders are built from.
  const int convex[] = {BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE};
  auto add = [&](int t0, int t1, Pick::Kind kind) {
    auto p = std::make_unique<Pick>();
    p->kind = kind;
    p->bullet = config.getCollisionAlgorithmCreateFunc(t0, t1);
    d.registerCollisionCreateFunc(t0, t1, p.get());
    picks_.push_back(std::move(p));
  };
  add(COMPOUND_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE, Pick::kPair);
  for (int t : convex) {
    add(COMPOUND_SHAPE_PROXYTYPE, t, Pick::kCompoundFirst);
    add(t, COMPOUND_SHAPE_PROXYTYPE, Pick::kCompoundSecond);
  }
}

SolidAlgorithms::~SolidAlgorithms() = default;

}  // namespace sd::physics_detail
