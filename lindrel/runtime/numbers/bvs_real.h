// The game script's real number: a double and its precision code (5 Real, 19 float, 20
// double), which only changes the reported type name and size.
#pragma once

#include <cstdint>

#include "lindrel/runtime/objects/bvs_object.h"

class BVSReal : public BVSObject {
  BSL_DECLARE_RUNTIME_CLASS(BVSReal)

 public:
  static constexpr int32_t kPlain = 5;
  static constexpr int32_t kFloat = 19;
  static constexpr int32_t kDouble = 20;

  explicit BVSReal(double value = 0.0, int32_t realKind = kPlain);
  ~BVSReal() override;

  // From the context's real pool (its precision code kept) or new.
  static BVSReal *Create(BVSContextServices *context, double value);

  double GetValue() const { return value_; }
  void SetValue(double value) { value_ = value; }
  int32_t GetRealKind() const { return realKind_; }

  BVSMovena2::SegmentDescriptor *GetMemoryBlock(BVSMovena2::SegmentDescriptor &descriptor) override;
  const wchar_t *GetTypeName() const override;
  BVSObject *Duplicate() override;
  const char *Assign(BVSContextServices *context, BVSObject *source) override;
  const char *UnaryOperation(BVSContextServices *context, uint32_t code) override;
  const char *BinaryOperation(BVSContextServices *context, uint32_t code,
                              BVSObject *operand) override;
  const char *Compare(BVSContextServices *context, int32_t *truth, uint32_t code,
                      BVSObject *operand) override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  const char *SizeOf(int64_t *size) override;
  const wchar_t *GetValueTypeName() override;
  const char *ToInteger(int64_t *value) override;
  const char *ToReal(double *value) override;
  const char *ToString(EWideString *text) override;
  void *LockMemory(int32_t byteOffset, int32_t byteLength, bool forWrite) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *DumpObject(EStreamBuffer *out, uint32_t level, BVSContextServices *context) override;
  void *QueryInterface(const wchar_t *id) override;

  // Nearest integer, halves away from zero; NaN gives 0, values beyond the 64-bit range the
  // nearest end.
  static int64_t RoundToInteger(double value);

 private:
  int32_t realKind_;
  double value_;
  struct {
    BVSReal *owner;
    void *functions[2];
  } interface_ = {};
};
