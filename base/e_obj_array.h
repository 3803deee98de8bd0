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

  // Makes this array an equal copy of `from`: entries past its length go, the last first; the
  // rest are assigned from `from`'s, and each new position gets a copy (an empty entry where
  // `from` holds none).
  void Assign(const EObjArray& from) {
    if (&from == this) return;
    while (this->GetLength() > from.GetLength()) delete Detach(this->GetLength() - 1);
    for (std::uint32_t i = 0; i < from.GetLength(); ++i) {
      const T* source = from.GetAt(i);
      if (i >= this->GetLength()) {
        this->Add(source != nullptr ? new T(*source) : new T);
      } else if (T* target = this->GetAt(i)) {
        *target = source != nullptr ? *source : T();
      } else {
        this->SetAt(i, source != nullptr ? new T(*source) : new T);
      }
    }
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
