// Owning array: deletes its entries when they are removed, dropped or when it is destroyed.
#pragma once

#include <cstdint>

#include "base/e_ptr_array.h"

template <class T>
class EObjArray : public EPtrObjArray<T> {
 public:
  EObjArray() = default;
  ~EObjArray() override {
    this->DestroyEntriesDownTo(0);
    this->FreeBuffer();
  }

  // Takes over every entry of `other`, in order, with its storage; this array's own entries
  // are destroyed first, and `other` is left empty with this array's former storage.
  void TakeAllFrom(EObjArray& other) {
    if (&other == this) return;
    this->RemoveAll();
    this->SwapStorageWith(other);
  }

  // Takes entry i out of the array without deleting it; the caller owns it then.
  T* Detach(std::uint32_t i) {
    T* p = this->GetAt(i);
    if (i < this->GetLength()) {
      this->SetAt(i, nullptr);
      this->RemoveAt(i);
    }
    return p;
  }

 protected:
  bool OwnsEntries() const override { return true; }
  void DestroyEntry(void* entry) override { delete static_cast<T*>(entry); }
};
