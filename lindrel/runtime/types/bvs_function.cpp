/*
 * Implements a script value that behaves as a code address with a prototype and an owning class
 * attached. Duplication and assignment from another function carry all three parts, while integer
 * assignment, saving and loading touch the address alone. Conversions read the address, and the
 * unary, binary and comparison operators answer with an error message. Methods that return text
 * report success as null.
 */
#include "lindrel/runtime/types/bvs_function.h"

#include <new>

#include "base/bsl_file_object.h"
#include "base/e_stream_buffer.h"
#include "lindrel/runtime/objects/context_services.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSFunction, "BVSFunction", BVSObject)

const char BVSFunction::kUndefinedUnary[] = "定義されていない単項演算子です";
const char BVSFunction::kUndefinedBinary[] = "定義されていない二項演算子です";
const char BVSFunction::kUndefinedComparison[] = "定義されていない比較演算子です";
const char BVSFunction::kSaveFailed[] = "オブジェクトの保存に失敗しました。";
const char BVSFunction::kLoadFailed[] = "オブジェクトの読み込みに失敗しました。";

BVSFunction::~BVSFunction() = default;

const wchar_t* BVSFunction::GetTypeName() const { return L"Function"; }

// The name must be exactly Function; a null name gives null.
BVSObject* BVSFunction::IsTypeOf(const wchar_t* name) {
  return name != nullptr && EWideString::Compare(name, L"Function") == 0 ? this : nullptr;
}

BVSObject* BVSFunction::Duplicate() {
  auto* copy = new (std::nothrow) BVSFunction;
  if (copy == nullptr) return nullptr;
  copy->address_ = address_;
  // The class pointer is shared with the original, whereas the prototype is copied in depth.
  copy->owningClass_ = owningClass_;
  copy->prototype_.Assign(prototype_);
  return copy;
}

// The source is first followed through references. A function replaces address, class and
// prototype; another object is converted to an integer that replaces the address and leaves class
// and prototype as they were. An error return leaves this value unchanged and does not release the
// source.
const char* BVSFunction::Assign(BVSContextServices* context, BVSObject* source) {
  BVSObject* object = FollowReferences(source);
  if (object == nullptr) return BVSMessage::kNoSource;
  if (BVSFunction* function = BSLCast<BVSFunction>(object)) {
    if (function != this) {
      address_ = function->address_;
      owningClass_ = function->owningClass_;
      prototype_.Assign(function->prototype_);
    }
  } else {
    std::int64_t value = 0;
    if (const char* message = object->ToInteger(&value)) return message;
    address_ = static_cast<std::uint64_t>(value);
  }
  // The object released is the one passed in, not the one its references led to.
  if (context != nullptr) context->ReleaseTemporary(source);
  return nullptr;
}

const char* BVSFunction::UnaryOperation(BVSContextServices*, std::uint32_t) { return kUndefinedUnary; }

const char* BVSFunction::BinaryOperation(BVSContextServices*, std::uint32_t, BVSObject*) {
  return kUndefinedBinary;
}

const char* BVSFunction::Compare(BVSContextServices*, std::int32_t*, std::uint32_t, BVSObject*) {
  return kUndefinedComparison;
}

// A non-zero address gives -1 rather than 1.
const char* BVSFunction::ToBoolean(std::int32_t* truth) {
  *truth = address_ != 0 ? -1 : 0;
  return nullptr;
}

const char* BVSFunction::ToInteger(std::int64_t* value) {
  *value = static_cast<std::int64_t>(address_);
  return nullptr;
}

const char* BVSFunction::Serialize(BSLFileObject* file, BVSContextServices*) {
  std::uint8_t bytes[8];
  // Lowest byte first, whatever the machine's byte order: address 0x1234 is written as 34 12 and
  // six zero bytes.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(address_ >> (8 * i));
  return file != nullptr && file->Write(bytes, 8) == 8 ? nullptr : kSaveFailed;
}

const char* BVSFunction::Deserialize(BSLFileObject* file, BVSContextServices*) {
  std::uint8_t bytes[8];
  if (file == nullptr || file->Read(bytes, 8) != 8) return kLoadFailed;  // address unchanged
  std::uint64_t address = 0;
  // Starts with the highest byte so that the shifts undo the order used by Serialize.
  for (int i = 7; i >= 0; --i) address = (address << 8) | bytes[i];
  address_ = address;
  return nullptr;
}

const char* BVSFunction::DumpObject(EStreamBuffer* out, std::uint32_t, BVSContextServices*) {
  static const char kDigits[] = "0123456789ABCDEF";
  char text[16];
  // The shift runs from 60 down to 0, highest digit first: 0x1A gives fourteen zeros and then 1A.
  for (int i = 0; i < 16; ++i) text[i] = kDigits[(address_ >> (60 - 4 * i)) & 0xF];
  // Exactly 16 characters are written, with no terminator.
  out->Write(text, sizeof text);
  return nullptr;
}
