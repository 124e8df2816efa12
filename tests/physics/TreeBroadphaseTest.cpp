// The world's broadphase does Bullet's per-step work itself (the pair
// search, new bounds, the clean-up), and must leave everything exactly as
// Bullet's own btDbvtBroadphase would: the same pairs in the same slots of
// the pair array after every step, and trees of the same shape (rays
// report hits in the order of the trees' walk, so equal trees mean equal
// ray orders).
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/PhysicsInternal.h"

using namespace sd::physics_detail;

namespace {

// Rejects the pairs whose ids add up to a multiple of 11.
struct SomeRejected : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
    return (a->m_uniqueId + b->m_uniqueId) % 11 != 0;
  }
};

bool SameBits(const btVector3& a, const btVector3& b) {
  for (int i = 0; i < 3; ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(btScalar)) != 0) return false;
  return true;
}

// Where two trees first differ in shape, leaves or bounds ("" when alike).
std::string TreeDiff(const btDbvtNode* a, const btDbvtNode* b, const std::string& path = "root") {
  if (!a || !b) return (a == b) ? "" : path + ": one is empty";
  if (!SameBits(a->volume.Mins(), b->volume.Mins()) || !SameBits(a->volume.Maxs(), b->volume.Maxs()))
    return path + ": bounds differ";
  if (a->isleaf() != b->isleaf()) return path + ": a leaf against an inner node";
  if (a->isleaf()) {
    const int ia = static_cast<btDbvtProxy*>(a->data)->m_uniqueId, ib = static_cast<btDbvtProxy*>(b->data)->m_uniqueId;
    return ia == ib ? "" : path + ": leaf " + std::to_string(ia) + " against " + std::to_string(ib);
  }
  for (int c = 0; c < 2; ++c) {
    if (a->childs[c]->parent != a || b->childs[c]->parent != b) return path + ": a child's parent is wrong";
    std::string d = TreeDiff(a->childs[c], b->childs[c], path + "/" + std::to_string(c));
    if (!d.empty()) return d;
  }
  return "";
}

// The ids of the proxies on a stage's list, in its order.
std::vector<int> Stage(const btDbvtProxy* p) {
  std::vector<int> ids;
  for (; p; p = p->links[1]) ids.push_back(p->m_uniqueId);
  return ids;
}

// One broadphase and its pair cache, and the proxies it holds (by index).
template <class Broadphase, class Cache>
struct Side {
  Cache cache;
  Broadphase bp{&cache};
  std::vector<btBroadphaseProxy*> proxies;
  // A broadphase leaves its proxies to whoever made them.
  ~Side() {
    for (btBroadphaseProxy* p : proxies) bp.destroyProxy(p, nullptr);
  }
};

struct Box {
  btVector3 lo, hi;
};

std::string Differences(btDbvtBroadphase& bullet, btOverlappingPairCache& bulletPairs, btDbvtBroadphase& ours,
                        btOverlappingPairCache& ourPairs) {
  const btBroadphasePairArray &b = bulletPairs.getOverlappingPairArray(), &o = ourPairs.getOverlappingPairArray();
  if (b.size() != o.size()) return "pair count " + std::to_string(b.size()) + " against " + std::to_string(o.size());
  for (int i = 0; i < b.size(); ++i)
    if (b[i].m_pProxy0->m_uniqueId != o[i].m_pProxy0->m_uniqueId ||
        b[i].m_pProxy1->m_uniqueId != o[i].m_pProxy1->m_uniqueId)
      return "slot " + std::to_string(i) + " holds another pair";
  for (int s = 0; s < 2; ++s) {
    std::string d = TreeDiff(bullet.m_sets[s].m_root, ours.m_sets[s].m_root);
    if (!d.empty()) return "tree " + std::to_string(s) + " " + d;
    if (bullet.m_sets[s].m_leaves != ours.m_sets[s].m_leaves) return "leaf count of tree " + std::to_string(s);
  }
  for (int s = 0; s <= btDbvtBroadphase::STAGECOUNT; ++s)
    if (Stage(bullet.m_stageRoots[s]) != Stage(ours.m_stageRoots[s])) return "stage list " + std::to_string(s);
  if (bullet.m_cid != ours.m_cid || bullet.m_newpairs != ours.m_newpairs || bullet.m_fixedleft != ours.m_fixedleft ||
      bullet.m_updates_done != ours.m_updates_done || bullet.m_updates_call != ours.m_updates_call ||
      bullet.m_stageCurrent != ours.m_stageCurrent || bullet.m_needcleanup != ours.m_needcleanup)
    return "the broadphase's counters";
  return "";
}

// Proxies in a crowd that drifts, jitters, jumps, rests and comes and goes,
// for thousands of steps, searched one object at a time and in one pass.
// Bullet's tree rotations compare node addresses, so the two broadphases
// make and free their nodes in step (each call goes to both in turn).
void RunSideBySide(unsigned seed, int steps, bool onePassOnly) {
  SomeRejected filter;
  Side<btDbvtBroadphase, btHashedOverlappingPairCache> bullet;
  Side<TreeBroadphase, PairCache> ours;
  bullet.cache.setOverlapFilterCallback(&filter);
  ours.cache.setOverlapFilterCallback(&filter);
  std::mt19937 rng(seed);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  std::vector<Box> boxes;
  std::vector<btVector3> drift;
  auto add = [&] {
    const btVector3 c(uniform(-12, 12), uniform(-2, 2), uniform(-12, 12));
    const btVector3 half(uniform(0.1f, 0.8f), uniform(0.1f, 0.8f), uniform(0.1f, 0.8f));
    boxes.push_back({c - half, c + half});
    drift.push_back(rng() % 3 ? btVector3(uniform(-0.05f, 0.05f), 0, uniform(-0.05f, 0.05f)) : btVector3(0, 0, 0));
    const Box& box = boxes.back();
    bullet.proxies.push_back(bullet.bp.createProxy(box.lo, box.hi, BOX_SHAPE_PROXYTYPE, nullptr, -1, -1, nullptr));
    ours.proxies.push_back(ours.bp.createProxy(box.lo, box.hi, BOX_SHAPE_PROXYTYPE, nullptr, -1, -1, nullptr));
  };
  auto remove = [&](size_t i) {
    bullet.bp.destroyProxy(bullet.proxies[i], nullptr);
    ours.bp.destroyProxy(ours.proxies[i], nullptr);
    for (auto* v : {&bullet.proxies, &ours.proxies}) v->erase(v->begin() + std::ptrdiff_t(i));
    boxes.erase(boxes.begin() + std::ptrdiff_t(i));
    drift.erase(drift.begin() + std::ptrdiff_t(i));
  };
  for (int i = 0; i < 150; ++i) add();
  size_t peakPairs = 0;
  int teleports = 0;
  for (int step = 0; step < steps; ++step) {
    // Now and then a stretch of steps searched one object at a time.
    const bool onePass = onePassOnly || (step / 200) % 2 == 0;
    bullet.bp.m_deferedcollide = ours.bp.m_deferedcollide = onePass;
    for (size_t i = 0; i < boxes.size(); ++i) {
      const unsigned roll = rng() % 1000;
      Box& box = boxes[i];
      if (roll < 4) {  // a jump far off its bounds
        const btVector3 to(uniform(-12, 12), uniform(-2, 2), uniform(-12, 12));
        const btVector3 c = (box.hi + box.lo) / 2;
        box.lo += to - c;
        box.hi += to - c;
        ++teleports;
      } else if (drift[i].isZero()) {
        if (roll < 40) drift[i] = btVector3(uniform(-0.05f, 0.05f), 0, uniform(-0.05f, 0.05f));
        if (roll % 5 != 0) continue;  // resting: not handed over (it joins the still set); else handed over unchanged
      } else {
        if (roll < 30) drift[i] = btVector3(0, 0, 0);
        // Keep the crowd within its field.
        const btVector3 c = (box.hi + box.lo) / 2;
        if (std::abs(c.x()) > 12) drift[i].setX(-std::copysign(std::abs(drift[i].x()), c.x()));
        if (std::abs(c.z()) > 12) drift[i].setZ(-std::copysign(std::abs(drift[i].z()), c.z()));
        box.lo += drift[i];
        box.hi += drift[i];
        if (roll % 9 == 0) box.hi += btVector3(0.01f, 0.01f, 0.01f);  // grows
      }
      bullet.bp.setAabb(bullet.proxies[i], box.lo, box.hi, nullptr);
      ours.bp.setAabb(ours.proxies[i], box.lo, box.hi, nullptr);
    }
    if (rng() % 10 == 0) add();
    if (rng() % 12 == 0 && boxes.size() > 20) remove(rng() % boxes.size());
    bullet.bp.calculateOverlappingPairs(nullptr);
    ours.bp.calculateOverlappingPairs(nullptr);
    const std::string d = Differences(bullet.bp, bullet.cache, ours.bp, ours.cache);
    ASSERT_EQ(d, "") << "after step " << step;
    peakPairs = std::max(peakPairs, size_t(ours.cache.getNumOverlappingPairs()));
  }
  // The run went where it matters: many pairs, jumps, rests and clean-ups.
  EXPECT_GT(peakPairs, 100u);
  EXPECT_GT(teleports, 100);
  EXPECT_GT(ours.bp.m_sets[1].m_leaves, 0);
}

TEST(TreeBroadphase, MatchesBulletsBroadphaseStepForStep) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RunSideBySide(seed, 3000, false);
  }
}

TEST(TreeBroadphase, MatchesBulletsOnePassSearch) { RunSideBySide(9, 3000, true); }

}  // namespace
