// Bullet's small blocks (collision objects, broadphase proxies, tree nodes)
// come from runs of one size each: a block given back must go to the list of
// its own size, and blocks of other sizes still come from and go to malloc.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"

using namespace sd;

namespace {

struct Block {
  unsigned char* p;
  size_t size;
  unsigned char mark;
};

// Interleaves the three small sizes with two others, marks every byte of
// every block, and checks that no block was written over by another.
std::vector<Block> AllocateMarked(int rounds) {
  const size_t sizes[] = {sizeof(btDbvtNode), sizeof(btDbvtProxy), sizeof(btCollisionObject), 24, 200};
  std::vector<Block> blocks;
  for (int i = 0; i < rounds; ++i)
    for (size_t s : sizes) {
      auto* p = static_cast<unsigned char*>(btAlignedAlloc(s, 16));
      const auto mark = static_cast<unsigned char>(blocks.size() * 31 + 7);
      std::memset(p, mark, s);
      blocks.push_back({p, s, mark});
    }
  return blocks;
}

void ExpectIntact(const std::vector<Block>& blocks) {
  for (const Block& b : blocks) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.p) % 8, 0u);
    for (size_t i = 0; i < b.size; ++i)
      if (b.p[i] != b.mark) {
        ADD_FAILURE() << "a block of " << b.size << " bytes was overwritten at byte " << i;
        return;
      }
  }
}

TEST(BulletBlocksTest, BlocksGoBackToTheirOwnSize) {
  PhysicsWorld world;  // installs the allocator
  // Many runs' worth of each size, then every other block freed and half as
  // many asked for again: they come from the freed ones.
  std::vector<Block> blocks = AllocateMarked(400);
  ExpectIntact(blocks);
  std::vector<Block> kept;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (i % 2)
      btAlignedFree(blocks[i].p);
    else
      kept.push_back(blocks[i]);
  }
  std::vector<Block> again = AllocateMarked(200);
  kept.insert(kept.end(), again.begin(), again.end());
  ExpectIntact(kept);
  for (const Block& b : kept) btAlignedFree(b.p);
}

}  // namespace
