#include "platform/scene/Object.h"

#include <vector>

namespace sd {
namespace {

// One word per slot: a live slot holds its object (whose handle carries the
// generation); a free slot holds the generation its next occupant gets and
// the next free slot, tagged with a 1 (objects are aligned, so never odd).
// The free slots form a list through the table itself, so freeing many
// objects at once needs no room of its own.
using SlotWord = uint64_t;
static_assert(sizeof(uintptr_t) <= sizeof(SlotWord));

constexpr uint32_t kGenMask = 0x7FFFFFFF;  // generations wrap at 31 bits
constexpr SlotWord FreeWord(uint32_t gen, uint32_t nextFree) {
  return (SlotWord(nextFree) << 32) | (SlotWord(gen & kGenMask) << 1) | 1;
}
constexpr bool IsFree(SlotWord w) { return (w & 1) != 0; }
constexpr uint32_t GenOf(SlotWord w) { return static_cast<uint32_t>(w >> 1) & kGenMask; }
constexpr uint32_t NextFreeOf(SlotWord w) { return static_cast<uint32_t>(w >> 32); }

struct HandleTable {
  std::vector<SlotWord> slots{FreeWord(1, 0)};  // slot 0 stays empty: the null handle
  uint32_t firstFree = 0;                       // 0: none (slot 0 is never free to take)
  size_t live = 0;
};

// Made by the first object and never freed: objects that outlive the
// program's statics still leave it. A plain pointer, not a guarded static:
// every object made and removed passes here.
HandleTable* g_table = nullptr;
[[gnu::noinline]] HandleTable& MakeTable() {
  g_table = new HandleTable;
  return *g_table;
}
HandleTable& Table() { return g_table ? *g_table : MakeTable(); }

void Publish(const HandleTable& t) {
  object_detail::g_slots = t.slots.data();
  object_detail::g_slotCount = static_cast<uint32_t>(t.slots.size());
}

}  // namespace

Object::Object() {
  HandleTable& t = Table();
  uint32_t index;
  uint32_t gen = 1;
  if (t.firstFree != 0) {
    index = t.firstFree;
    const SlotWord w = t.slots[index];
    t.firstFree = NextFreeOf(w);
    gen = GenOf(w);
    if (gen == 0) gen = 1;  // a wrapped generation starts again at 1
  } else {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back(FreeWord(gen, 0));
    Publish(t);
  }
  t.slots[index] = reinterpret_cast<uintptr_t>(this);
  handle_ = Handle{index, gen};
  ++t.live;
}

Object::~Object() {
  HandleTable& t = *g_table;  // made by this object's constructor, if not before
  t.slots[handle_.index] = FreeWord(handle_.gen + 1, t.firstFree);
  t.firstFree = handle_.index;
  --t.live;
}

size_t Object::LiveCount() { return Table().live; }

}  // namespace sd
