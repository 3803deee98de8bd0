/*
 * Carries out script arithmetic, comparison, maths functions, conversion and storage for a value
 * held as one double. Operands arrive as BVSObject pointers and are turned into doubles through
 * their virtual ToReal, so the operators need no knowledge of the other type. Operators change
 * this object in place and report failure by returning a message, with null meaning success;
 * member functions leave the value alone and push a result on the context. Integer results go
 * through RoundToInteger, which keeps NaN and huge values from reaching an undefined cast.
 */
#include "lindrel/runtime/numbers/bvs_real.h"

#include <cmath>
#include <new>

#include "base/bsl_file_object.h"
#include "base/e_stream_buffer.h"
#include "base/e_string.h"
#include "base/e_wide_string.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/setup/member_names.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSReal, "BVSReal", BVSObject)

namespace {

// self is the address of interface_.functions[0], as handed out by QueryInterface. The owner
// pointer sits directly before that array, so stepping back one pointer finds the BVSReal. Putting
// a field between owner and functions would break both accessors.
double InterfaceGet(void *self) {
  return (*reinterpret_cast<BVSReal **>(static_cast<char *>(self) - sizeof(void *)))->GetValue();
}
void InterfaceSet(void *self, double value) {
  (*reinterpret_cast<BVSReal **>(static_cast<char *>(self) - sizeof(void *)))->SetValue(value);
}

const char kNoSourceReal[] = "代入元のオブジェクトが存在しません。";

// A real argument: a Real's value, another object's ToReal; a chain without an object keeps
// the default.
const char *ReadRealArgument(BVSObject *argument, double *value) {
  // An empty chain counts as success and leaves *value untouched, so the caller must store its
  // default there first.
  BVSObject *object = FollowReferences(argument);
  if (object == nullptr) return nullptr;
  if (object->ToReal(value) != nullptr) return "実数型引数に不正な型のオブジェクトが渡されました。";
  return nullptr;
}

}  // namespace

BVSReal::BVSReal(double value, int32_t realKind)
    : BVSObject(BVSKind::kReal), realKind_(realKind), value_(value) {}
BVSReal::~BVSReal() = default;

BVSReal *BVSReal::Create(BVSContextServices *context, double value) {
  // A pooled object still holds its previous number, so value_ has to be overwritten before it is
  // returned.
  auto *real = static_cast<BVSReal *>(TakePooled(context, BVSKind::kReal, BSL_RUNTIME_CLASS(BVSReal)));
  if (real == nullptr) return new BVSReal(value);
  real->value_ = value;
  return real;
}

int64_t BVSReal::RoundToInteger(double value) {
  // NaN is taken out first because it fails both range comparisons below and would reach the cast,
  // which is undefined for it.
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  // The literal is not representable as a double and becomes 2^63, one past INT64_MAX. Using >=
  // therefore catches that value too, and whatever reaches the cast fits. For ordinary input, 2.5
  // gives 3 and -2.5 gives -3.
  if (rounded >= 9223372036854775807.0) return INT64_MAX;
  if (rounded <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(rounded);
}

BVSMovena2::SegmentDescriptor *BVSReal::GetMemoryBlock(BVSMovena2::SegmentDescriptor &descriptor) {
  return ValueMemoryBlock(descriptor, &value_);
}

const wchar_t *BVSReal::GetTypeName() const { return L"Real"; }
BVSObject *BVSReal::Duplicate() { return new (std::nothrow) BVSReal(value_, realKind_); }

// Only the number is taken over; realKind_ stays, so a float variable still reports itself as
// float after assignment from a Real. On failure the old value remains.
const char *BVSReal::Assign(BVSContextServices *context, BVSObject *source) {
  BVSObject *object = FollowReferences(source);
  if (object == nullptr) return kNoSourceReal;
  double y = 0;
  if (const char *message = object->ToReal(&y)) return message;
  value_ = y;
  // The release comes after the value has been read, because the source may not be used once it is
  // handed back. The test against this keeps a self-assignment from giving away the object being
  // assigned to.
  if (context != nullptr && source != this) context->ReleaseTemporary(source);
  return nullptr;
}

const char *BVSReal::UnaryOperation(BVSContextServices *, uint32_t code) {
  if (code == BVSOp::kPlus) return nullptr;
  if (code == BVSOp::kNegate) {
    value_ = -value_;
    return nullptr;
  }
  return "定義されていない Real 型の単項演算子です。";
}

const char *BVSReal::BinaryOperation(BVSContextServices *context, uint32_t code,
                                     BVSObject *operand) {
  BVSObject *object = FollowReferences(operand);
  if (object == nullptr) return kNoSourceReal;
  // The operand is read in full before value_ changes, so x += x works: with 3 in both places, y
  // is 3 and the result 6.
  double y = 0;
  if (const char *message = object->ToReal(&y)) return message;
  switch (code) {
    case BVSOp::kAdd: value_ += y; break;
    case BVSOp::kSubtract: value_ -= y; break;
    case BVSOp::kMultiply: value_ *= y; break;
    // Division by zero raises no message; it follows floating-point rules, so 1/0 gives infinity
    // and 0/0 gives NaN.
    case BVSOp::kDivide: value_ /= y; break;
    default: return "定義されていない Real 型の演算です。";
  }
  if (context != nullptr && operand != this) context->ReleaseTemporary(operand);
  return nullptr;
}

const char *BVSReal::Compare(BVSContextServices *, int32_t *truth, uint32_t code,
                             BVSObject *operand) {
  if (operand == nullptr) return kNoSourceReal;
  double y = 0;
  if (const char *message = operand->ToReal(&y)) return message;
  // Codes past the last comparison stop here with *truth unwritten, since CompareReals would treat
  // them as "greater or equal".
  if (code > BVSOp::kGreaterEqual) return nullptr;
  *truth = CompareReals(code, value_, y) ? -1 : 0;
  return nullptr;
}

const char *BVSReal::ResolveMemberFunction(BVSContextServices *, int32_t *functionIndex,
                                          const wchar_t *name) {
  return BVSRuntime::ResolveMember(BVSRuntime::MemberTable::kReal, name, functionIndex);
}

const char *BVSReal::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                          ObjectList &arguments) {
  // The unsigned cast folds two checks into one: a negative index becomes a huge number and is
  // rejected along with 13 and above.
  if (static_cast<uint32_t>(functionIndex) >= 13) {
    return "不正なメンバ関数を呼び出そうとしています。";
  }
  // The count includes slot 0, as the first explicit argument is read from items[1]. A function
  // without arguments thus expects 1, the power function 2, and the logarithm and arctangent
  // accept either.
  const uint32_t count = arguments.count;
  const bool optional = functionIndex == 2 || functionIndex == 10;
  const bool required = functionIndex == 3;
  if (required ? count != 2 : optional ? (count != 1 && count != 2) : count != 1) {
    return BVSMessage::kArgumentCount;
  }
  // This default survives when the second argument is a reference to nothing: the logarithm then
  // uses base 10, so 1000 gives about 3.
  double argument = functionIndex == 2 ? 10.0 : 1.0;
  if (count == 2) {
    if (const char *m = ReadRealArgument(arguments.items[1], &argument)) return m;
  }
  const double v = value_;
  double r = 0;
  switch (functionIndex) {
    case 0: r = v * 3.14159265359; break;
    case 1: r = std::fabs(v); break;
    case 2:
      if (count == 1) {
        context->PushObject(new BVSReal(std::log(v)));
        return nullptr;
      }
      r = std::log(v) / std::log(argument);
      break;
    case 3: r = std::pow(v, argument); break;
    case 4: r = std::sqrt(v); break;
    case 5: r = std::sin(v); break;
    case 6: r = std::cos(v); break;
    case 7: r = std::tan(v); break;
    case 8: r = std::asin(v); break;
    case 9: r = std::acos(v); break;
    case 10: r = count == 2 ? std::atan2(v, argument) : std::atan(v); break;
    case 11:
      context->PushNewInteger(RoundToInteger(v));
      return nullptr;
    default:
      // Flooring first makes -1.5 become -2; the rounding that follows changes nothing more and
      // only adds the NaN and range handling.
      context->PushNewInteger(RoundToInteger(std::floor(v)));
      return nullptr;
  }
  context->PushObject(Create(context, r));
  return nullptr;
}

const char *BVSReal::SizeOf(int64_t *size) {
  *size = realKind_ == kFloat ? 4 : 8;
  return nullptr;
}

const wchar_t *BVSReal::GetValueTypeName() {
  return realKind_ == kFloat ? L"float" : realKind_ == kDouble ? L"double" : L"Real";
}

const char *BVSReal::ToInteger(int64_t *value) {
  *value = RoundToInteger(value_);
  return nullptr;
}
const char *BVSReal::ToReal(double *value) {
  *value = value_;
  return nullptr;
}
const char *BVSReal::ToString(EWideString *text) {
  *text = EWideString(value_, 0);
  return nullptr;
}

void *BVSReal::LockMemory(int32_t byteOffset, int32_t byteLength, bool) {
  // The pointer leads into value_ itself, so a write through it changes the number at once.
  return LockValueBytes(&value_, byteOffset, byteLength);
}

const char *BVSReal::Serialize(BSLFileObject *file, BVSContextServices *) {
  // Only the eight raw bytes are written, without the precision code, so a saved float comes back
  // from Deserialize as a plain Real with size 8.
  return file->Write(&value_, 8) == 8 ? nullptr : "実数値の書き出しに失敗しました。";
}

const char *BVSReal::Deserialize(BSLFileObject *file, BVSContextServices *) {
  // Reading into a local keeps the object unchanged when the file ends early.
  double value = 0;
  if (file->Read(&value, 8) != 8) return "実数値の読み込みに失敗しました。";
  value_ = value;
  realKind_ = kPlain;
  return nullptr;
}

const char *BVSReal::DumpObject(EStreamBuffer *out, uint32_t, BVSContextServices *) {
  EString text;
  text.FormatReal(value_, 0);
  out->Write(text.GetText(), text.GetLength());
  return nullptr;
}

void *BVSReal::QueryInterface(const wchar_t *id) {
  if (InterfaceIdEquals(id, "BVS_REAL_INTERFACE")) {
    // The table is filled on each request and lives inside this object, so the returned pointer is
    // valid only as long as the object is.
    interface_.owner = this;
    interface_.functions[0] = reinterpret_cast<void *>(&InterfaceGet);
    interface_.functions[1] = reinterpret_cast<void *>(&InterfaceSet);
    return &interface_.functions[0];
  }
  return BVSObject::QueryInterface(id);
}
