#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "platform/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ObjectPool.h"
#include "platform/scene/Scene.h"

using namespace sd;

namespace {

struct Wide : Component {
  double a = 1;
  char pad[40] = {};
};
struct alignas(64) OverAligned : Component {
  int v = 7;
};

TEST(ObjectPoolTest, BlocksOfASizeAreDistinctAlignedAndReused) {
  // Sizes at and between the 8-byte steps, a GameObject's and the largest pooled.
  for (size_t size : {size_t(1), size_t(8), size_t(20), size_t(48), size_t(232), size_t(240), pool::kMaxPooled}) {
    SCOPED_TRACE(size);
    const size_t live = pool::LiveBytes();
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 300; ++i) {  // more than one chunk's worth
      auto* b = static_cast<unsigned char*>(pool::Allocate(size));
      std::memset(b, i & 0xFF, size);
      blocks.push_back(b);
    }
    const size_t rounded = (size + 7) / 8 * 8;
    for (size_t i = 0; i < blocks.size(); ++i) {
      const auto addr = reinterpret_cast<uintptr_t>(blocks[i]);
      EXPECT_EQ(addr % 8, 0u);
      if (rounded % 16 == 0) {
        EXPECT_EQ(addr % 16, 0u);
      }
      // No block was written over by another.
      EXPECT_EQ(std::count(blocks[i], blocks[i] + size, static_cast<unsigned char>(i & 0xFF)), long(size));
    }
    std::vector<unsigned char*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i) EXPECT_GE(sorted[i] - sorted[i - 1], long(size));
    if (pool::Pooling()) {
      EXPECT_EQ(pool::LiveBytes(), live + blocks.size() * rounded);
    }

    const std::set<unsigned char*> before(blocks.begin(), blocks.end());
    for (unsigned char* b : blocks) pool::Free(b, size);
    EXPECT_EQ(pool::LiveBytes(), live);
    if (!pool::Pooling()) continue;
    const size_t reserved = pool::ReservedBytes();
    std::set<unsigned char*> again;
    for (size_t i = 0; i < blocks.size(); ++i) again.insert(static_cast<unsigned char*>(pool::Allocate(size)));
    EXPECT_EQ(again, before);  // the freed blocks, no new room
    EXPECT_EQ(pool::ReservedBytes(), reserved);
    for (unsigned char* b : again) pool::Free(b, size);
  }
}

TEST(ObjectPoolTest, LargeBlocksComeFromTheGlobalAllocator) {
  const size_t live = pool::LiveBytes(), reserved = pool::ReservedBytes();
  void* big = pool::Allocate(pool::kMaxPooled + 1);
  std::memset(big, 1, pool::kMaxPooled + 1);
  EXPECT_EQ(pool::LiveBytes(), live);
  EXPECT_EQ(pool::ReservedBytes(), reserved);
  pool::Free(big, pool::kMaxPooled + 1);
  pool::Free(nullptr, 16);  // like delete of null
  EXPECT_EQ(pool::LiveBytes(), live);
}

TEST(ObjectPoolTest, ObjectsGiveBackTheSizeOfTheirOwnType) {
  // Components of several sizes (and a type too aligned for the pools) on
  // objects with children, made and removed twice: the second round ends
  // where the first did, so the sized delete saw each block's real type.
  Engine engine{EngineOptions{}};
  Scene& scene = engine.scene();
  auto round = [&] {
    GameObject* root = scene.CreateObject("Root");
    for (int i = 0; i < 50; ++i) {
      GameObject* o = scene.CreateObject("O", root);
      o->AddComponent<Wide>();
      auto* over = o->AddComponent<OverAligned>();
      EXPECT_EQ(reinterpret_cast<uintptr_t>(over) % 64, 0u);
      EXPECT_EQ(over->v, 7);
      scene.CreateObject("Child", o)->AddComponent<Wide>();
    }
    const size_t during = pool::LiveBytes();
    Destroy(root);
    engine.Frame();
    return during;
  };
  round();
  const size_t after = pool::LiveBytes();
  const size_t during = round();
  if (pool::Pooling()) {
    EXPECT_GE(during, after + 100 * sizeof(GameObject) + 100 * sizeof(Wide));
  }
  EXPECT_EQ(pool::LiveBytes(), after);
}

}  // namespace

// A short list keeps its length in its block, makes and ends its items once
// each, and gives its block back (none for an empty list) when reset or gone.
namespace {
struct Counted {
  static inline int alive = 0;
  int v = 7;
  Counted() { ++alive; }
  ~Counted() { --alive; }
};
}  // namespace

TEST(ObjectPoolTest, ArraysHoldTheirItemsAndGiveBackTheirBlocks) {
  const size_t before = pool::LiveBytes();
  {
    pool::Array<Counted> a;
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.begin(), a.end());
    a.Reset(3);
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(Counted::alive, 3);
    for (const Counted& c : a) EXPECT_EQ(c.v, 7);
    a[2].v = 9;
    EXPECT_EQ(a.end() - a.begin(), 3);
    EXPECT_EQ(a[2].v, 9);
    a.Reset(1);
    EXPECT_EQ(Counted::alive, 1);
    EXPECT_EQ(a[0].v, 7) << "a reset list starts over";
    if (pool::Pooling()) {
      EXPECT_EQ(pool::LiveBytes(), before + (8 + sizeof(Counted) + 7) / 8 * 8);
    }
    a.Reset(0);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(pool::LiveBytes(), before);
    pool::Array<float> f;
    f.Reset(200);  // beyond the pooled sizes
    EXPECT_EQ(f.size(), 200u);
    EXPECT_EQ(f[199], 0.0f);
  }
  EXPECT_EQ(Counted::alive, 0);
  EXPECT_EQ(pool::LiveBytes(), before);
}
