// The script's "Global": an array whose elements have names. It holds an image's global
// variables; the compiler adds named elements, scripts reach them by name or by index and
// ask for the count, an element's name and whether a name is there. The names are saved
// ahead of the array.
#pragma once

#include <cstdint>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/source/bvs_str_tag_array.h"

class BVSGlobal : public BVSArray {
  BSL_DECLARE_RUNTIME_CLASS(BVSGlobal)

 public:
  BVSGlobal();
  ~BVSGlobal() override;

  // Appends the object (taken) as the last element, named by a copy of name (null: unnamed).
  bool AddElement(const wchar_t *name, BVSObject *object);
  // Deletes every element, last first, and every name.
  void DeleteContents();
  // The element's name, or null.
  const wchar_t *GetElementName(uint32_t index) const;
  // An object deleted with the Global (taken; the previous one is deleted).
  void SetCompanion(BVSObject *companion);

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
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *DumpObject(EStreamBuffer *out, uint32_t level, BVSContextServices *context) override;

  static const char kNoAssignment[];   // "定義されていない代入操作です。"
  static const char kNoUnary[];        // "定義されていない単項演算子です。"
  static const char kNoArithmetic[];   // "定義されていない演算操作です。"
  static const char kNoComparison[];   // "定義されていない比較操作です。"
  static const char kOutOfRange[];     // "指標が範囲外です。"
  static const char kUndefinedCall[];  // "定義されていない関数の呼び出しです。"

 private:
  BVSStrBufTagArray names_;
  BVSObject *companion_ = nullptr;
};
