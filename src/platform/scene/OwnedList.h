#pragma once
// OwnedList<T>: the owned, ordered list of a scene object's children or
// components (and of the scene's roots). It behaves as a
// std::vector<std::unique_ptr<T>> does for what the scene does with it
// (the same order of moves and deletions in erase and clear), in 16 bytes
// instead of 24, with its storage from the pools (ObjectPool.h).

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
  OwnedList(OwnedList&& o) noexcept : data_(o.data_), size_(o.size_), cap_(o.cap_) {
    o.data_ = nullptr;
    o.size_ = o.cap_ = 0;
  }
  OwnedList& operator=(OwnedList&& o) noexcept {
    if (this != &o) {
      clear();
      Release();
      std::swap(data_, o.data_);
      std::swap(size_, o.size_);
      std::swap(cap_, o.cap_);
    }
    return *this;
  }
  ~OwnedList() {
    clear();
    Release();
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return cap_; }
  iterator begin() { return data_; }
  iterator end() { return data_ + size_; }
  const_iterator begin() const { return data_; }
  const_iterator end() const { return data_ + size_; }
  value_type& operator[](size_t i) { return data_[i]; }
  const value_type& operator[](size_t i) const { return data_[i]; }
  value_type& front() { return data_[0]; }
  value_type& back() { return data_[size_ - 1]; }

  void reserve(size_t n) {
    if (n > cap_) Grow(n);
  }

  void push_back(value_type v) {
    if (size_ == cap_) Grow(NextCapacity());
    new (data_ + size_) value_type(std::move(v));
    ++size_;
  }

  // Moves the later entries down one by one (the erased entry's object is
  // deleted by the first move), as std::vector does.
  iterator erase(const_iterator pos) {
    iterator p = data_ + (pos - data_);
    for (iterator q = p; q + 1 != end(); ++q) *q = std::move(*(q + 1));
    if (p + 1 == end()) p->reset();
    data_[size_ - 1].~value_type();
    --size_;
    return p;
  }

  iterator insert(const_iterator pos, value_type v) {
    const size_t at = static_cast<size_t>(pos - data_);
    if (size_ == cap_) Grow(NextCapacity());
    new (data_ + size_) value_type();
    ++size_;
    for (size_t i = size_ - 1; i > at; --i) data_[i] = std::move(data_[i - 1]);
    data_[at] = std::move(v);
    return data_ + at;
  }

  // Deletes the entries first to last, then empties the list (its room stays).
  void clear() {
    for (size_t i = 0; i < size_; ++i) data_[i].~value_type();
    size_ = 0;
  }

 private:
  size_t NextCapacity() const { return cap_ ? size_t(cap_) * 2 : 1; }
  void Grow(size_t n) {
    auto* fresh = static_cast<value_type*>(pool::Allocate(n * sizeof(value_type)));
    for (size_t i = 0; i < size_; ++i) {
      new (fresh + i) value_type(std::move(data_[i]));
      data_[i].~value_type();
    }
    Release();
    data_ = fresh;
    cap_ = static_cast<uint32_t>(n);
  }
  void Release() {
    if (data_) pool::Free(data_, size_t(cap_) * sizeof(value_type));
    data_ = nullptr;
    cap_ = 0;
  }

  value_type* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t cap_ = 0;
};

}  // namespace sd
