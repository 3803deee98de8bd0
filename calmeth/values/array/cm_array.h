// An array value: an ordered table of elements with a length limit and, for typed arrays,
// the class every stored value is converted to.
#pragma once

#include <vector>

#include "calmeth/values/object/cm_cycle_registry.h"
#include "calmeth/values/object/cm_object.h"

namespace Calmeth {

class CMArray : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMArray)

 public:
  CMArray(CMClass *cls, uint64_t limit, CMClass *elementClass)
      : CMObject(kKindArray, cls), limit_(limit), elementClass_(elementClass), cycle_(this) {}
  ~CMArray() override;

  uint64_t GetLimit() const { return limit_; }
  void SetLimit(uint64_t limit) { limit_ = limit; }
  CMClass *GetElementClass() const { return elementClass_; }
  void SetElementClass(CMClass *cls) { elementClass_ = cls; }
  uint32_t GetCapacity() const { return capacity_; }
  // The element at a position without a new reference; null beyond the count.
  CMObject *ElementAt(uint32_t index) const { return index < count_ ? elements_[index] : nullptr; }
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
  CMObject **elements_ = nullptr;
  uint64_t limit_;
  CMClass *elementClass_;
  CMCycleMembership cycle_;
};

}  // namespace Calmeth
