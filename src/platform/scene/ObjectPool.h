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
#include <cstdint>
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

// A short list of a fixed length, set as a whole, in one pooled block: one
// pointer in its owner (the length sits in the block, before the items).
// For the small per-copy lists of components.
template <class T>
class Array {
  static_assert(alignof(T) <= 8, "items start 8 bytes into the block");
  static constexpr size_t kHead = 8;

 public:
  Array() = default;
  ~Array() { Reset(0); }
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;

  size_t size() const { return p_ ? *reinterpret_cast<const uint32_t*>(p_) : 0; }
  bool empty() const { return p_ == nullptr; }
  T* begin() { return Items(); }
  T* end() { return Items() + size(); }
  const T* begin() const { return Items(); }
  const T* end() const { return Items() + size(); }
  T& operator[](size_t i) { return Items()[i]; }
  const T& operator[](size_t i) const { return Items()[i]; }

  // Makes it `n` value-initialised items (none: no block at all).
  void Reset(size_t n) {
    if (p_) {
      const size_t old = size();
      for (size_t i = 0; i < old; ++i) Items()[i].~T();
      Free(p_, kHead + old * sizeof(T));
      p_ = nullptr;
    }
    if (n == 0) return;
    if (n > UINT32_MAX) throw std::bad_alloc();
    std::byte* p = static_cast<std::byte*>(Allocate(kHead + n * sizeof(T)));
    *reinterpret_cast<uint32_t*>(p) = static_cast<uint32_t>(n);
    T* items = reinterpret_cast<T*>(p + kHead);
    for (size_t i = 0; i < n; ++i) new (items + i) T();
    p_ = p;
  }

 private:
  T* Items() const { return p_ ? reinterpret_cast<T*>(p_ + kHead) : nullptr; }
  std::byte* p_ = nullptr;
};

}  // namespace sd::pool
