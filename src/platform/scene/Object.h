#pragma once
// Every scene object and component is an Object with a slot in one handle
// table. A Handle names a slot and the generation of its occupant, so a handle
// kept after its object is gone resolves to null instead of to a stranger.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/scene/ObjectPool.h"

namespace sd {

struct Handle {
  uint32_t index = 0;  // 0 is the null handle
  uint32_t gen = 0;
  // Whether it names nothing.
  bool isNull() const { return index == 0; }
  bool operator==(const Handle&) const = default;
};

namespace object_detail {
// The handle table's slots as Resolve reads them (see Object.cpp for what a
// slot word holds): kept in view of every caller, so following a reference
// is a bounds check and two loads, with no call.
inline constinit const uint64_t* g_slots = nullptr;
inline constinit uint32_t g_slotCount = 0;
}  // namespace object_detail

struct HandleHash {
  size_t operator()(const Handle& h) const noexcept { return std::hash<uint64_t>()((uint64_t(h.gen) << 32) | h.index); }
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Objects and components come from the pools (ObjectPool.h); the sized
  // delete of the virtual destructor gives each block back to its size.
  static void* operator new(size_t bytes) { return pool::Allocate(bytes); }
  static void operator delete(void* p, size_t bytes) noexcept { pool::Free(p, bytes); }
  static void* operator new(size_t bytes, std::align_val_t a) { return ::operator new(bytes, a); }
  static void operator delete(void* p, size_t, std::align_val_t a) noexcept { ::operator delete(p, a); }
  static void* operator new(size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) noexcept {}

  // The handle that Refs to this object hold.
  Handle handle() const { return handle_; }

  // The live object behind a handle, or null when it has been removed.
  static Object* Resolve(Handle h) {
    // Slot 0 (the null handle) and free slots hold an odd word.
    if (h.index >= object_detail::g_slotCount) return nullptr;
    const uint64_t w = object_detail::g_slots[h.index];
    if (w & 1) return nullptr;
    Object* o = reinterpret_cast<Object*>(static_cast<uintptr_t>(w));
    return o->handle_.gen == h.gen ? o : nullptr;
  }
  // Number of live objects (components and scene objects), for diagnostics.
  static size_t LiveCount();

 private:
  Handle handle_;
};

// Thrown when code follows an empty reference. The frame loop catches it at the
// hook, routine or call that raised it, logs it and goes on with the frame.
class NullReferenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace sd
