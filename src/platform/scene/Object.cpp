#include "platform/scene/Object.h"

#include <vector>

#include <sys/mman.h>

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

// Blocks of 16-byte steps up to 1 KiB, cut from large chunks and kept on a
// free list per size once given back; larger objects go to the heap. The
// chunks are never returned: what a removed level gave back serves the next.
// Under the address sanitizer every object goes to the heap, so that a use
// after removal is still caught.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SD_OBJECTS_ON_THE_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(SD_OBJECTS_ON_THE_HEAP)
constexpr size_t kMaxPooled = 0;
#else
constexpr size_t kMaxPooled = 1024;
#endif
constexpr size_t kGrain = 16;
constexpr size_t kChunk = 256 * 1024;

struct FreeBlock {
  FreeBlock* next;
};

struct ObjectPools {
  FreeBlock* free[kMaxPooled / kGrain + 1] = {};
  char* cursor = nullptr;
  char* end = nullptr;
};

ObjectPools& Pools() {
  thread_local ObjectPools pools;
  return pools;
}

size_t SizeClass(size_t size) { return (size + kGrain - 1) / kGrain; }

}  // namespace

void* Object::operator new(size_t size) {
  if (size > kMaxPooled) return ::operator new(size);
  ObjectPools& p = Pools();
  const size_t c = SizeClass(size);
  if (FreeBlock* b = p.free[c]) {
    p.free[c] = b->next;
    return b;
  }
  const size_t bytes = c * kGrain;
  if (static_cast<size_t>(p.end - p.cursor) < bytes) {
    // The rest of the old chunk (less than one block) is left unused. A
    // chunk's pages are all mapped at once: a field of figures fills
    // thousands, and taking them one fault at a time costs more than filling
    // them.
    void* chunk = nullptr;
#if defined(MAP_POPULATE)
    chunk = mmap(nullptr, kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (chunk == MAP_FAILED) chunk = nullptr;
#endif
    if (!chunk) chunk = ::operator new(kChunk);
    p.cursor = static_cast<char*>(chunk);
    p.end = p.cursor + kChunk;
  }
  void* block = p.cursor;
  p.cursor += bytes;
  return block;
}

void Object::operator delete(void* ptr, size_t size) noexcept {
  if (!ptr) return;
  if (size > kMaxPooled) {
    ::operator delete(ptr);
    return;
  }
  ObjectPools& p = Pools();
  const size_t c = SizeClass(size);
  auto* b = static_cast<FreeBlock*>(ptr);
  b->next = p.free[c];
  p.free[c] = b;
}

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
