#pragma once
// Pools of same-sized blocks for scene objects, components and their child
// and component lists. A copy of a template is many small blocks (a figure
// of the dancer field is five objects, six components and six lists); from
// malloc each pays an 8-byte header and a rounding up to 16 bytes, from a
// pool it takes exactly its size rounded to 8.
//
// A block keeps the alignment a type of its size can need: one whose size is
// a multiple of 16 starts on 16. Freed blocks wait in their size's list for
// the next block of that size; pools keep their memory for the process (the
// scene rebuilds the same kinds of objects over and over). Larger blocks
// and, under the address sanitizer, every block come from the global
// allocator, so that misuse of freed objects is still caught.

#include <cstddef>
#include <new>

namespace sd::pool {

// The largest block served from a pool.
inline constexpr size_t kMaxPooled = 1024;

// `bytes` of storage; never null (throws std::bad_alloc like operator new).
void* Allocate(size_t bytes);
// Gives back storage from Allocate; `bytes` must be the size asked for.
void Free(void* p, size_t bytes) noexcept;

// Bytes the pools hold from the system, and bytes handed out and not yet
// freed (for tests and diagnostics); whether blocks come from pools at all
// (not under the address sanitizer).
size_t ReservedBytes();
size_t LiveBytes();
bool Pooling();

// An allocator for standard containers whose blocks come from the pools.
template <class T>
struct Allocator {
  using value_type = T;
  Allocator() noexcept = default;
  template <class U>
  Allocator(const Allocator<U>&) noexcept {}
  T* allocate(size_t n) { return static_cast<T*>(Allocate(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { Free(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const Allocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace sd::pool
