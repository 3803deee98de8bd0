// The members a native class gives each new instance, kept once per class: an instance holds
// the list until a member of its own is first needed, and then copies every entry in the
// list's order, bound to itself, as though they had been copied when it was made.
#pragma once

#include <atomic>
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

  // `classMembers` is the count of the class's own members the list was made from. A list of a
  // class that one engine's thread alone uses (`oneThread`) is counted without atomic steps.
  tRXSMemberTemplate(int32_t classMembers, bool oneThread) : oneThread_(oneThread), classMembers_(classMembers) {}

  // Entries are added only here, so that the quick test below knows every hash. The list is
  // filled before it is shared and never changed after.
  void Add(Entry entry);
  const std::vector<Entry> &Entries() const { return entries_; }
  int32_t ClassMembers() const { return classMembers_; }

  // The class's constructor when it is a plain native function, called on a new instance
  // without the look-up by name; null when it is anything else. Set before the list is shared.
  using tDirectConstructor = int32_t (*)(tRXSVariant *result, int32_t numparams, tRXSVariant **params,
                                         iRXSDispatch2 *objthis);
  void SetDirectConstructor(tDirectConstructor construct) { directConstructor_ = construct; }
  tDirectConstructor DirectConstructor() const { return directConstructor_; }

  // For a list made from a script class's table: the table's change count it matches, and
  // whether every entry is an object (whose changes that count sees).
  void MarkSource(uint64_t changes, bool objectsOnly) {
    sourceChanges_ = changes;
    objectsOnly_ = objectsOnly;
  }
  bool MadeFromObjectsAt(uint64_t changes) const { return objectsOnly_ && sourceChanges_ == changes; }

  // A number no other list of the process is given (never 0), so that a reader that kept it
  // tells this list from one made later at the same address.
  uint64_t Serial() const { return serial_; }

  // Instances on several threads hold one shared class's list.
  void AddRef() {
    if (oneThread_)
      refCount_.store(refCount_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    else
      refCount_.fetch_add(1, std::memory_order_relaxed);
  }
  void Release() {
    if (oneThread_) {
      const int32_t left = refCount_.load(std::memory_order_relaxed) - 1;
      if (left == 0) delete this;
      else refCount_.store(left, std::memory_order_relaxed);
      return;
    }
    if (refCount_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  // Most names asked of an instance that has not copied yet ("finalize" at its end) are no
  // member of its class: one bit of each entry's hash answers them without the list.
  bool Holds(const char16_t *name, uint32_t hash) const { return IndexOf(name, hash) >= 0; }
  // The entry of that name, -1 for none.
  int32_t IndexOf(const char16_t *name, uint32_t hash) const;
  // No two entries share a name: an entry found by its name record is then the one IndexOf
  // finds for that name.
  bool UniqueNames() const { return uniqueNames_; }
  // Where a name was last found (IndexOf), by a few bits of its hash: a hint, -1 for none, that
  // the reader checks against the entry (a name sharing those bits writes over it). Lists shared
  // by instances on several threads read and write it with relaxed atomic steps.
  int32_t HintFor(uint32_t hash) const { return hints_[hash & (kHints - 1)].load(std::memory_order_relaxed); }
  void SetHint(uint32_t hash, int32_t index) const {
    hints_[hash & (kHints - 1)].store(int8_t(index), std::memory_order_relaxed);
  }
  // Stores every entry into `target`, an object value without a context bound to it, in the
  // list's order, as the members a class gives its instance.
  void CopyInto(iRXSDispatch2 *target) const;

  // A few name records a reader of the list found one fixed answer for (an Array's count read
  // by name): the list never changes once shared, so the answer stands for its life. Each is
  // held until the list goes; a name is kept only while there is room.
  bool Marked(const tRXSVariantString *name) const {
    for (const auto &slot : marked_)
      if (slot.load(std::memory_order_relaxed) == name) return true;
    return false;
  }
  void Mark(tRXSVariantString *name) const;

  tRXSMemberTemplate(const tRXSMemberTemplate &) = delete;
  tRXSMemberTemplate &operator=(const tRXSMemberTemplate &) = delete;
  ~tRXSMemberTemplate();

 private:
  std::vector<Entry> entries_;
  std::atomic<int32_t> refCount_{1};
  uint64_t hashBits_ = 0;
  tDirectConstructor directConstructor_ = nullptr;
  uint64_t sourceChanges_ = 0;
  bool objectsOnly_ = false;
  bool uniqueNames_ = true;
  const bool oneThread_;
  const int32_t classMembers_;
  const uint64_t serial_ = NextSerial();
  static uint64_t NextSerial();
  mutable std::atomic<tRXSVariantString *> marked_[2] = {};
  static constexpr uint32_t kHints = 16;
  mutable std::atomic<int8_t> hints_[kHints] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// Lets go of one reference on the list when it leaves its scope.
struct tRXSMemberTemplateHold {
  tRXSMemberTemplate *members;
  ~tRXSMemberTemplateHold() { members->Release(); }
};

}  // namespace RXS
