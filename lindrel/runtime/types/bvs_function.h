// The script value of a function: a function constant or function pointer. It holds the
// function's code address, its prototype and, for a member-function pointer, its class.
#pragma once

#include <cstdint>

#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

class BVSFunction : public BVSObject {
  BSL_DECLARE_RUNTIME_CLASS(BVSFunction)

 public:
  BVSFunction() : BVSObject(kFunctionKind) {}
  ~BVSFunction() override;

  const wchar_t* GetTypeName() const override;  // "Function"
  BVSObject* IsTypeOf(const wchar_t* name) override;
  BVSObject* Duplicate() override;
  const char* Assign(BVSContextServices* context, BVSObject* source) override;
  const char* UnaryOperation(BVSContextServices* context, std::uint32_t code) override;
  const char* BinaryOperation(BVSContextServices* context, std::uint32_t code,
                              BVSObject* operand) override;
  const char* Compare(BVSContextServices* context, std::int32_t* truth, std::uint32_t code,
                      BVSObject* operand) override;
  const char* ToBoolean(std::int32_t* truth) override;
  const char* ToInteger(std::int64_t* value) override;
  // The 8 address bytes; a short write or read is reported.
  const char* Serialize(BSLFileObject* file, BVSContextServices* context) override;
  const char* Deserialize(BSLFileObject* file, BVSContextServices* context) override;
  // The address as 16 upper-case hexadecimal digits.
  const char* DumpObject(EStreamBuffer* out, std::uint32_t level, BVSContextServices* context) override;

  std::uint64_t GetAddress() const { return address_; }
  void SetAddress(std::uint64_t address) { address_ = address; }
  BVSClassInfo* GetOwningClass() const { return owningClass_; }
  void SetOwningClass(BVSClassInfo* info) { owningClass_ = info; }
  BVSPrototypeInfo& GetPrototype() { return prototype_; }
  const BVSPrototypeInfo& GetPrototype() const { return prototype_; }

  static const char kUndefinedUnary[];       // "定義されていない単項演算子です"
  static const char kUndefinedBinary[];      // "定義されていない二項演算子です"
  static const char kUndefinedComparison[];  // "定義されていない比較演算子です"
  static const char kSaveFailed[];           // "オブジェクトの保存に失敗しました。"
  static const char kLoadFailed[];           // "オブジェクトの読み込みに失敗しました。"

 private:
  std::uint64_t address_ = 0;
  BVSPrototypeInfo prototype_;
  BVSClassInfo* owningClass_ = nullptr;
};
