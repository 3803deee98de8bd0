// References into an object's bytes. A pointer reference designates a typed value (byte
// offset, element type) inside its target's memory: reading loads it, assignment stores it,
// operators act on it in place. A pointer is the same designation as a value: its operators
// move it and compare pointers, and it can be made from a machine address. Both reach the
// bytes only through the target's LockMemory and UnlockMemory.
#pragma once

#include <cstdint>

#include "lindrel/runtime/references/bvs_reference.h"

class BVSPointerReference : public BVSReference {
  BSL_DECLARE_RUNTIME_CLASS(BVSPointerReference)

 public:
  BVSPointerReference();
  ~BVSPointerReference() override;

  int32_t GetByteOffset() const { return byteOffset_; }
  void SetByteOffset(int32_t offset) { byteOffset_ = offset; }
  int32_t GetElementType() const { return elementType_; }
  void SetElementType(int32_t type) { elementType_ = type; }
  uint8_t GetFlag() const { return flag_; }
  void SetFlag(uint8_t flag) { flag_ = flag; }

  // The loaded value; false when there is no target or the target refuses the range.
  bool LoadInteger(int64_t *value);
  bool LoadReal(double *value);
  // Null, or the store message.
  const char *StoreInteger(int64_t value);
  const char *StoreReal(double value);

  BVSMovena2::SegmentDescriptor *GetMemoryBlock(BVSMovena2::SegmentDescriptor &descriptor) override;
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
  const char *ToBoolean(int32_t *truth) override;
  const char *SizeOf(int64_t *size) override;
  const char *ToInteger(int64_t *value) override;
  const char *ToReal(double *value) override;
  const char *ToString(EWideString *text) override;
  void *LockMemory(int32_t byteOffset, int32_t byteLength, bool forWrite) override;
  void UnlockMemory(int32_t byteOffset, int32_t byteLength, void *address, bool forWrite) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *DumpObject(EStreamBuffer *out, uint32_t level, BVSContextServices *context) override;
  void Recycle(BVSContextServices *context) override;

  static const char kLoadInteger[];   // "ロード先の整数ポインタが無効です"
  static const char kLoadReal[];      // "ロード先の実数ポインタが無効です"
  static const char kStoreInteger[];  // "ストア先の整数ポインタが無効です"
  static const char kStoreReal[];     // "ストア先の実数ポインタが無効です"
  static const char kBadType[];       // "無効なポインタ型です"

 protected:
  explicit BVSPointerReference(int32_t kind);

  // One locked access of the element's bytes through the target.
  template <class T, class Load>
  bool LoadValue(T *value, Load load);
  template <class T, class Store>
  const char *StoreValue(T value, Store store, const char *failure);

  int32_t byteOffset_ = 0;
  int32_t elementType_ = 0;
  uint8_t flag_ = 0;
};

class BVSPointer : public BVSPointerReference {
  BSL_DECLARE_RUNTIME_CLASS(BVSPointer)

 public:
  BVSPointer();
  ~BVSPointer() override;

  const wchar_t *GetTypeName() const override;
  BVSObject *Duplicate() override;
  const char *Assign(BVSContextServices *context, BVSObject *source) override;
  const char *UnaryOperation(BVSContextServices *context, uint32_t code) override;
  const char *BinaryOperation(BVSContextServices *context, uint32_t code,
                              BVSObject *operand) override;
  const char *Compare(BVSContextServices *context, int32_t *truth, uint32_t code,
                      BVSObject *operand) override;
  const char *ToBoolean(int32_t *truth) override;
  const char *SizeOf(int64_t *size) override;

 private:
  // A copy to the same target with the same view and designation (pooled when possible).
  BVSPointer *Copy(BVSContextServices *context);
};
