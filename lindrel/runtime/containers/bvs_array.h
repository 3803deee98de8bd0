// The game script's array: an ordered list of owned elements that grows on demand. A template
// makes it typed (new elements are copies of it, assignment converts element by element) and
// a declared size bounds its indexes; a multi-dimensional array is an array whose template is
// an array. Indexes are compared unsigned, so a negative index is never inside a bound.
#pragma once

#include <cstdint>

#include "lindrel/runtime/containers/array_numbers.h"
#include "lindrel/runtime/objects/bvs_object.h"

class BVSArray : public BVSObject {
  BSL_DECLARE_RUNTIME_CLASS(BVSArray)

 public:
  // The declared size of a new array: every non-negative 32-bit index.
  static constexpr uint32_t kUnbounded = 0x80000000u;
  static constexpr uint32_t kMemberCount = 10;

  BVSArray();
  ~BVSArray() override;

  // Every element as the object it is (the plain numbers below made objects first).
  ObjectList &Elements() {
    if (numbers_ != nullptr) [[unlikely]] MakeElementObjects();
    return elements_;
  }
  // The elements that are objects so far (a slot kept as a plain number is null here).
  const ObjectList &ObjectElements() const { return elements_; }
  uint32_t GetCount() const { return elements_.count; }
  // No element, whether as an object or as a plain number.
  bool HoldsNothing() const { return numbers_ == nullptr && elements_.count == 0; }
  BVSObject *GetTemplate() const { return template_; }
  // Takes ownership; the old template is deleted.
  void SetTemplate(BVSObject *elementTemplate);
  uint32_t GetDeclaredSize() const { return declaredSize_; }
  void SetDeclaredSize(uint32_t size) { declaredSize_ = size; }

  // Prepares a declared array of `count` dimensions; takes ownership of the template.
  void SetDimensions(const int32_t *sizes, int32_t count, BVSObject *elementTemplate);
  // Appends element copies of source's elements from start (count -1: to its end). False
  // when storage could not be had (nothing appended then).
  bool AppendArray(BVSArray *source, uint32_t start, int32_t count);
  // Releases the range to the context and closes the gap (negative start 0, negative count
  // to the end).
  void RemoveElements(BVSContextServices *context, int32_t start, int32_t count);
  // Element-wise assignment through the template.
  const char *AssignElements(BVSContextServices *context, BVSArray *source);
  // Deletes every element and empties the array.
  void DeleteElements();
  // The compiler's array constants: the elements' common type becomes the template (a copy
  // of the first element) when every element up to the first structure has that type;
  // otherwise, and for an empty array, the array stays as it was.
  void UpdateCommonElementType();

  const wchar_t *GetTypeName() const override;
  BVSObject *Duplicate() override;
  const char *Assign(BVSContextServices *context, BVSObject *source) override;
  const char *UnaryOperation(BVSContextServices *context, uint32_t code) override;
  const char *BinaryOperation(BVSContextServices *context, uint32_t code,
                              BVSObject *operand) override;
  const char *Compare(BVSContextServices *context, int32_t *truth, uint32_t code,
                      BVSObject *operand) override;
  const char *ResolveElementIndex(int32_t *elementIndex, int32_t subscript) override;
  const char *ResolveElementName(int32_t *elementIndex, const wchar_t *name) override;
  BVSObject *GetElementAt(int32_t elementIndex) override;
  BVSObject *SetElementAt(int32_t elementIndex, BVSObject *value) override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  const char *SizeOf(int64_t *size) override;
  void LinkChildren() override;
  void NotifyReferences(BVSContextServices *context) override;
  const char *ResolveLoadedReferences(BVSContextServices *context) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *DumpObject(EStreamBuffer *out, uint32_t level, BVSContextServices *context) override;
  void Recycle(BVSContextServices *context) override;
  void *QueryInterface(const wchar_t *id) override;

  // A typed Integer or Real array (its template exactly one of them) keeps the values of
  // elements no one holds as plain numbers, which the number steps read and store in place.
  // Element `index` (resolved) as such a number, made on first touch as GetElementAt would make
  // it: its value bits (an int64 or a double), with `numbers` telling which and the Integer's
  // width; null when the element is an object (or this array keeps no numbers, or storage
  // could not be had), which GetElementAt then hands out.
  uint64_t *PlainElementAt(uint32_t index, ArrayNumbers *&numbers) {
    if (numbers_ != nullptr && numbers_->Has(index)) [[likely]] {
      numbers = numbers_;
      return &numbers_->At(index);
    }
    return FirstPlainElementAt(index, numbers);
  }

  // Messages of the array.
  static const char kOutOfBounds[];     // "配列の境界を越えています。"
  static const char kDeclaredSize[];    // "配列境界サイズを超えています。"
  static const char kLoadFailed[];      // "配列オブジェクトの読み込みに失敗しました。"
  static const char kOutOfMemory[];     // "メモリが不足しています。"

 protected:
  explicit BVSArray(int32_t kind);
  // The element list as stored, for a kind that never keeps plain numbers.
  ObjectList &StoredElements() { return elements_; }

 private:
  // Makes every kept number its element's object; what needs the elements as objects (a save,
  // a copy, members, the element list handed out) calls it first.
  void MakeElementObjects();
  // PlainElementAt for an element not kept yet.
  uint64_t *FirstPlainElementAt(uint32_t index, ArrayNumbers *&numbers);
  // The block for a first plain number, when the template allows one.
  ArrayNumbers *NumbersForTemplate();

  ObjectList elements_;
  ArrayNumbers *numbers_ = nullptr;
  BVSObject *template_ = nullptr;
  uint32_t declaredSize_ = kUnbounded;
  struct {
    BVSArray *owner;
    void *functions[6];
  } interface_ = {};
};

// The plug-in interface record's functions, reached through the address handed out.
namespace BVSArrayInterface {
void Fill(void **functions);
}  // namespace BVSArrayInterface
