// The conversion workers: naked references and views, numeric conversions of naked values
// (with integer narrowing), constant casts of constant expressions and the refusal text.
#include <string>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/conversions/conversion_support.h"
#include "lindrel/compiler/expressions/conversions/naked_integer_width.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "vm/core/instruction_set.h"

using namespace BVSExpressions;
using namespace BVSConversions;

namespace {

// Converts operands for naked mode and casts constants for constant expressions.
// ConvertNakedBasicType works on a copy of the source record: it reads through references,
// converts the value, then gives the result a duplicate of the target type and the copy's storage.
// PropagateConstant then carries a compile-time value across, and for integers NarrowNakedInteger
// must run after it to cut that value or the register to the target range. ConvertImmediate emits
// no code and builds a new value object instead. Failures come back as message text, and the
// composed ones may live in the shared Message member.
constexpr std::uint32_t kTypeAccess = 0x300;

// Opcodes by their names in the machine's instruction table.
enum BaseOpcode : std::uint8_t {
// Each table row becomes one enumerator, k plus its name, and the other columns are dropped. The
// underlying type is one byte, so a code above 255 would not compile.
#define RUXAL_OPCODE(code, name, mnemonic, form, encoder) k##name = code,
  RUXAL_BASE_INSTRUCTIONS(RUXAL_OPCODE)
#undef RUXAL_OPCODE
};

constexpr char kNoReference[] = "naked モードで参照型へ変換出来ません";
constexpr char kBasicInternal[] = "内部エラー：基本型の変換でエラーが発生しました";
// The texts that begin with a space are suffixes: the name of the enumeration or target type is
// put in front of them.
constexpr char kEnumMismatch[] = " 列挙型へ適合しない列挙型の代入です";
constexpr char kEnumValue[] = " 列挙型へ適合しない値の代入です";
constexpr char kNarrowInternal[] = "内部エラー：整数型キャストの対象が整数でありません";
constexpr char kImmediateReference[] = "即値は参照型へ変換できません";
constexpr char kImmediatePointer[] = "即値はポインタ型へ変換できません";
constexpr char kImmediateImpossible[] = " へ変換できません";
constexpr char kImmediateLoose[] = " へのルーズな変換です";
constexpr char kImmediateOther[] = "即値の不正な型変換です";
constexpr char kImmediateInteger[] = "整数型への不正な変換です";
constexpr char kImmediateReal[] = "実数型への不正な変換です";
constexpr char kImmediateString[] = "文字列型への不正な変換です";

// The cast is unchecked, so callers test for the integer kind first.
std::int64_t RangeOf(const BVSObject* type) { return static_cast<const BVSInteger*>(type)->GetMask(); }

std::string TypeText(const BVSTypeInfo& type) {
  EWideString text;
  type.GetTypeText(text);
  return NameToUTF8(text.GetText());
}

// Null for anything but a by-name type whose class is an integer class, so a caller can test for
// an enumeration and fetch it in one step.
BVSClassInfo* EnumerationClass(BVSObject* type) {
  if (!IsKind(type, BVSKind::kByName)) return nullptr;
  BVSClassInfo* info = type->GetClassInfo();
  return info != nullptr && info->IsIntegerClass() ? info : nullptr;
}

}  // namespace

// Gives the operand the type of a reference to its storage. Operands without kNaked and function
// types stay as they are, and arrays with an element type become pointers to their elements.
void BVSCompiler::MakeNakedReference(BVSTypeInfo& operand) {
  if ((operand.Flags & BVSTypeInfo::kNaked) == 0) return;
  BVSObject* type = operand.TypeObject;
  BVSObject* stripped = SkipTypeReferences(type);
  // References and pointers gain one more level, around a duplicate, because `type` is still the
  // operand's own object.
  if (IsTypedReference(type) || IsKind(stripped, BVSKind::kPointer)) {
    operand.SetTypeObject(MakeTypeReference(DuplicateTypeObject(type)));
    return;
  }
  if (IsKind(stripped, BVSKind::kArray) && static_cast<BVSArray*>(stripped)->GetTemplate() != nullptr) {
    if (!NakedMode) EmitAddressOf(0);
    BVSObject* element = SkipTypeReferences(static_cast<BVSArray*>(stripped)->GetTemplate());
    // Constness belongs to the elements once the array is a pointer: it moves into the pointer
    // type and is cleared on the operand, so the pointer itself is not const.
    const bool constElements = (operand.Flags & BVSTypeInfo::kConst) != 0;
    operand.SetTypeObject(MakeTypePointer(DuplicateTypeObject(element), constElements));
    operand.Flags &= ~BVSTypeInfo::kConst;
    if (NakedMode) {
      operand.Flags |= BVSTypeInfo::kNaked;
    } else {
      operand.ResetLocation();
    }
    return;
  }
  if (IsKind(type, kFunctionKind)) return;
  operand.SetTypeObject(MakeTypeReference(DuplicateTypeObject(type)));
}

// Turns `result` into a naked reference to what `source` denotes. The old const flag has to be
// read first, since the assignment from `source` overwrites all the flags.
void BVSCompiler::TakeNakedView(BVSTypeInfo& result, const BVSTypeInfo& source) {
  const bool wasConst = (result.Flags & BVSTypeInfo::kConst) != 0;
  const std::int32_t code = BVSTypeInfo::GetValueCode(source.TypeObject);
  if (!NakedMode) EmitNakedDereference(static_cast<std::uint8_t>(code));
  result = source;
  // MakeNakedReference returns at once without this flag, so it is set before the call.
  result.Flags |= BVSTypeInfo::kNaked;
  MakeNakedReference(result);
  if (wasConst) result.Flags |= BVSTypeInfo::kConst;
  // The view denotes storage, so a constant mark copied from `source` must not survive, nor the
  // access bits.
  result.Flags &= ~(BVSTypeInfo::kConstant | kTypeAccess);
}

// The text is kept in Message, so the returned pointer holds only until Message is next changed.
const char* BVSCompiler::FormatConversionError(const BVSTypeInfo& target, const BVSTypeInfo& source) {
  Message = TypeText(source) + " から " + TypeText(target) + " へ型変換できません。";
  return Message.c_str();
}

// There are three outcomes. With `handled` false and null returned, the pair is not for this
// function; with `handled` true, the answer is either `passThrough`, the caller's own pointer
// meaning success, or an error text.
const char* BVSCompiler::ConvertNakedBasicType(bool* handled, const char* passThrough, BVSTypeInfo& result,
                                               const BVSTypeInfo& target, const BVSTypeInfo& source,
                                               std::uint32_t options) {
  *handled = false;
  if (!NakedMode) return nullptr;
  const bool isExplicit = (options & ConvertExplicit) != 0;
  // A variable of reference type is bound to storage of its very type, of any kind; a cast
  // rebinds it to any reference.
  if (IsReferenceToReference(target.TypeObject)) {
    *handled = true;
    BVSTypeInfo w(source);
    // A cast only checks that the source is such a reference too; nothing is read and `result`
    // stays untouched.
    if (isExplicit) return IsReferenceToReference(w.TypeObject) ? passThrough : kNoReference;
    // Peels one level per turn until the types agree. `result` is written only after a read, so a
    // source that already has the target's type leaves it as the caller filled it.
    while (IsReferenceToReference(w.TypeObject)) {
      if (BVSTypeInfo::IsSameType(w.TypeObject, target.TypeObject)) return passThrough;
      LoadReference(w, -1);
      result = w;
    }
    return kNoReference;
  }
  const auto isNumber = [](const BVSTypeInfo& t) {
    BVSObject* s = SkipTypeReferences(t.TypeObject);
    return IsKind(s, BVSKind::kInteger) || IsKind(s, BVSKind::kReal) || t.IsNakedPointerOrIntegerClass();
  };
  // `handled` is still false here, which tells the caller that the pair was not dealt with.
  if (!isNumber(target) || !isNumber(source)) return nullptr;
  *handled = true;
  BVSTypeInfo w(source);

  // A reference to a number: the source must be storage of that very type.
  if (IsTypedReference(target.TypeObject)) {
    if (!IsTypedReference(w.TypeObject)) return kNoReference;
    // The cast skips the type comparison, but the source must still be a reference, as the line
    // above demands.
    if (isExplicit) return passThrough;
    // A variable of reference type gives the address it holds: one level read.
    while (IsTypedReference(w.TypeObject)) {
      if (BVSTypeInfo::IsSameType(w.TypeObject, target.TypeObject)) return passThrough;
      LoadReference(w, -1);
      result = w;
    }
    return kNoReference;
  }

  // From here on the value itself is needed, so all reference levels are read. The count ends the
  // loop even if a load leaves the type a reference.
  for (std::int32_t guard = 0; IsTypedReference(w.TypeObject) && guard < 4; ++guard) LoadReference(w, -1);
  BVSObject* targetType = target.TypeObject;
  BVSObject* targetStripped = SkipTypeReferences(targetType);
  // The result gets its own duplicate of the type, because PropagateConstant writes the value into
  // that object and must not alter the target's.
  const auto takeTargetType = [&](BVSObject* type) {
    result.SetTypeObject(DuplicateTypeObject(type));
    CopyStoragePart(result, w);
  };
  if (IsBooleanType(targetType)) {
    if (const char* m = ConvertToNakedBoolean(w)) return m;
    takeTargetType(targetType);
    PropagateConstant(result, w.Flags, w.TypeObject);
    return passThrough;
  }
  if (IsKind(targetStripped, BVSKind::kInteger)) {
    ConvertToNakedInteger(w);
    takeTargetType(targetStripped);
    // Order matters: the value is first copied uncut, and the narrowing then cuts it inside the
    // result. Narrowing first would leave the uncut value in place.
    PropagateConstant(result, w.Flags, w.TypeObject);
    if (const char* m = NarrowNakedInteger(result, w.Flags, w.TypeObject)) return m;
    return passThrough;
  }
  if (IsKind(targetStripped, BVSKind::kReal)) {
    ConvertToNakedReal(w);
    takeTargetType(targetStripped);
    // The flags are replaced before PropagateConstant, which adds kConstant; the other order would
    // wipe that mark out.
    result.Flags = target.Flags;
    PropagateConstant(result, w.Flags, w.TypeObject);
    return passThrough;
  }
  if (target.IsNakedPointerOrIntegerClass()) {
    BVSClassInfo* enumeration = EnumerationClass(targetStripped);
    // Without a cast, an enumeration accepts only its own type or a constant equal to one of its
    // values.
    if (!isExplicit && enumeration != nullptr) {
      BVSClassInfo* sourceEnumeration = EnumerationClass(SkipTypeReferences(w.TypeObject));
      if (sourceEnumeration != nullptr) {
        // The full names decide, so enumerations with the same short name in different scopes stay
        // distinct, although the message shows the short name.
        if (sourceEnumeration->FullName != enumeration->FullName) {
          return Compose("", enumeration->Name.GetText(), kEnumMismatch);
        }
      } else if ((w.Flags & BVSTypeInfo::kConstant) == 0 || !enumeration->HasConstantValue(w.TypeObject)) {
        // A value that is not constant always ends here, since it cannot be checked against the
        // enumeration's values during compilation.
        return Compose("", enumeration->Name.GetText(), kEnumValue);
      }
    }
    // Unlike the branches above, this one never calls PropagateConstant: the value travels on
    // through the storage of `w` alone.
    AllocOperandRegister(w);
    ConvertToNakedInteger(w);
    result.SetTypeObject(DuplicateTypeObject(targetType));
    result.Flags = target.Flags;
    CopyStoragePart(result, w);
    return passThrough;
  }
  // isNumber has admitted the target, so one of the branches above should have matched it.
  return kBasicInternal;
}

// Expects `result` to hold the target type and storage already, while the source arguments
// describe the value before conversion. Constants are cut in the type object; a register value
// gets at most one instruction.
const char* BVSCompiler::NarrowNakedInteger(BVSTypeInfo& result, std::uint32_t sourceFlags, BVSObject* sourceType) {
  if (!NakedMode) return nullptr;
  BVSObject* to = SkipTypeReferences(result.TypeObject);
  BVSObject* from = SkipTypeReferences(sourceType);
  if (!IsKind(to, BVSKind::kInteger) || !IsKind(from, BVSKind::kInteger)) return kNarrowInternal;
  auto* integer = static_cast<BVSInteger*>(to);
  const std::int64_t range = integer->GetMask();
  if ((sourceFlags & BVSTypeInfo::kConstant) != 0) {
    // The object is fetched again through MutableTypeObject because it is written to here; the
    // pointer taken above served only for reading.
    integer = static_cast<BVSInteger*>(SkipTypeReferences(result.MutableTypeObject()));
    integer->Set(CutToRange(integer->GetValue(), range), range);
    return nullptr;
  }
  if (!OperandLocation::InRegister(result)) return nullptr;
  const std::int64_t sourceRange = RangeOf(from);
  const std::int32_t code = RangeStorageCode(range);
  // With equal storage codes the register already has the right form.
  if (code == RangeStorageCode(sourceRange)) return nullptr;
  const auto r = static_cast<std::uint32_t>(OperandLocation::ValueRegister(result));
  const auto s = static_cast<std::uint64_t>(sourceRange);
  switch (code) {
    case 11:
      // The shift leaves only this pattern when the source range has the top bit and nothing else
      // above bit 7. A range of 0x800000000000007F gives exactly 0x80000000000000 and needs no
      // extension; 0xFF gives 0, so the byte is sign-extended and 0xFF becomes -1.
      if ((s >> 8) != 0x80000000000000ull) {
        ReportEncoderResult(Output->EmitOperation(kMoveSignExtendByte, r, r));
      }
      break;
    case 12:
      // The comparison is unsigned, so a source range with the top bit set counts as large and is
      // masked, which clears the extended sign bits. A range of 0xFF passes unmasked.
      if (s >= 0x100) ReportEncoderResult(Output->EmitAnd(r, kByteMask));
      break;
    case 13:
      if ((s >> 16) != 0x800000000000ull) {
        ReportEncoderResult(Output->EmitOperation(kMoveSignExtendWord, r, r));
      }
      break;
    case 14:
      if (s >= 0x10000) ReportEncoderResult(Output->EmitAnd(r, kWordMask));
      break;
    case 15:
      if ((s >> 32) != 0x80000000ull) {
        ReportEncoderResult(Output->EmitOperation(kMoveSignExtendDword, r, r));
      }
      break;
    case 16:
      if ((s >> 32) != 0) ReportEncoderResult(Output->EmitAnd(r, kDwordMask));
      break;
    default: break;
  }
  return nullptr;
}

// Copies a compile-time value into the result's type object and marks it constant. It does nothing
// for a source that is not constant or when either type is null.
void BVSCompiler::PropagateConstant(BVSTypeInfo& result, std::uint32_t sourceFlags, BVSObject* sourceType) {
  if ((sourceFlags & BVSTypeInfo::kConstant) == 0 || result.TypeObject == nullptr || sourceType == nullptr) return;
  BVSObject* to = result.MutableTypeObject();  // the value is written into it
  BVSObject* from = SkipTypeReferences(sourceType);
  if (IsKind(to, BVSKind::kInteger) && IsKind(from, BVSKind::kInteger)) {
    // The value as it is: the narrowing that follows cuts it to the range.
    auto* integer = static_cast<BVSInteger*>(to);
    // Only the value is taken over; the range stays the target's.
    integer->Set(static_cast<BVSInteger*>(from)->GetValue(), integer->GetMask());
  } else if (IsKind(to, BVSKind::kReal) && IsKind(from, BVSKind::kReal)) {
    static_cast<BVSReal*>(to)->SetValue(static_cast<BVSReal*>(from)->GetValue());
  } else {
    // For other pairs of kinds the target object does the conversion in Assign. It works on a
    // temporary duplicate, so the source object stays as it was.
    BVSObject* copy = DuplicateTypeObject(from);
    to->Assign(Services(), copy);
    delete copy;
  }
  result.Flags |= BVSTypeInfo::kConstant;
}

// On success `*out` is a new object that the caller owns; on every failure it stays null.
const char* BVSCompiler::ConvertImmediate(BVSObject** out, const BVSTypeInfo& target, BVSObject* constant) {
  *out = nullptr;
  if (IsTypedReference(target.TypeObject)) return kImmediateReference;
  BVSObject* to = SkipTypeReferences(target.TypeObject);
  if (IsKind(to, BVSKind::kPointer)) return kImmediatePointer;
  // The record gets a duplicate, so `constant` remains the caller's.
  const BVSTypeInfo value(BVSTypeInfo::kConstant, DuplicateTypeObject(constant));
  const std::int32_t level = BVSTypeInfo::MatchArgument(target, value, 0);
  // Levels 0 and 1 go on, 2 and 3 are refused as loose, and 4 and above as impossible.
  if (level >= 2) {
    Message = TypeText(target) + (level >= 4 ? kImmediateImpossible : kImmediateLoose);
    return Message.c_str();
  }
  if (to == nullptr) return kImmediateOther;
  switch (to->GetKind()) {
    case BVSKind::kInteger: {
      // The kind is tested again because the cast below relies on it, whatever the match level
      // said.
      if (!IsKind(constant, BVSKind::kInteger)) return kImmediateInteger;
      const std::int64_t range = RangeOf(to);
      *out = new BVSInteger(CutToRange(static_cast<BVSInteger*>(constant)->GetValue(), range), range);
      return nullptr;
    }
    case BVSKind::kReal: {
      double number = 0;
      if (IsKind(constant, BVSKind::kInteger)) {
        // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
        number = static_cast<double>(static_cast<BVSInteger*>(constant)->GetValue());
      } else if (IsKind(constant, BVSKind::kReal)) {
        number = static_cast<BVSReal*>(constant)->GetValue();
      } else {
        return kImmediateReal;
      }
      *out = new BVSReal(number, static_cast<BVSReal*>(to)->GetRealKind());
      return nullptr;
    }
    case BVSKind::kString:
      if (!IsKind(constant, BVSKind::kString)) return kImmediateString;
      *out = new BVSString(static_cast<BVSString*>(constant)->GetText());
      return nullptr;
    default: return kImmediateOther;
  }
}
