// A table that copies share until one of them changes it: a holder about to write copies the
// table first unless it holds it alone. One pointer wide, null while empty, so that an empty
// container and the many instances of one class pay nothing for their names and types.
// A holder is guarded by its owner's lock; tables shared between holders are only read.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace Sorvath {

template <typename Table>
class LSharedTable {
 public:
  LSharedTable() = default;
  LSharedTable(const LSharedTable &other) : m_pBlock(other.m_pBlock) {
    if (m_pBlock != nullptr) m_pBlock->refs.fetch_add(1, std::memory_order_relaxed);
  }
  LSharedTable(LSharedTable &&other) noexcept : m_pBlock(std::exchange(other.m_pBlock, nullptr)) {}
  LSharedTable &operator=(LSharedTable other) noexcept {
    Swap(other);
    return *this;
  }
  ~LSharedTable() { Clear(); }

  const Table &operator*() const { return m_pBlock != nullptr ? m_pBlock->table : Empty(); }
  const Table *operator->() const { return &**this; }

  // The table for writing, made or copied so that this holder has it alone. What a table keeps
  // of its own look-ups (ForgetFound) goes first: a write may take out what they found.
  Table &Edit() {
    Table &table = EditToAdd();
    if constexpr (requires { table.ForgetFound(); }) table.ForgetFound();
    return table;
  }

  // The same for adding to the table: what its look-ups found stays, since an addition takes
  // nothing out of it.
  Table &EditToAdd() {
    if (m_pBlock == nullptr) {
      m_pBlock = new Block();
    } else if (m_pBlock->refs.load(std::memory_order_acquire) != 1) {
      Block *copy = new Block(m_pBlock->table);
      Clear();
      m_pBlock = copy;
    }
    return m_pBlock->table;
  }

  // The table while this holder has it alone, else null. Copies are made under the owner's
  // lock, so that what a table keeps beside its content may be written under that lock then.
  const Table *HeldAlone() const {
    return m_pBlock != nullptr && m_pBlock->refs.load(std::memory_order_acquire) == 1 ? &m_pBlock->table
                                                                                    : nullptr;
  }

  void Clear() noexcept {
    Block *block = std::exchange(m_pBlock, nullptr);
    if (block != nullptr && block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block;
  }
  void Swap(LSharedTable &other) noexcept { std::swap(m_pBlock, other.m_pBlock); }

 private:
  struct Block {
    Block() = default;
    explicit Block(const Table &from) : table(from) {}
    std::atomic<int32_t> refs{1};
    Table table;
  };
  static const Table &Empty() {
    static const Table empty;
    return empty;
  }

  Block *m_pBlock = nullptr;
};

}  // namespace Sorvath
