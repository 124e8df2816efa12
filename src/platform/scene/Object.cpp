#include "platform/scene/Object.h"

#include <vector>

namespace sd {
namespace {

// One word per slot: a live slot holds its object (whose handle carries the
// generation), a free slot holds the generation its next occupant gets,
// shifted left and tagged with a 1 (objects are aligned, so never odd).
using SlotWord = uintptr_t;

constexpr SlotWord FreeWord(uint32_t gen) { return (SlotWord(gen) << 1) | 1; }
constexpr bool IsFree(SlotWord w) { return (w & 1) != 0; }
constexpr uint32_t GenOf(SlotWord w) { return static_cast<uint32_t>(w >> 1); }

struct HandleTable {
  std::vector<SlotWord> slots{FreeWord(1)};  // slot 0 stays empty: the null handle
  std::vector<uint32_t> freeList;
  size_t live = 0;
};

HandleTable& Table() {
  static HandleTable table;
  return table;
}

}  // namespace

Object::Object() {
  HandleTable& t = Table();
  uint32_t index;
  uint32_t gen = 1;
  if (!t.freeList.empty()) {
    index = t.freeList.back();
    t.freeList.pop_back();
    gen = GenOf(t.slots[index]);
  } else {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back(FreeWord(gen));
  }
  t.slots[index] = reinterpret_cast<SlotWord>(this);
  handle_ = Handle{index, gen};
  ++t.live;
}

Object::~Object() {
  HandleTable& t = Table();
  t.slots[handle_.index] = FreeWord(handle_.gen + 1);
  t.freeList.push_back(handle_.index);
  --t.live;
}

Object* Object::Resolve(Handle h) {
  if (h.index == 0) return nullptr;
  const HandleTable& t = Table();
  if (h.index >= t.slots.size()) return nullptr;
  const SlotWord w = t.slots[h.index];
  if (IsFree(w)) return nullptr;
  Object* o = reinterpret_cast<Object*>(w);
  return o->handle_.gen == h.gen ? o : nullptr;
}

size_t Object::LiveCount() { return Table().live; }

}  // namespace sd
