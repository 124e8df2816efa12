// The world's pair cache keeps the broadphase's pairs exactly as Bullet's
// hashed pair cache does (the same pairs in the same slots, through adds of
// new, held and rejected pairs, removals of held and missing ones, a
// proxy's removal, sorting and growth), finds what it holds, and lets go
// of a pair's apart note with the pair.
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/PhysicsInternal.h"

using namespace sd::physics_detail;

namespace {

// Rejects the pairs whose ids add up to a multiple of 7.
struct SomeRejected : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
    return (a->m_uniqueId + b->m_uniqueId) % 7 != 0;
  }
};

// The two proxies a returned pair holds (null: none).
std::pair<const void*, const void*> Held(const btBroadphasePair* p) {
  if (!p) return {nullptr, nullptr};
  return {p->m_pProxy0, p->m_pProxy1};
}

TEST(PairCache, KeepsBulletsPairsInBulletsSlots) {
  constexpr int kProxies = 300;
  std::vector<btBroadphaseProxy> proxies(kProxies);
  for (int i = 0; i < kProxies; ++i) proxies[size_t(i)].m_uniqueId = i + 1;
  SomeRejected filter;
  btHashedOverlappingPairCache bullet;
  PairCache ours;
  bullet.setOverlapFilterCallback(&filter);
  ours.setOverlapFilterCallback(&filter);
  std::mt19937 rng(7);
  // Neighbours in id, so that adds and removals often meet held pairs.
  auto pick = [&]() -> std::pair<btBroadphaseProxy*, btBroadphaseProxy*> {
    const int a = int(rng() % kProxies), b = (a + 1 + int(rng() % 24)) % kProxies;
    return rng() % 2 ? std::pair{&proxies[size_t(a)], &proxies[size_t(b)]}
                     : std::pair{&proxies[size_t(b)], &proxies[size_t(a)]};
  };
  auto same = [&] {
    if (bullet.getNumOverlappingPairs() != ours.getNumOverlappingPairs()) return false;
    for (int i = 0; i < bullet.getNumOverlappingPairs(); ++i)
      if (Held(&bullet.getOverlappingPairArray()[i]) != Held(&ours.getOverlappingPairArray()[i])) return false;
    return true;
  };
  size_t peak = 0;
  for (int op = 0; op < 40000; ++op) {
    const unsigned kind = rng() % 100;
    auto [p0, p1] = pick();
    if (kind < 55) {
      btBroadphasePair* b = bullet.addOverlappingPair(p0, p1);
      btBroadphasePair* o = ours.addOverlappingPair(p0, p1);
      ASSERT_EQ(Held(b), Held(o)) << "add at op " << op;
      if (o && rng() % 4 == 0) ours.NoteApart(*o);
    } else if (kind < 90) {
      bullet.removeOverlappingPair(p0, p1, nullptr);
      ASSERT_EQ(ours.removeOverlappingPair(p0, p1, nullptr), nullptr);  // the note is let go first
    } else if (kind < 93) {
      bullet.removeOverlappingPairsContainingProxy(p0, nullptr);
      ours.removeOverlappingPairsContainingProxy(p0, nullptr);
    } else if (kind < 94) {
      static_cast<btOverlappingPairCache&>(bullet).sortOverlappingPairs(nullptr);  // private in Bullet's class
      ours.sortOverlappingPairs(nullptr);
    } else {
      ASSERT_EQ(Held(bullet.findPair(p0, p1)), Held(ours.findPair(p0, p1))) << "find at op " << op;
    }
    ASSERT_TRUE(same()) << "after op " << op;
    peak = std::max(peak, size_t(ours.getNumOverlappingPairs()));
  }
  EXPECT_GT(peak, 1000u);  // grown well past its first tables
  // Every pair left was found again, and the notes are those of the pairs left.
  size_t noted = 0;
  for (int i = 0; i < ours.getNumOverlappingPairs(); ++i) {
    btBroadphasePair& p = ours.getOverlappingPairArray()[i];
    EXPECT_EQ(ours.findPair(p.m_pProxy1, p.m_pProxy0), &p);
    noted += ours.ApartOf(p) != nullptr;
  }
  EXPECT_EQ(ours.notes(), noted);
  EXPECT_GT(noted, 0u);
}

}  // namespace
