#pragma once
// dynamic_cast from a component to T, answered from a small table per T
// keyed by the component's dynamic type: the class hierarchy (with its type
// name comparisons) is walked once per dynamic type, not once per call.
// Look-ups by type (GetComponent and its kin) ask this of every component
// they pass, most of which are not a T.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace sd {

class Component;

namespace detail {

// Open addressing on the address of the dynamic type's type_info; never
// more than half full. Whether a type converts, and the pointer offset to
// its T, never change, so entries are never removed.
class CastTable {
 public:
  static constexpr ptrdiff_t kNo = PTRDIFF_MIN;
  static constexpr ptrdiff_t kUnknown = PTRDIFF_MIN + 1;

  ptrdiff_t Find(const std::type_info* type) const {
    if (slots_.empty()) return kUnknown;
    const size_t mask = slots_.size() - 1;
    for (size_t i = Hash(type) & mask;; i = (i + 1) & mask) {
      if (slots_[i].type == type) return slots_[i].offset;
      if (!slots_[i].type) return kUnknown;
    }
  }
  void Add(const std::type_info* type, ptrdiff_t offset) {
    if (2 * (used_ + 1) > slots_.size()) Grow();
    Insert(type, offset);
    ++used_;
  }

 private:
  struct Slot {
    const std::type_info* type = nullptr;
    ptrdiff_t offset = 0;
  };
  static size_t Hash(const std::type_info* type) {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(type) >> 3) * 0x9E3779B97F4A7C15ull >> 32);
  }
  void Insert(const std::type_info* type, ptrdiff_t offset) {
    const size_t mask = slots_.size() - 1;
    size_t i = Hash(type) & mask;
    while (slots_[i].type) i = (i + 1) & mask;
    slots_[i] = {type, offset};
  }
  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.resize(old.empty() ? 16 : old.size() * 2);
    for (const Slot& s : old)
      if (s.type) Insert(s.type, s.offset);
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
};

}  // namespace detail

// dynamic_cast<T*>(c) for a non-null component.
template <class T, class C>
T* ComponentCast(C* c) {
  static detail::CastTable table;
  const std::type_info* type = &typeid(*c);
  ptrdiff_t offset = table.Find(type);
  if (offset == detail::CastTable::kUnknown) {
    T* t = dynamic_cast<T*>(c);
    offset = t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(c) : detail::CastTable::kNo;
    table.Add(type, offset);
  }
  if (offset == detail::CastTable::kNo) return nullptr;
  return reinterpret_cast<T*>(reinterpret_cast<char*>(const_cast<std::remove_const_t<C>*>(c)) + offset);
}

}  // namespace sd
