#include "platform/scene/ObjectPool.h"

#include <algorithm>
#include <cstdint>
#include <vector>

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
// A size's first chunk is small, so that a size few objects have costs
// little; each further chunk doubles, up to this.
constexpr size_t kFirstChunk = 1024;
constexpr size_t kMaxChunk = 16 * 1024;

struct FreeBlock {
  FreeBlock* next;
};

struct SizeClass {
  FreeBlock* free = nullptr;
  char* next = nullptr;  // unused room in the newest chunk
  char* end = nullptr;
  size_t chunk = 0;      // the newest chunk's size
};

struct Pools {
  SizeClass classes[kClasses];
  std::vector<void*> chunks;  // kept so that the memory stays reachable
  size_t reserved = 0;
  size_t live = 0;
};

// Never destroyed: objects freed during the process's exit (statics that
// hold a scene) still give their blocks back to it.
Pools& P() {
  static Pools* pools = new Pools;
  return *pools;
}

constexpr size_t Rounded(size_t bytes) { return bytes ? (bytes + kStep - 1) / kStep * kStep : kStep; }

#if !defined(SD_POOL_BYPASS)
void Refill(Pools& p, SizeClass& c, size_t size) {
  c.chunk = c.chunk ? std::min(c.chunk * 2, kMaxChunk) : kFirstChunk;
  if (c.chunk < size) c.chunk = size;
  char* mem = static_cast<char*>(::operator new(c.chunk));  // aligned to 16
  p.chunks.push_back(mem);
  p.reserved += c.chunk;
  c.next = mem;
  c.end = mem + c.chunk / size * size;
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
  SizeClass& c = p.classes[size / kStep];
  p.live += size;
  if (FreeBlock* b = c.free) {
    c.free = b->next;
    return b;
  }
  if (c.next == c.end) Refill(p, c, size);
  void* out = c.next;
  c.next += size;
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
  SizeClass& c = p.classes[size / kStep];
  p.live -= size;
  c.free = new (ptr) FreeBlock{c.free};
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
