#include "platform/scene/Object.h"

#include <vector>

namespace sd {
namespace {

struct Slot {
  Object* object = nullptr;
  uint32_t gen = 1;
};

struct HandleTable {
  std::vector<Slot> slots{Slot{}};  // slot 0 stays empty: the null handle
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
  if (!t.freeList.empty()) {
    index = t.freeList.back();
    t.freeList.pop_back();
  } else {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back(Slot{});
  }
  t.slots[index].object = this;
  handle_ = Handle{index, t.slots[index].gen};
  ++t.live;
}

Object::~Object() {
  HandleTable& t = Table();
  Slot& s = t.slots[handle_.index];
  s.object = nullptr;
  ++s.gen;
  t.freeList.push_back(handle_.index);
  --t.live;
}

Object* Object::Resolve(Handle h) {
  if (h.index == 0) return nullptr;
  const HandleTable& t = Table();
  if (h.index >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[h.index];
  return s.gen == h.gen ? s.object : nullptr;
}

size_t Object::LiveCount() { return Table().live; }

}  // namespace sd
