// The elements of an Array: one pointer wide, so that an empty Array's native part stays
// small. The count and the room sit in front of the elements, in the block they share, which
// counts against the heap total.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rxs2/core/rxs_variant.h"

namespace RXS {

class tRXSItems {
 public:
  using value_type = tRXSVariant;
  using iterator = tRXSVariant *;
  using const_iterator = const tRXSVariant *;

  tRXSItems() = default;
  // `count` void values.
  explicit tRXSItems(size_t count);
  tRXSItems(const tRXSVariant *first, const tRXSVariant *last);
  tRXSItems(const tRXSItems &other) : tRXSItems(other.begin(), other.end()) {}
  tRXSItems(tRXSItems &&other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  tRXSItems &operator=(const tRXSItems &other);
  tRXSItems &operator=(tRXSItems &&other) noexcept;
  ~tRXSItems();

  size_t size() const { return block_ ? block_->size : 0; }
  bool empty() const { return size() == 0; }
  tRXSVariant *begin() { return Data(); }
  tRXSVariant *end() { return Data() + size(); }
  const tRXSVariant *begin() const { return Data(); }
  const tRXSVariant *end() const { return Data() + size(); }
  tRXSVariant &operator[](size_t i) { return Data()[i]; }
  const tRXSVariant &operator[](size_t i) const { return Data()[i]; }
  tRXSVariant &back() { return Data()[size() - 1]; }

  void push_back(const tRXSVariant &value);
  void pop_back();
  // New elements are void.
  void resize(size_t count);
  void clear();
  tRXSVariant *erase(tRXSVariant *at);
  // `count` copies of `value` before `at`.
  tRXSVariant *insert(tRXSVariant *at, size_t count, const tRXSVariant &value);
  void swap(tRXSItems &other) noexcept {
    Block *b = block_;
    block_ = other.block_;
    other.block_ = b;
  }

 private:
  struct Block {
    uint32_t size;
    uint32_t capacity;
  };
  static_assert(sizeof(Block) % alignof(tRXSVariant) == 0, "the elements follow the header aligned");

  tRXSVariant *Data() { return block_ ? reinterpret_cast<tRXSVariant *>(block_ + 1) : nullptr; }
  const tRXSVariant *Data() const { return block_ ? reinterpret_cast<const tRXSVariant *>(block_ + 1) : nullptr; }
  size_t Capacity() const { return block_ ? block_->capacity : 0; }
  // Room for at least `count` elements, as a growing vector makes it; nothing moves when there
  // is room already.
  void Reserve(size_t count);
  void Release();

  Block *block_ = nullptr;
};

}  // namespace RXS
