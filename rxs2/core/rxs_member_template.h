// The members a native class gives each new instance, kept once per class: an instance holds
// the list until a member of its own is first needed, and then copies every entry in the
// list's order, bound to itself, as though they had been copied when it was made.
#pragma once

#include <cstdint>
#include <vector>

#include "rxs2/core/rxs_dispatch.h"
#include "rxs2/core/rxs_string.h"
#include "rxs2/core/rxs_variant.h"

namespace RXS {

class tRXSMemberTemplate {
 public:
  struct Entry {
    tRXSString Name;
    uint32_t Hash = 0;
    uint32_t Flags = 0;  // the attribute flags the class reports for the member
    tRXSVariant Value;
  };

  // Entries are added only here, so that the quick test below knows every hash.
  void Add(Entry entry);
  const std::vector<Entry> &Entries() const { return entries_; }

  // Used by one thread at a time, as the objects that hold it.
  void AddRef() { ++refCount_; }
  void Release() {
    if (--refCount_ == 0) delete this;
  }

  // Most names asked of an instance that has not copied yet ("finalize" at its end) are no
  // member of its class: one bit of each entry's hash answers them without the list.
  bool Holds(const char16_t *name, uint32_t hash) const;
  // Stores every entry into `target`, an object value without a context bound to it, in the
  // list's order, as the members a class gives its instance.
  void CopyInto(iRXSDispatch2 *target) const;

 private:
  std::vector<Entry> entries_;
  int32_t refCount_ = 1;
  uint64_t hashBits_ = 0;
};

// Lets go of one reference on the list when it leaves its scope.
struct tRXSMemberTemplateHold {
  tRXSMemberTemplate *members;
  ~tRXSMemberTemplateHold() { members->Release(); }
};

}  // namespace RXS
