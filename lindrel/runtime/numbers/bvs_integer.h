// The game script's integer: a 64-bit value and the mask of its declared kind (int8 ... uint64,
// boolean, or the full 64-bit Integer). Every operation normalises its result to the kind.
#pragma once

#include <cstdint>

#include "lindrel/runtime/objects/bvs_object.h"

class BVSInteger : public BVSObject {
  BSL_DECLARE_RUNTIME_CLASS(BVSInteger)

 public:
  static constexpr int64_t kInt8 = static_cast<int64_t>(0x800000000000007FULL);
  static constexpr int64_t kUInt8 = 0xFF;
  static constexpr int64_t kInt16 = static_cast<int64_t>(0x8000000000007FFFULL);
  static constexpr int64_t kUInt16 = 0xFFFF;
  static constexpr int64_t kInt32 = static_cast<int64_t>(0x800000007FFFFFFFULL);
  static constexpr int64_t kUInt32 = 0xFFFFFFFF;
  static constexpr int64_t kUInt64 = 0x7FFFFFFFFFFFFFFF;
  static constexpr int64_t kBoolean = static_cast<int64_t>(0x8000000000000000ULL);
  static constexpr int64_t kFull = -1;

  explicit BVSInteger(int64_t value = 0, int64_t mask = kFull);
  ~BVSInteger() override;

  // From the context's integer pool (or new); value and mask stored as given.
  static BVSInteger *Create(BVSContextServices *context, int64_t value, int64_t mask);
  // A result r normalised for mask m: the kept bits, the rest copies of the kept sign bit. In
  // line: every store into an Integer takes it.
  static int64_t Normalize(int64_t r, int64_t mask) {
    const uint64_t kept = static_cast<uint64_t>(r) & static_cast<uint64_t>(mask);
    const uint64_t sign = (kept >> 63) != 0 ? ~uint64_t{0} : 0;
    return static_cast<int64_t>(kept | (sign & ~static_cast<uint64_t>(mask)));
  }

  int64_t GetValue() const { return value_; }
  int64_t GetMask() const { return mask_; }
  void SetValue(int64_t value) { value_ = Normalize(value, mask_); }
  void Set(int64_t value, int64_t mask) {
    value_ = value;
    mask_ = mask;
  }
  int32_t GetTypeCode() const;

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
  const char *ToBoolean(int32_t *truth) override;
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

  // `value` as text in a radix and width (the Format member).
  static EWideString FormatValue(int64_t value, int32_t radix, bool hasRadix, int32_t width);
  // The same text written into `out` (room for any width the member takes); its length.
  static constexpr uint32_t kFormatRoom = 256;
  static uint32_t FormatInto(wchar_t (&out)[kFormatRoom], int64_t value, int32_t radix, bool hasRadix,
                             int32_t width);

 private:
  int32_t RotationWidth() const;

  int64_t value_;
  int64_t mask_;
  struct {
    BVSInteger *owner;
    void *functions[4];
  } interface_ = {};
};

// Reads an integer argument: through references; an Integer's low 32 bits, another object's
// ToInteger; a chain without an object gives 0. Null, or the failure message.
const char *ReadIntegerArgument(BVSObject *argument, int32_t *value);
// True when the object counts as a real operand (a Real, or a pointer reference to a real).
bool IsRealOperand(BVSObject *object);
