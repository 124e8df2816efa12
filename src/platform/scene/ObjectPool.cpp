#include "platform/scene/ObjectPool.h"

#include <cstdint>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define SD_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SD_POOL_BYPASS 1
#endif
#endif

namespace sd::pool {
namespace {

constexpr size_t kStep = 8;
constexpr size_t kClasses = kMaxPooled / kStep + 1;
// Blocks of every size are cut in turn from one chunk at a time, so that at
// most one chunk is partly used. Chunks come from the heap (below malloc's
// threshold for mapping blocks of their own), so they fill the room that
// start-up's documents left; a chunk's pages are mapped when it is made: a
// field of figures fills hundreds of them in one frame, and taking its
// pages one fault at a time costs more than mapping them at once.
constexpr size_t kChunk = 64 * 1024;

struct FreeBlock {
  FreeBlock* next;
};

struct Pools {
  FreeBlock* free[kClasses] = {};
  char* next = nullptr;  // unused room in the newest chunk
  char* end = nullptr;
  void* chunks = nullptr;  // the newest chunk; each one's first word names the one before
  size_t reserved = 0;
  size_t live = 0;
};

// One set of pools per thread: the engine's objects live on its one thread,
// and a block given back on another thread just joins that thread's lists.
// Chunks are never unmapped: what a removed level gave back serves the next.
Pools& P() {
  thread_local Pools pools;
  return pools;
}

constexpr size_t Rounded(size_t bytes) { return bytes ? (bytes + kStep - 1) / kStep * kStep : kStep; }

#if !defined(SD_POOL_BYPASS)
void NewChunk(Pools& p) {
  void* chunk = ::operator new(kChunk);  // aligned to 16
#if defined(MADV_POPULATE_WRITE)
  // Whole pages inside the chunk; pages already in use are left as they are.
  const uintptr_t page = 4096;
  const uintptr_t lo = (reinterpret_cast<uintptr_t>(chunk) + page - 1) & ~(page - 1);
  const uintptr_t hi = (reinterpret_cast<uintptr_t>(chunk) + kChunk) & ~(page - 1);
  if (hi > lo)
    (void)madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_POPULATE_WRITE);  // a hint; may fail on old kernels
#endif
  p.reserved += kChunk;
  // Chained, so that leak checkers see every chunk reachable.
  *static_cast<void**>(chunk) = p.chunks;
  p.chunks = chunk;
  p.next = static_cast<char*>(chunk) + 16;
  p.end = static_cast<char*>(chunk) + kChunk;
}
#endif

}  // namespace

void* Allocate(size_t bytes) {
#if defined(SD_POOL_BYPASS)
  return ::operator new(bytes);
#else
  if (bytes > kMaxPooled) return ::operator new(bytes);
  Pools& p = P();
  const size_t size = Rounded(bytes);
  p.live += size;
  if (FreeBlock* b = p.free[size / kStep]) {
    p.free[size / kStep] = b->next;
    return b;
  }
  // A size that is a multiple of 16 may hold a type aligned to 16.
  size_t skip = (size % 16 == 0) ? reinterpret_cast<uintptr_t>(p.next) % 16 : 0;
  if (static_cast<size_t>(p.end - p.next) < skip + size) {
    NewChunk(p);  // the old chunk's rest (less than one block) stays unused
    skip = 0;
  }
  void* out = p.next + skip;
  p.next += skip + size;
  return out;
#endif
}

void Free(void* ptr, size_t bytes) noexcept {
  if (!ptr) return;
#if defined(SD_POOL_BYPASS)
  ::operator delete(ptr);
#else
  if (bytes > kMaxPooled) {
    ::operator delete(ptr);
    return;
  }
  Pools& p = P();
  const size_t size = Rounded(bytes);
  p.live -= size;
  p.free[size / kStep] = new (ptr) FreeBlock{p.free[size / kStep]};
#endif
}

size_t ReservedBytes() { return P().reserved; }
size_t LiveBytes() { return P().live; }

bool Pooling() {
#if defined(SD_POOL_BYPASS)
  return false;
#else
  return true;
#endif
}

}  // namespace sd::pool
