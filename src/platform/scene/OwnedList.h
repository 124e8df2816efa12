#pragma once
// OwnedList<T>: the owned, ordered list of a scene object's children or
// components (and of the scene's roots). It behaves as a
// std::vector<std::unique_ptr<T>> does for what the scene does with it
// (the same order of moves and deletions in erase and clear), in 8 bytes
// instead of 24 (its length and room sit in its block), with its storage
// from the pools (ObjectPool.h).

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "platform/scene/ObjectPool.h"

namespace sd {

template <class T>
class OwnedList {
 public:
  using value_type = std::unique_ptr<T>;
  using iterator = value_type*;
  using const_iterator = const value_type*;

  OwnedList() = default;
  OwnedList(const OwnedList&) = delete;
  OwnedList& operator=(const OwnedList&) = delete;
  OwnedList(OwnedList&& o) noexcept : block_(o.block_) { o.block_ = nullptr; }
  OwnedList& operator=(OwnedList&& o) noexcept {
    if (this != &o) {
      clear();
      Release();
      std::swap(block_, o.block_);
    }
    return *this;
  }
  ~OwnedList() {
    clear();
    Release();
  }

  size_t size() const { return block_ ? block_->size : 0; }
  bool empty() const { return size() == 0; }
  size_t capacity() const { return block_ ? block_->cap : 0; }
  iterator begin() { return Items(); }
  iterator end() { return Items() + size(); }
  const_iterator begin() const { return Items(); }
  const_iterator end() const { return Items() + size(); }
  value_type& operator[](size_t i) { return Items()[i]; }
  const value_type& operator[](size_t i) const { return Items()[i]; }
  value_type& front() { return Items()[0]; }
  value_type& back() { return Items()[size() - 1]; }

  void reserve(size_t n) {
    if (n > capacity()) Grow(n);
  }

  void push_back(value_type v) {
    if (size() == capacity()) Grow(NextCapacity());
    new (Items() + block_->size) value_type(std::move(v));
    ++block_->size;
  }

  // Moves the later entries down one by one (the erased entry's object is
  // deleted by the first move), as std::vector does.
  iterator erase(const_iterator pos) {
    iterator p = Items() + (pos - Items());
    for (iterator q = p; q + 1 != end(); ++q) *q = std::move(*(q + 1));
    if (p + 1 == end()) p->reset();
    Items()[block_->size - 1].~value_type();
    --block_->size;
    return p;
  }

  iterator insert(const_iterator pos, value_type v) {
    const size_t at = static_cast<size_t>(pos - Items());
    if (size() == capacity()) Grow(NextCapacity());
    new (Items() + block_->size) value_type();
    ++block_->size;
    for (size_t i = block_->size - 1; i > at; --i) Items()[i] = std::move(Items()[i - 1]);
    Items()[at] = std::move(v);
    return Items() + at;
  }

  // Deletes the entries first to last, then empties the list (its room stays).
  void clear() {
    if (!block_) return;
    for (size_t i = 0; i < block_->size; ++i) Items()[i].~value_type();
    block_->size = 0;
  }

 private:
  // The list's one block: its length and room, then the entries. An empty
  // list that never had room has no block, so a leaf object's lists cost
  // their pointer only.
  struct Block {
    uint32_t size;
    uint32_t cap;
  };
  static_assert(sizeof(Block) % alignof(value_type) == 0);
  static size_t BytesFor(size_t cap) { return sizeof(Block) + cap * sizeof(value_type); }

  value_type* Items() const { return block_ ? reinterpret_cast<value_type*>(block_ + 1) : nullptr; }
  size_t NextCapacity() const { return capacity() ? capacity() * 2 : 1; }
  void Grow(size_t n) {
    if (n > UINT32_MAX) throw std::bad_alloc();
    auto* fresh = static_cast<Block*>(pool::Allocate(BytesFor(n)));
    const uint32_t count = block_ ? block_->size : 0;
    auto* to = reinterpret_cast<value_type*>(fresh + 1);
    for (size_t i = 0; i < count; ++i) {
      new (to + i) value_type(std::move(Items()[i]));
      Items()[i].~value_type();
    }
    Release();
    fresh->size = count;
    fresh->cap = static_cast<uint32_t>(n);
    block_ = fresh;
  }
  void Release() {
    if (block_) pool::Free(block_, BytesFor(block_->cap));
    block_ = nullptr;
  }

  Block* block_ = nullptr;
};

}  // namespace sd
