// A reference to one number stored in a buffer. It keeps the buffer and the byte offset and
// finds the address on every use, so a buffer that grew into a new block is read where the
// number is now.
#pragma once

#include "calmeth/values/object/cm_object.h"

namespace Calmeth {

class CMArrayBuffer;

class CMReferenceNumber : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMReferenceNumber)

 public:
  // Takes over the caller's reference of buffer.
  CMReferenceNumber(CMClass *cls, CMArrayBuffer *buffer, uint64_t offset, uint32_t type);
  ~CMReferenceNumber() override;

  // Takes over the caller's reference of buffer; the previous one is released.
  void Attach(CMArrayBuffer *buffer, uint64_t offset, uint32_t type);
  uint32_t GetElementType() const { return type_; }
  CMArrayBuffer *GetBuffer() const { return buffer_; }
  // The number's address, or null when detached or outside the buffer's view now.
  uint8_t *Address() const;

  const wchar_t *GetScriptClassName() override;
  CMObject *IsInstanceOfName(const wchar_t *className) override;
  bool IsInteger() override;
  bool IsNumber() override;
  bool IsString() override;
  bool IsObject() override;
  bool GetInteger(int64_t &out) override;
  bool GetNumber(double &out) override;
  bool GetBoolean() override;
  bool ToText(SSystem::SString &out) override;
  bool Equals(CMObject *other) override;
  void ResetForReuse(CMContext *ctx) override;
  CMObject *Clone(CMContext *ctx) override;
  CMObject *CloneDeep(CMContext *ctx) override;
  CMObject *UnaryPlus(CMContext *ctx) override;
  CMObject *Negate(CMContext *ctx) override;
  CMObject *BitNot(CMContext *ctx) override;
  CMObject *Increment(CMContext *ctx) override;
  CMObject *Decrement(CMContext *ctx) override;
  CMObject *Multiply(CMContext *ctx, CMObject *other) override;
  CMObject *Divide(CMContext *ctx, CMObject *other) override;
  CMObject *Modulo(CMContext *ctx, CMObject *other) override;
  CMObject *Add(CMContext *ctx, CMObject *other) override;
  CMObject *Subtract(CMContext *ctx, CMObject *other) override;
  CMObject *ShiftLeft(CMContext *ctx, CMObject *other) override;
  CMObject *ShiftRight(CMContext *ctx, CMObject *other) override;
  CMObject *ShiftRightUnsigned(CMContext *ctx, CMObject *other) override;
  CMObject *BitAnd(CMContext *ctx, CMObject *other) override;
  CMObject *BitOr(CMContext *ctx, CMObject *other) override;
  CMObject *BitXor(CMContext *ctx, CMObject *other) override;
  CMObject *Equal(CMContext *ctx, CMObject *other) override;
  CMObject *NotEqual(CMContext *ctx, CMObject *other) override;
  CMObject *GreaterOrEqual(CMContext *ctx, CMObject *other) override;
  CMObject *Greater(CMContext *ctx, CMObject *other) override;
  CMObject *LessOrEqual(CMContext *ctx, CMObject *other) override;
  CMObject *Less(CMContext *ctx, CMObject *other) override;
  CMObject *Assign(CMContext *ctx, CMObject *value) override;

 private:
  bool IsFloating() const;
  // The arithmetic operators: integer when both sides are, else doubles.
  CMObject *Arithmetic(CMContext *ctx, CMObject *other, int32_t op);
  // Operators whose other side is always read as an integer.
  CMObject *IntegerOperation(CMContext *ctx, CMObject *other, int32_t op);
  CMObject *Comparison(CMContext *ctx, CMObject *other, int32_t op);
  CMObject *Step(CMContext *ctx, int64_t delta);

  CMArrayBuffer *buffer_;
  uint64_t offset_;
  uint32_t type_;
};

}  // namespace Calmeth
