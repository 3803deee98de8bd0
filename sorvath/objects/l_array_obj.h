// Array objects: an ordered, growable list of object references, the object behind "Array" and
// every array class of an element class. Maps and generic objects build on its element list.
//
// Walks into elements (text, copies, conversions) work on a snapshot taken under the lock, so
// no lock is held while an element runs its own code, and releases (which may run finalisers)
// happen after unlocking.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "sorvath/objects/l_object.h"
#include "sorvath/objects/object_list_allocator.h"
#include "sorvath/objects/sorvath_heap.h"
#include "sorvath/objects/l_spin_lock.h"

namespace Sorvath {

class LContext;

// An array's elements: their storage comes from the thread's kept blocks, as the objects' own
// do (most containers are small and come and go with the objects that hold them).
using LElementList = std::vector<LObject *, LObjectListAllocator<LObject *>>;

class LArrayObj : public LObject {
 public:
  explicit LArrayObj(LClass *cls);
  ~LArrayObj() override;

  // Inline as GetElementAt, for the same reason: the count is one plain step on the home thread.
  uint64_t GetElementCount() override {
    if (LObjectSharing::BeginPlain()) {
      const uint64_t count = m_vecElements.size();
      LObjectSharing::EndPlain();
      return count;
    }
    return GetElementCountLocked();
  }
  // Inline, so that the machine's element reads call nothing on the home thread while nothing is
  // shared: no other thread has held the lock then, and one turning the sharing on waits for this
  // step, so the read and the count are one step, unlocked.
  LObject *GetElementAt(uint64_t index) override {
    if (LObjectSharing::BeginPlain()) {
      LObject *element = index < m_vecElements.size() ? m_vecElements[index] : nullptr;
      if (element != nullptr) element->AddRefInPlainStep();
      LObjectSharing::EndPlain();
      return element;
    }
    return GetElementLockedAt(index);
  }
  // GetElementAt's plain step, inside one the caller has open (a BeginPlain that gave true).
  LObject *GetElementInPlainStep(uint64_t index) {
    LObject *element = index < m_vecElements.size() ? m_vecElements[index] : nullptr;
    if (element != nullptr) element->AddRefInPlainStep();
    return element;
  }
  // The element's word as GetElementAt reads it, uncounted: only for a test of what it is (its
  // identity), never to hold it.
  LObject *PeekElementAt(uint64_t index);
  LType GetElementTypeAt(uint64_t index) override;
  // Grows the array up to the index (below the length and element limits); stores an object
  // of a class the element class does not take, raising ClassCastException.
  LObject *SetElementAt(uint64_t index, LObject *object) override;
  bool ToString(LString &text) override;
  bool ToExpression(LString &text, uint64_t flags) override;
  LObject *CastClassTo(LClass *target) override;
  // Its first step is the root's: an object already of the class casts to itself, counted.
  bool CastsToItself(LClass *target) override { return LObject::CastsToItself(target); }
  LObject *Clone() override;
  LObject *Duplicate() override;
  void Dispose() override;

  virtual void RemoveAt(uint64_t index);
  virtual void RemoveAll();
  // Copies the elements of the source, converted to this array's class, as clones.
  virtual bool AssignFrom(LObject *source);

  // Takes the source's count; each non-null element of the source is cloned into place, a null
  // one leaves this array's element where it is.
  void CloneElementsFrom(LArrayObj &source);

  // The script operations; objects are borrowed, results are new references.
  // Appends the object converted to the element class; false after raising.
  bool Add(LObject *object, uint64_t *index);
  bool Insert(uint64_t index, LObject *object);
  // Inserts src's elements first.. (count < 0: all the rest) before index, shared.
  void Merge(uint64_t index, LArrayObj *src, uint64_t first, int64_t count);
  LObject *Pop();
  LObject *Remove(uint64_t index);
  int64_t FindPtr(const LObject *object);

  // The natives of the array classes; argument 0 is the array.
  static void method_length(LContext &context);
  static void method_add(LContext &context);
  static void method_pop(LContext &context);
  static void method_insert(LContext &context);
  static void method_merge(LContext &context);
  static void method_remove(LContext &context);
  static void method_findPtr(LContext &context);
  static void method_clear(LContext &context);

  // Operator functions: operands borrowed, the result a new reference or null after raising.
  static LObject *operator_assign(LObject *left, LObject *right);
  static LObject *operator_append(LObject *left, LObject *right);
  static LObject *operator_add(LObject *left, LObject *right);

  LElementList m_vecElements;
  LSpinLock m_lockElements;
  // How many times the element list was changed (an element replaced, added or removed), read
  // without the lock: a reader that kept an element counted knows it is still the one in place
  // while the count it saw stays. Every change under m_lockElements counts itself.
  uint64_t ElementWrites() const { return m_nElementWrites.load(std::memory_order_relaxed); }
  // Called under m_lockElements by whatever changes m_vecElements in place.
  void CountElementWrite() {
    m_nElementWrites.store(m_nElementWrites.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  // The array's own length limit; kNoMaxLength leaves only the element limit.
  static constexpr uint32_t kNoMaxLength = UINT32_MAX;
  uint32_t m_nMaxLength = kNoMaxLength;

  // Charges the heap total for the element slots grown since the last charge; false after
  // raising OutOfMemoryException. Called outside the element lock.
  bool ChargeSlots();
  // Charges storage for `slots` elements beyond the slots charged, before the storage is made;
  // false after raising OutOfMemoryException.
  bool ChargeSlotsFor(uint64_t slots);
  // Takes back the `count` elements a change put in at `at` when the heap total refused it,
  // unless the list was changed since (`writes`, the count of writes the change left), and
  // gives the storage back to the slots charged; false when nothing was taken back. The taken
  // elements' references go to `undone`. Called under m_lockElements.
  bool UndoInsertLocked(uint64_t at, uint64_t count, uint64_t writes, std::vector<LObject *> &undone);
  // Joins the list of the heap it charged (once), which a cycle collection looks at.
  void EnlistForCollection();
  // Charges an object made just now, which no other thread reaches yet, for `bytes` of its own
  // and its element slots in one step, as ChargeHeap(bytes) and ChargeSlots() would; false
  // after raising.
  bool ChargeFresh(uint64_t bytes);

 protected:
  // GetElementCount's read once anything is shared, under the element lock.
  uint64_t GetElementCountLocked();
  // GetElementAt's read once anything is shared, under the element lock.
  LObject *GetElementLockedAt(uint64_t index);
  // The element class when this object's class is of the family (array or map) and has one.
  LClass *ElementClassIn(int family) const;
  LType ElementTypeIn(int family) const;
  // The elements with a reference each, read under the lock.
  std::vector<LObject *> Snapshot();
  // The value converted to the element class (new reference, null for null); false after
  // raising ClassCastException, or when the heap total refused the conversion's copy.
  bool ConvertToElement(LObject *value, LObject **converted);
  // Inserts converted elements (the references pass in) within the element limit; false after
  // raising, the array as it was.
  bool InsertElements(uint64_t index, const std::vector<LObject *> &objects);
  // Charges the slots the change of `count` elements at `at` grew (`writes` as it left the
  // count), taking the change back when the total refuses them; false after raising.
  bool ChargeGrowth(uint64_t at, uint64_t count, uint64_t writes);

  static void ReleaseAll(std::vector<LObject *> &objects);
  static void ReleaseAll(LElementList &objects);
  // The copy `:=` puts in place, made aside so that a refusal leaves the left as it was: each
  // non-null element of the snapshot replaced by its clone (its reference passes in). False
  // when the heap total refused any part of it.
  static bool CloneEach(std::vector<LObject *> &elements);
  // Charges the storage `elements` need in place of this array's; false after raising.
  bool ChargeToHold(const std::vector<LObject *> &elements);
  // Puts the elements (their references pass in, the vector is left empty) in place of this
  // array's, which are released, within the storage ChargeToHold charged.
  void ReplaceElements(std::vector<LObject *> &elements);
  // Whether the storage is past the slots charged: a change that made it so is to be charged.
  bool GrewLocked() const { return m_vecElements.capacity() > ChargedSlots(); }
  uint64_t ChargedSlots() const { return m_nChargedSlots.load(std::memory_order_relaxed); }

 private:
  // Appends an element converted already (its reference passes in); false after raising.
  bool AddConverted(LObject *converted, uint64_t *index);

  friend class SorvathHeap;
  // Slots are charged 32 bits' worth at most: more than that is refused as past the total.
  // Charged outside the element lock, by whichever thread saw the growth.
  std::atomic<uint32_t> m_nChargedSlots{0};
  std::atomic<uint64_t> m_nElementWrites{0};
  // The place in the list of the heap it charged once it charged slots (only a container with
  // elements can close a cycle); kNotListed before. Changed under that list's lock; a listed
  // container's place moves but never reads as kNotListed.
  std::atomic<uint32_t> m_nListIndex{SorvathHeap::kNotListed};
  bool IsListed() const { return m_nListIndex.load(std::memory_order_relaxed) != SorvathHeap::kNotListed; }
};

}  // namespace Sorvath
