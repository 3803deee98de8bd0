// An array value: an ordered table of elements with a length limit and, for typed arrays,
// the class every stored value is converted to. An array of an integer class keeps each
// element as a bare word beside the table until something asks for it as an object: then
// the position gets its Integer, made from the word, and keeps that one from then on (so a
// value a script holds is the element it changes). The table marks a bare position with
// kBareElement; nothing outside this class ever sees the mark.
#pragma once

#include <vector>

#include "calmeth/values/object/cm_cycle_registry.h"
#include "calmeth/values/number/cm_integer.h"
#include "calmeth/values/object/cm_object.h"
#include "calmeth/values/object/cm_value_word.h"

namespace Calmeth {

class CMArray : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMArray)

 public:
  CMArray(CMClass *cls, uint64_t limit, CMClass *elementClass)
      : CMObject(kKindArray, cls), wordKind_(WordKindOf(elementClass)), limit_(limit), elementClass_(elementClass), cycle_(this) {}
  ~CMArray() override;

  uint64_t GetLimit() const { return limit_; }
  void SetLimit(uint64_t limit) { limit_ = limit; }
  CMClass *GetElementClass() const { return elementClass_; }
  void SetElementClass(CMClass *cls);
  uint32_t GetCapacity() const { return capacity_; }
  // The element at a position without a new reference; null beyond the count. A bare
  // position gets its object here.
  CMObject *ElementAt(uint32_t index) const {
    if (index >= count_) return nullptr;
    CMObject *element = LoadValueWord(elements_[index]);
    return element == kBareElement ? BoxAt(index) : element;
  }

  // The word of an Integer at a position made so far: the bare word, or the value word of the
  // position's object when that is a plain Integer. Read and stored as value words; valid
  // until the array next grows. Null for an empty position, one beyond the count or any
  // other value.
  struct IntegerWord {
    int64_t *word = nullptr;
    int32_t kind = 7;
  };
  IntegerWord IntegerWordAt(uint32_t index) const {
    if (index >= count_) return {};
    CMObject *element = LoadValueWord(elements_[index]);
    if (element == kBareElement) return {&words_[index], wordKind_};
    return PlainIntegerWord(element);
  }
  // Makes an empty position, or one past the count within the limit, as the walker's read
  // makes it (its class's default), bare where it can be; false (nothing raised) where that
  // read would raise or the memory is refused.
  bool MakePosition(CMContext *ctx, uint32_t index);
  // Whether the position is one made so far and holds nothing, read under the value lock.
  bool IsEmptyElement(uint32_t index) const;
  // Stores value (its reference taken over) at a position made so far that holds nothing,
  // in an untyped array; false, nothing stored, for any other.
  bool StoreIntoEmpty(uint32_t index, CMObject *value);

  // Releases the positions from n on, grows to n and sets the count; false (nothing
  // changed) past the script element limit.
  bool SetLength(CMContext *ctx, uint32_t n);
  // Opens a null position at min(index, count).
  bool InsertSlot(uint32_t index);
  // Takes the element at index out, moving the later ones down; the array's reference passes
  // to the caller. Null beyond the count.
  CMObject *RemoveAt(uint32_t index);

  const wchar_t *GetScriptClassName() override;
  CMObject *IsInstanceOfName(const wchar_t *className) override;
  CMObject *IsInstanceOf(CMClass *cls) override;
  bool IsObject() override;
  bool ToText(SSystem::SString &out) override;
  void DumpText(SSystem::SFileInterface *file, int64_t depth, const wchar_t *indent) override;
  void ResetForReuse(CMContext *ctx) override;
  void VisitHeld(CMHeldVisitor &visitor) override;
  CMCycleMembership *GetCycleMembership() override { return &cycle_; }
  CMObject *Clone(CMContext *ctx) override;
  CMObject *CloneDeep(CMContext *ctx) override;
  CMObject *GetElement(CMContext *ctx, int32_t index) override;
  CMObject *SetElement(CMContext *ctx, int32_t index, CMObject *value) override;
  uint32_t GetElementCount() override;
  uint32_t GetLength() override;
  CMObject *Copy(CMContext *ctx) override;
  int32_t AssignMembers(CMContext *ctx, CMObject *source) override;
  int32_t WriteBinary(CMContext *ctx, SSystem::SFileInterface *file) override;
  int32_t ReadBinary(CMContext *ctx, SSystem::SFileInterface *file) override;
  int32_t WriteXML(CMContext *ctx, SSystem::SXMLDocument *element) override;
  int32_t ReadXML(CMContext *ctx, SSystem::SXMLDocument *element) override;

 private:
  static int32_t WordKindOf(CMClass *elementClass);
  // What each position of the capacity takes from the script heap.
  uint64_t SlotBytes() const;
  // The mark of a bare position in the table.
  static inline CMObject *const kBareElement = reinterpret_cast<CMObject *>(uintptr_t{8});
  static IntegerWord PlainIntegerWord(CMObject *element) {
    if (element == nullptr || element->GetKind() != kKindInteger) return {};
    auto *integer = static_cast<CMInteger *>(element);
    return {integer->ValueWord(), integer->GetIntegerKind()};
  }
  // Gives the bare position its Integer (under the value lock) and answers it.
  CMObject *BoxAt(uint32_t index) const;
  // Gives every bare position its Integer: before anything that reads the table whole.
  void BoxAll();
  // An Integer holding the bare word at the position, a new reference not stored.
  CMObject *NewBox(uint32_t index) const;
  // The position's value with a reference of its own (a fresh Integer for a bare one); null
  // for an empty one.
  CMObject *HeldAt(uint32_t index) const;
  // Whether value (a converted value about to be stored) can be kept as a bare word.
  bool TakesBare(CMObject *value) const;
  // Stores a bare word at a position that holds no object, growing to it; false, nothing
  // stored, when the room is refused or the position holds an object.
  bool StoreBare(uint32_t at, int64_t word);
  // Room for n positions by the growth rule, the new ones null; false past the limit.
  bool Reserve(uint32_t n);
  CMObject *Copied(CMContext *ctx, bool deep);
  void DropElements();
  // The elements as they stand, each with a reference of its own: another thread may change
  // the table while they are read. LetGoOf gives the references back (ctx may be null).
  void HoldElements(std::vector<CMObject *> &out);
  static void LetGoOf(CMContext *ctx, std::vector<CMObject *> &held);
  // Stores value (a new reference) at a position, growing to it; the value it replaced
  // comes back in old with its reference. False, nothing stored, when the room is refused.
  bool StoreAt(uint32_t at, CMObject *value, CMObject *&old);

  // The count first: it fits in the padding at the end of the value head.
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
  // The integer kind of the element class's Integers, -1 where elements are never bare.
  int32_t wordKind_ = -1;
  CMObject **elements_ = nullptr;
  // Beside the table, as long as it, once the array has an integer element class.
  int64_t *words_ = nullptr;
  uint64_t limit_;
  CMClass *elementClass_;
  CMCycleMembership cycle_;
};

}  // namespace Calmeth
