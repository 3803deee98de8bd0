// Growable array of pointers: the storage, grow rule and insertion shared by every array of
// the base library. The typed templates built on it only add typing and ownership.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "base/bsl_object.h"
#include "base/small_block_allocated.h"

class EPtrArray : public BSLObject, public BSLSmallBlockAllocated {
  BSL_DECLARE_RUNTIME_CLASS(EPtrArray)

 public:
  EPtrArray() = default;
  ~EPtrArray() override;  // releases the storage, never the entries
  EPtrArray(const EPtrArray&) = delete;
  EPtrArray& operator=(const EPtrArray&) = delete;

  // Storage for exactly n entries, keeping those that fit; capacity becomes n. Returns the
  // new storage, or null when it cannot be allocated (the old storage is then kept as is).
  virtual void** ReallocBuffer(std::uint32_t n);
  // Releases the storage; count and capacity 0 (entries are not destroyed).
  virtual void FreeBuffer();

  // Sets the count to n; added entries are null. A non-zero step is stored as the grow
  // step. Shrinking an owning array destroys the dropped entries. False when storage could
  // not be allocated (nothing changed).
  bool SetLength(std::uint32_t n, std::uint32_t step = 0);
  // Inserts p at index; an index at or past the end appends, leaving nulls between the old
  // end and p. Returns the storage, or null when it could not grow (nothing changed).
  // Inline while the storage has room: nearly every insertion of the script compiler's
  // tables is one, and the call cost more than the insertion itself.
  void** InsertAt(std::uint32_t index, void* p) {
    if (index > count_ || count_ >= capacity_) return InsertGrowing(index, p);
    if (index < count_) {
      std::memmove(storage_ + index + 1, storage_ + index, (count_ - index) * sizeof(void*));
    }
    storage_[index] = p;
    ++count_;
    return storage_;
  }
  void** Add(void* p) { return InsertAt(count_, p); }
  // Add where the caller has seen that the storage has room (count below the capacity): the
  // store alone, for tables filled on every pass of a loop.
  void AddWithinCapacity(void* p) { storage_[count_++] = p; }
  // Removes n entries at index, moving the rest down. Owning arrays destroy them.
  void RemoveAt(std::uint32_t index, std::uint32_t n = 1);
  // Removes every entry (owning arrays destroy them); the storage is kept.
  void RemoveAll();

  std::uint32_t GetLength() const { return count_; }
  std::uint32_t GetCapacity() const { return capacity_; }
  std::uint32_t GetGrowStep() const { return growStep_; }
  void** GetData() const { return storage_; }
  // Entry i, or null when i is out of range.
  void* GetAt(std::uint32_t i) const { return i < count_ ? storage_[i] : nullptr; }
  // Sets entry i when it is in range (no ownership change).
  void SetAt(std::uint32_t i, void* p) {
    if (i < count_) storage_[i] = p;
  }
  // Index of the first entry equal to p, or -1.
  int IndexOf(const void* p) const;

 protected:
  // Hooks for owning arrays: whether entries are owned, and destroying one that has left
  // the array.
  virtual bool OwnsEntries() const { return false; }
  virtual void DestroyEntry(void* entry);
  // Destroys the entries from the end down to `first`, safe against entry destructors that
  // remove other entries of this array: each entry leaves the array before it is destroyed.
  void DestroyEntriesDownTo(std::uint32_t first);
  // Forgets the entries from n on without destroying them, the storage kept: for an array
  // that owns none, in line where RemoveAt would make two calls.
  void ForgetEntriesFrom(std::uint32_t n) {
    if (n < count_) count_ = n;
  }
  // Exchanges the storage, count and capacity with `other` (each keeps its grow step): for
  // arrays of one kind, which hand their entries over without a copy.
  void SwapStorageWith(EPtrArray& other) {
    std::swap(storage_, other.storage_);
    std::swap(count_, other.count_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  bool EnsureCapacity(std::uint32_t needed, std::uint32_t step);
  // InsertAt past the end or into full storage: grows by the array's step first.
  void** InsertGrowing(std::uint32_t index, void* p);

  void** storage_ = nullptr;
  std::uint32_t count_ = 0;
  std::uint32_t capacity_ = 0;
  std::uint32_t growStep_ = 0;
};

// Typed view of an EPtrArray; does not own its entries.
template <class T>
class EPtrObjArray : public EPtrArray {
 public:
  T* GetAt(std::uint32_t i) const { return static_cast<T*>(EPtrArray::GetAt(i)); }
  T* operator[](std::uint32_t i) const { return GetAt(i); }
  void SetAt(std::uint32_t i, T* p) { EPtrArray::SetAt(i, p); }
  T** InsertAt(std::uint32_t index, T* p) {
    return reinterpret_cast<T**>(EPtrArray::InsertAt(index, p));
  }
  T** Add(T* p) { return InsertAt(GetLength(), p); }
  T** GetData() const { return reinterpret_cast<T**>(EPtrArray::GetData()); }
  T** begin() const { return GetData(); }
  T** end() const { return GetData() + GetLength(); }
};
