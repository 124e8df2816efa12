// The world's set of touching pairs answers as a plain sorted map of keys
// would, through joins, sweeps, colliders leaving and finds with good,
// stale and reused hints; and a hint to a pair stays good while it lasts.
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/PhysicsInternal.h"

using namespace sd::physics_detail;

namespace {

struct Model {
  std::map<uint64_t, PairRecord> pairs;
};

void ExpectSame(PairSet& set, const Model& m) {
  ASSERT_EQ(set.size(), m.pairs.size());
  std::vector<uint64_t> keys;
  set.ForEach([&](const PairRecord& r) { keys.push_back(r.key); });
  std::vector<uint64_t> want;
  for (const auto& [k, r] : m.pairs) want.push_back(k);
  ASSERT_EQ(keys, want);
  for (const auto& [k, r] : m.pairs) {
    const PairRecord* got = set.Find(k);
    ASSERT_NE(got, nullptr) << k;
    EXPECT_EQ(got->seen, r.seen);
    EXPECT_EQ(got->trigger, r.trigger);
  }
}

TEST(PairSet, AnswersAsASortedMapThroughJoinsSweepsAndLeavers) {
  constexpr uint32_t kSerials = 60;  // few, so that keys meet again after they leave
  PairSet set;
  Model m;
  std::mt19937 rng(11);
  auto serial = [&] { return static_cast<uint32_t>(rng() % kSerials) + 1; };
  std::vector<uint32_t> hints(kSerials * kSerials + 1, 0);
  uint64_t version = set.version();
  for (int64_t step = 0; step < 3000; ++step) {
    // New pairs join.
    std::map<uint64_t, PairRecord> fresh;
    const int joins = static_cast<int>(rng() % (step % 50 == 0 ? 200 : 6));
    for (int i = 0; i < joins; ++i) {
      const uint32_t a = serial(), b = serial();
      if (a == b) continue;
      const uint64_t key = PairKey(std::min(a, b), std::max(a, b));
      if (m.pairs.count(key)) continue;
      fresh[key] = PairRecord{key, nullptr, nullptr, step, (rng() & 1) != 0};
    }
    std::vector<PairRecord> list;
    for (const auto& [k, r] : fresh) list.push_back(r);
    set.Merge(list);
    m.pairs.insert(fresh.begin(), fresh.end());
    if (!fresh.empty()) {
      EXPECT_GT(set.version(), version);
      version = set.version();
    }
    // Most pairs are seen again, through finds with and without hints.
    for (auto& [k, r] : m.pairs) {
      if (rng() % 100 < 3) continue;
      r.seen = step;
      PairRecord* got = nullptr;
      if (rng() & 1) {
        uint32_t& h = hints[(k >> 32) * kSerials + (k & 0xffffffffu) % kSerials];
        uint32_t other = static_cast<uint32_t>(rng() % 50);  // often a wrong place
        got = set.Find(k, h, other);
      } else {
        got = set.Find(k);
      }
      ASSERT_NE(got, nullptr);
      ASSERT_EQ(got->key, k);
      got->seen = step;
    }
    // A key never added is not found, whatever the hints say.
    uint32_t h1 = static_cast<uint32_t>(rng() % 50), h2 = 1;
    EXPECT_EQ(set.Find(PairKey(kSerials + 5, kSerials + 6), h1, h2), nullptr);
    // Now and then a collider leaves, before the sweep.
    if (rng() % 10 == 0) {
      const uint32_t s = serial();
      set.End(s);
      std::erase_if(m.pairs, [&](const auto& kv) {
        return static_cast<uint32_t>(kv.first >> 32) == s || static_cast<uint32_t>(kv.first) == s;
      });
    }
    std::vector<uint64_t> gone, wantGone;
    set.Sweep(step, [&](const PairRecord& r) { gone.push_back(r.key); });
    for (auto it = m.pairs.begin(); it != m.pairs.end();) {
      if (it->second.seen != step) {
        wantGone.push_back(it->first);
        it = m.pairs.erase(it);
      } else {
        ++it;
      }
    }
    ASSERT_EQ(gone, wantGone) << "step " << step;
    if (step % 97 == 0) ExpectSame(set, m);
  }
  ExpectSame(set, m);
}

TEST(PairSet, AHintStaysGoodWhileItsPairLastsAndFailsOnceItLeaves) {
  PairSet set;
  const uint64_t held = PairKey(3, 4);
  set.Merge({PairRecord{held, nullptr, nullptr, 0, true}});
  uint32_t hint = 0, none = 0;
  ASSERT_NE(set.Find(held, hint, none), nullptr);
  ASSERT_NE(hint, 0u);
  const uint32_t place = hint;
  // Pairs joining before and after it in key order, and leaving again, do
  // not move it.
  std::vector<PairRecord> around;
  for (uint32_t s = 1; s < 40; ++s)
    if (s != 3) around.push_back(PairRecord{PairKey(std::min(s, 4u), std::max(s, 4u)), nullptr, nullptr, 0, false});
  std::sort(around.begin(), around.end(), [](const PairRecord& x, const PairRecord& y) { return x.key < y.key; });
  set.Merge(around);
  uint32_t h = place, other = 0;
  EXPECT_EQ(set.Find(held, h, other), set.Find(held));
  EXPECT_EQ(h, place);
  set.Find(held)->seen = 1;
  set.Sweep(1, [](const PairRecord&) {});
  EXPECT_EQ(set.size(), 1u);
  h = place;
  EXPECT_EQ(set.Find(held, h, other), set.Find(held));
  EXPECT_EQ(h, place);
  // Once it leaves, its place answers for it no more, and a pair that
  // comes in at its place is found under its own key only.
  set.End(3);
  h = place;
  EXPECT_EQ(set.Find(held, h, other), nullptr);
  const uint64_t next = PairKey(7, 8);
  set.Merge({PairRecord{next, nullptr, nullptr, 2, false}});
  h = place;
  EXPECT_EQ(set.Find(held, h, other), nullptr);
  uint32_t h2 = place;
  PairRecord* n = set.Find(next, h2, other);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->key, next);
}

}  // namespace
