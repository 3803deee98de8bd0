// An array value: an ordered table of elements with a length limit and, for typed arrays,
// the class every stored value is converted to. An array of an integer or real class keeps
// each plain element as a bare word beside the table until something asks for it as an
// object: then the position gets its Integer or Number, made from the word, and keeps that
// one from then on (so a value a script holds is the element it changes). The table marks a
// bare position with one of a few small addresses that say what the word holds; nothing
// outside this class ever sees a mark.
#pragma once

#include <vector>

#include "calmeth/values/object/cm_cycle_registry.h"
#include "calmeth/values/number/cm_integer.h"
#include "calmeth/values/number/cm_number.h"
#include "calmeth/values/object/cm_object.h"
#include "calmeth/values/object/cm_value_word.h"

namespace Calmeth {

class CMArray : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMArray)

 public:
  CMArray(CMClass *cls, uint64_t limit, CMClass *elementClass)
      : CMObject(kKindArray, cls), limit_(limit), elementClass_(elementClass), cycle_(this) {
    NoteElementClass();
  }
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
    return IsBare(element) ? BoxAt(index) : element;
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
    if (element == Mark(kBareInteger)) return {&words_[index].integer, wordKind_};
    return PlainIntegerWord(element);
  }
  // The word of a Number in its double form at a position made so far (bare, or the
  // position's object), read and stored as a value word; valid until the array next grows.
  // Null for any other position.
  double *RealWordAt(uint32_t index) const {
    if (index >= count_) return nullptr;
    CMObject *element = LoadValueWord(elements_[index]);
    if (element == Mark(kBareDouble) || element == Mark(kBareStoredDouble)) return &words_[index].real;
    if (element == nullptr || IsBare(element) || element->GetKind() != kKindNumber) return nullptr;
    auto *number = static_cast<CMNumber *>(element);
    return number->IsIntegerForm() ? nullptr : const_cast<double *>(number->DoubleWord());
  }
  // The position's object, null for an empty or bare one or one beyond the count.
  CMObject *ObjectAt(uint32_t index) const {
    CMObject *element = index < count_ ? LoadValueWord(elements_[index]) : nullptr;
    return IsBare(element) ? nullptr : element;
  }
  bool IsEmptyOrPast(uint32_t index) const { return index >= count_ || LoadValueWord(elements_[index]) == nullptr; }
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
  // Works out wordKind_ and reals_ from the element class.
  void NoteElementClass();
  bool TakesWords() const { return wordKind_ >= 0 || reals_; }
  // What each position of the capacity takes from the script heap.
  uint64_t SlotBytes() const;
  // What a bare position's word holds: an Integer of the element class, or a Number in its
  // double or 32-bit form, of the element class (as its default is made) or of the class the
  // conversion of a stored value gives (stored).
  enum BareMark : uintptr_t {
    kNotBare = 0,
    kBareInteger = 8,
    kBareDouble = 16,
    kBareInt32 = 24,
    kBareStoredDouble = 32,
    kBareStoredInt32 = 40,
  };
  static CMObject *Mark(BareMark mark) { return reinterpret_cast<CMObject *>(mark); }
  static bool IsBare(const CMObject *element) {
    const auto bits = reinterpret_cast<uintptr_t>(element);
    return bits != 0 && bits <= kBareStoredInt32;
  }
  union BareWord {
    int64_t integer;
    double real;
  };
  static IntegerWord PlainIntegerWord(CMObject *element) {
    if (element == nullptr || IsBare(element) || element->GetKind() != kKindInteger) return {};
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
  // How value (a converted value about to be stored) is kept as a bare word, its word in
  // word; kNotBare for a value kept as it is. The first stored Number's class is taken as
  // the stored one.
  BareMark TakesBare(CMObject *value, BareWord &word);
  // Stores a bare word at a position that holds no object, growing to it; false, nothing
  // stored, when the room is refused or the position holds an object.
  bool StoreBare(uint32_t at, BareWord word, BareMark mark);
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
  // The integer kind of the element class's Integers; -1 where elements are not Integers.
  int32_t wordKind_ = -1;
  // Whether the element class makes Numbers, whose plain elements are bare too.
  bool reals_ = false;
  // The class of the Numbers stored bare that are not of the element class, once met.
  CMClass *storedClass_ = nullptr;
  CMObject **elements_ = nullptr;
  // Beside the table, as long as it, once the array has an element class of bare words.
  BareWord *words_ = nullptr;
  uint64_t limit_;
  CMClass *elementClass_;
  CMCycleMembership cycle_;
};

}  // namespace Calmeth
