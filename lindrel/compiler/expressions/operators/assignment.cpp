// Assignments: pointer stores, containers, enumerations, assignment-operator functions and
// constructors of classes, default structure copies and inline stores of built-in values.
// The left operand is the storage (a reference); the value of the expression is the left
// operand unless a called function gives one.
#include <string>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/conversions/conversion_support.h"
#include "lindrel/compiler/expressions/calls/call_support.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/expressions/operators/remembered_operators.h"
#include "lindrel/compiler/expressions/operators/text_number_sums.h"
#include "lindrel/compiler/expressions/operands/aliased_access.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_class_info.h"

using namespace BVSExpressions;
using namespace BVSConversions;

namespace {

constexpr char kVoidRight[] = "右辺式に void が指定されています。";
constexpr char kConstTarget[] = "不変オブジェクトへ変更を加えようとしています。";
constexpr char kBadAssignment[] = "不正な代入演算子です。";
constexpr char kBadLeft[] = "不正な左辺式です。";
constexpr char kArrayMismatch[] = "配列への代入で型が一致しません。";
constexpr char kArrayOperation[] = "配列への不正な演算です。";
constexpr char kHashMismatch[] = "ハッシュ配列への代入で型が一致しません。";
constexpr char kHashOperation[] = "ハッシュ配列への不正な演算です。";
constexpr char kNoConstructor[] = "適合する構築関数が見つかりません";
constexpr char kEnumOperator[] = "列挙型への不正な代入演算子です。";
constexpr char kEnumObject[] = " 列挙型へ定数値でないオブジェクトの代入です";
constexpr char kEnumValue[] = " 列挙型へ適合しない値の代入です";
constexpr char kLooseOperator[] = "ルーズな型変換を伴う代入演算子です";
constexpr char kAmbiguous[] = "曖昧な代入演算子です";
constexpr char kNakedStructure[] = "naked モードで naked でない構造体の代入です";
constexpr char kNotStorageToBind[] = "naked モードで参照型へ変換出来ません";
constexpr char kVirtualCopy[] =
    "仮想関数をメンバに持つ構造体のデフォルトの複製処理を行っています（構築関数の記述が推奨されます）";

// Member-function search options of the class tables: matches up to class conversions, and
// exact matches only.
constexpr std::uint32_t kSearchUpToTwo = 0x1;
constexpr std::uint32_t kSearchExact = 0x2;

bool IsReference(BVSObject* type) { return type != nullptr && type->GetKind() == BVSKind::kReference; }

// What naked code can copy into a String: a naked text (16-bit characters) or a String.
bool IsNakedStringSource(const BVSTypeInfo& value) {
  return BVSTypeInfo::IsNakedText(value) || IsKind(SkipTypeReferences(value.TypeObject), BVSKind::kString);
}

std::int32_t RangeWidth(BVSObject* integer) {
  return BVSTypeInfo::RangeBitWidth(static_cast<std::uint64_t>(static_cast<BVSInteger*>(integer)->GetMask()));
}

std::string TypeText(const BVSTypeInfo& type) {
  EWideString text;
  type.GetTypeText(text);
  return NameToUTF8(text.GetText());
}

// The operand's value type, references skipped and const dropped, for reading only: the
// record borrows the operand's type object (or the part a reference points at).
class ValueTypeView {
 public:
  // `value` is the operand's type object with its references skipped.
  ValueTypeView(const BVSTypeInfo& operand, BVSObject* value)
      : record_(operand.Flags & ~(BVSTypeInfo::kConst | BVSTypeInfo::kConstant), value) {}
  ~ValueTypeView() { record_.TypeObject = nullptr; }
  ValueTypeView(const ValueTypeView&) = delete;
  ValueTypeView& operator=(const ValueTypeView&) = delete;
  const BVSTypeInfo& Get() const { return record_; }

 private:
  BVSTypeInfo record_;
};

}  // namespace

void BVSCompiler::EmitStore(std::int32_t reg, const BVSTypeInfo& target, std::int32_t extraDisplacement, bool uncached) {
  ReportEncoderResult(AliasedAccess::BeforeAccess(*Output, target));
  ReportEncoderResult(Output->EmitStoreInstruction(reg, target, false, extraDisplacement, uncached));
  AliasedAccess::AfterStore(*Output, target);
}

const char* BVSCompiler::CompileAssignment(BVSTypeInfo& dest, const BVSTypeInfo& left, const BVSTypeInfo& right,
                                           std::int32_t operation, bool initialise) {
  if (right.TypeObject == nullptr) return kVoidRight;
  if ((left.Flags & BVSTypeInfo::kConst) != 0 && !initialise) return kConstTarget;
  if (left.TypeObject == nullptr) return kBadAssignment;
  BVSObject* leftType = SkipTypeReferences(left.TypeObject);
  const bool strict = (Options & kStrictType) != 0;
  const auto storeByte = static_cast<std::uint8_t>(operation < 0 ? kPlainStore : operation);
  const auto valueRegister = [](const BVSTypeInfo& o) { return OperandLocation::ValueRegister(o); };

  // A naked variable of reference type (to a pointer too): its first value binds it, later
  // ones are stored where it refers.
  if (NakedMode && IsReferenceToReference(left.TypeObject)) {
    if (initialise) return BindNakedReference(dest, left, right);
    BVSTypeInfo referred(left);
    LoadReference(referred, -1);
    return CompileAssignment(dest, referred, right, operation, false);
  }
  if (IsKind(leftType, BVSKind::kPointer)) return CompilePointerAssignment(dest, left, right, operation, initialise);
  if (!initialise && !IsReference(left.TypeObject)) return kBadLeft;
  if (NakedMode && !initialise && IsKind(leftType, BVSKind::kString) && (operation < 0 || operation == 0) &&
      IsNakedStringSource(right)) {
    return StoreNakedString(dest, left, right, operation);
  }

  // A declaration's first value: converted to the variable's type and stored.
  if (initialise && IsTypedReference(left.TypeObject)) {
    BVSTypeInfo value;
    if (const char* m = CompileCast(value, left, right, NakedMode ? ConvertToValue : 0)) return m;
    if (!NakedMode) {
      // A reference variable of a number type bound to a value of another type refers to a
      // value of its own type that takes it (`Real & t := k` with an Integer k divides as a
      // Real), as a reference parameter does; k keeps its own.
      BVSObject* given = SkipTypeReferences(right.TypeObject);
      if (LocalReferences.IsReferenceVariableUse(left.TypeObject) &&
          (IsKind(leftType, BVSKind::kInteger) || IsKind(leftType, BVSKind::kReal)) &&
          (IsKind(given, BVSKind::kInteger) || IsKind(given, BVSKind::kReal)) &&
          !BVSTypeInfo::IsSameType(leftType, given)) {
        EmitNumberConversion(leftType, right, false);
      }
      EmitStoreOperator(kPlainStore);
      dest.ShareFrom(left);
      return nullptr;
    }
    for (std::int32_t guard = 0; guard < 4 && IsTypedReference(value.TypeObject); ++guard) LoadReference(value, -1);
    const bool narrow = MayExceedItsType(value);
    AllocOperandRegister(value);
    if (narrow) NarrowStoredValue(valueRegister(value), left);
    EmitStore(valueRegister(value), left, 0, false);
    ReleaseOperandRegisters(value);
    dest.ShareFrom(left);
    return nullptr;
  }

  if (!NakedMode && leftType != nullptr) {
    const std::int32_t kind = leftType->GetKind();
    BVSObject* element = kind == BVSKind::kArray  ? static_cast<BVSArray*>(leftType)->GetTemplate()
                         : kind == BVSKind::kHash ? static_cast<BVSHash*>(leftType)->GetTemplate()
                                                  : nullptr;
    if (element != nullptr) {
      const bool array = kind == BVSKind::kArray;
      if (operation < 0) {
        if (BVSTypeInfo::MatchArgument(left, right, 4) != 0) return array ? kArrayMismatch : kHashMismatch;
        EmitStoreOperator(kPlainStore);
      } else if (array && operation == 0) {
        // "+=" appends one element of the element type.
        const BVSTypeInfo elementType(0, DuplicateTypeObject(element));
        BVSTypeInfo value;
        if (const char* m = CompileCast(value, elementType, right, 0)) return m;
        EmitStoreOperator(0);
      } else {
        return array ? kArrayOperation : kHashOperation;
      }
      dest.ShareFrom(left);
      return nullptr;
    }
  }

  BVSClassInfo* info = GetObjectTypeInfo(leftType);
  const auto failure = [&]() { return initialise ? kNoConstructor : kBadAssignment; };
  if (info == nullptr) {
    if (!NakedMode && (!strict || IsUntypedReference(left.TypeObject))) {
      EmitStoreOperator(storeByte);
      dest.ShareFrom(left);
      return nullptr;
    }
    return failure();
  }

  BVSObject* rightType = SkipTypeReferences(right.TypeObject);
  // Every enumeration, whatever its base (Integer, Real, String or none), takes only plain
  // assignments and warns on values that may be none of its enumerators.
  if ((info->Flags & BVSClassInfo::kEnumeration) != 0) {
    if (operation >= 0) return kEnumOperator;
    if ((right.Flags & BVSTypeInfo::kConstant) == 0) {
      const BVSClassInfo* rightClass = GetObjectTypeInfo(rightType);
      if (rightClass == nullptr || rightClass->Name != info->Name.GetText()) {
        Warn(Compose("", info->Name.GetText(), kEnumObject), FileName.GetText(), LineNumber);
      }
    } else if (!info->HasConstantValue(rightType)) {
      Warn(Compose("", info->Name.GetText(), kEnumValue), FileName.GetText(), LineNumber);
    }
  }

  // The function that does the assignment: a constructor when initialising, else the
  // assignment operator, exact first and then with conversions. A native class's operator
  // whose outcome leaves no choice (the Integers' ":=" of most programs) is the remembered
  // outcome, no list built; the other searches take the value as a list of one argument.
  BVSClassInfo::MemberFunction* chosen = nullptr;
  bool settled = false;
  EOperatorMatch exact;
  if (!initialise && BVSRememberedOperators::MatchOperator(*this, exact, info, EOperatorFamily::kAssignment, operation,
                                                           right, NakedMode != 0, kSearchUpToTwo) &&
      exact.found > 0 && exact.count != 0) {
    chosen = exact.first;
    settled = true;
  }
  if (!settled) chosen = ChooseAssignmentFunction(info, right, operation, initialise);
  // A String "+=" a Real appends the Real's text, as the String's own "+" does.
  if (chosen == nullptr && !NakedMode && BVSTextNumberSums::AppendsRealText(leftType, right, operation)) {
    EmitStoreOperator(storeByte);
    dest.ShareFrom(left);
    return nullptr;
  }
  if (chosen == nullptr) {
    // A structure without assignment function is copied as it is.
    if (operation >= 0 || (info->Flags & BVSClassInfo::kStructure) == 0) return failure();
    const BVSClassInfo* rightClass = GetObjectTypeInfo(rightType);
    if (rightClass != info) {
      if (!NakedMode && !strict && IsUntypedReference(right.TypeObject)) {
        EmitStoreOperator(kPlainStore);
        dest.ShareFrom(left);
        return nullptr;
      }
      return failure();
    }
    if (!NakedMode) {
      EmitStoreOperator(kPlainStore);
      dest.ShareFrom(left);
      return nullptr;
    }
    return CopyNakedStructure(dest, info, left, right, initialise);
  }

  // An assignment that a script class inherits from a native parent (a class derived from
  // String or Array) is that parent's store, into the parent's part of the object: the native
  // operator is no function of its own to call.
  if (!NakedMode && !info->IsNativeClass() && chosen->DefiningClass.GetLength() != 0 &&
      !(chosen->DefiningClass == info->FullName)) {
    BVSClassInfo* declaring = FindClassInfo(chosen->DefiningClass.GetText());
    BVSClassInfo::CastInfo* entry =
        declaring != nullptr && declaring->IsNativeClass() ? info->FindCastInfo(declaring->FullName.GetText()) : nullptr;
    if (entry != nullptr) {
      EmitSwap(1);
      BVSTypeInfo part;
      if (const char* m = CastToParentClass(part, *entry, info, left, 0)) return m;
      EmitSwap(1);
      EmitStoreOperator(storeByte);
      dest.ShareFrom(left);
      return nullptr;
    }
  }
  if (!info->IsNativeClass()) {
    EObjArray<BVSTypeInfo> arguments;
    arguments.Add(new BVSTypeInfo(right, BVSTypeInfo::kShared));
    return CallAssignmentFunction(dest, info, chosen, left, right, initialise, arguments);
  }

  // Built-in value classes: the function only checks the types; the store is written here.
  // The value types, constness dropped, score as an argument by their ranges' widths alone: a
  // value no wider than the variable cannot score the narrowing the warning is about.
  if (IsKind(leftType, BVSKind::kInteger) && IsKind(rightType, BVSKind::kInteger) && WarningLevel >= 1 &&
      RangeWidth(leftType) < RangeWidth(rightType)) {
    const ValueTypeView to(left, leftType);
    const ValueTypeView from(right, rightType);
    if (BVSTypeInfo::MatchArgument(to.Get(), from.Get(), 4) >= 2) {
      Message = TypeText(from.Get()) + " を " + TypeText(to.Get()) + " に代入しています。";
      if (const char* stop = Warn(Message.c_str(), FileName.GetText(), LineNumber)) return stop;
    }
  }
  if (!NakedMode) {
    EmitStoreOperator(storeByte);
    // The expression's value is what the class's operator answers (an Integer for an Int8
    // variable's ":="), not the variable itself.
    dest = chosen->ResultType;
    return nullptr;
  }
  BVSTypeInfo target(left, BVSTypeInfo::kShared);
  BVSTypeInfo current;
  if (operation >= 0) {
    current.ShareFrom(target);
    // The current value needs a register of its own when the target's register holds the
    // address the result is stored to.
    LoadReference(current, OperandLocation::InRegister(current) ? AllocTempRegister() : -1);
    AllocOperandRegister(current);
  }
  BVSTypeInfo value;
  if (const char* m = CompileCast(value, left, right, ConvertToValue)) return m;
  for (std::int32_t guard = 0; guard < 4 && IsTypedReference(value.TypeObject); ++guard) LoadReference(value, -1);
  const bool narrow = MayExceedItsType(value);
  AllocOperandRegister(value);
  if (operation < 0) {
    if (narrow) NarrowStoredValue(valueRegister(value), target);
    EmitStore(valueRegister(value), target, 0, false);
    ReleaseOperandRegisters(value);
  } else {
    BVSTypeInfo combined;
    if (const char* m = EmitNakedArithmetic(combined, current, value, operation)) return m;
    AllocOperandRegister(combined);
    NarrowStoredValue(valueRegister(combined), target);
    EmitStore(valueRegister(combined), target, 0, false);
    ReleaseTempRegister();
  }
  dest = static_cast<BVSTypeInfo&&>(target);
  return nullptr;
}

// Naked storage of a String holds the String's address, and `left` is that String. The text of
// the value is copied into it (appended for "+="): the String stays where it is and keeps its
// one owner. A String value is read through its own UTF-16 image, counted, so a String copied
// into itself reads the text it had.
const char* BVSCompiler::StoreNakedString(BVSTypeInfo& dest, const BVSTypeInfo& left, const BVSTypeInfo& right,
                                          std::int32_t operation) {
  BVSTypeInfo value(right);
  const bool text = BVSTypeInfo::IsNakedText(value);
  if (text) {
    while (IsTypedReference(value.TypeObject)) LoadReference(value, -1);
    AllocOperandRegister(value);
  } else {
    while (IsReferenceToReference(value.TypeObject)) LoadReference(value, -1);
  }
  const std::int32_t string = AllocTempRegister();
  const std::int32_t source = AllocTempRegister();
  const std::int32_t length = AllocTempRegister();
  LoadIntoRegister(string, left);
  if (text) {
    ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(source),
                                         static_cast<std::uint32_t>(OperandLocation::ValueRegister(value))));
    ReportEncoderResult(Output->EmitMoveImmediate(static_cast<std::uint32_t>(length), -1));
  } else {
    LoadIntoRegister(source, value);
    const std::int32_t counted = AllocTempRegister();
    ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(counted), static_cast<std::uint32_t>(source)));
    EmitNativeCall(L"String_GetLength", 1);
    ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(length), 0));
  }
  EmitNativeCall(operation < 0 ? L"String_SetString" : L"String_AppendString", 3);
  ReleaseOperandRegisters(value);
  dest.ShareFrom(left);
  return nullptr;
}

BVSClassInfo::MemberFunction* BVSCompiler::ChooseAssignmentFunction(BVSClassInfo* info, const BVSTypeInfo& right,
                                                                  std::int32_t operation, bool initialise) {
  const bool strict = (Options & kStrictType) != 0;
  // The searches take the value as a list of one argument, made only when one of them runs:
  // the remembered native operators read `right` itself.
  EObjArray<BVSTypeInfo> arguments;
  const auto argumentList = [&]() -> EObjArray<BVSTypeInfo>& {
    if (arguments.GetLength() == 0) arguments.Add(new BVSTypeInfo(right, BVSTypeInfo::kShared));
    return arguments;
  };
  CandidateList candidates;
  BVSClassInfo::MemberFunction* chosen = nullptr;
  bool ambiguous = false;
  if (initialise) {
    info->FindMemberFunctions(candidates, info->Name.GetText(), argumentList(), 0, false, kSearchExact,
                              NakedMode != 0);
    if (candidates.GetLength() == 1 || (candidates.GetLength() > 1 && !strict)) chosen = candidates.GetAt(0);
  }
  // A native class's operator whose outcome leaves no choice (the Integers' ":=" of most
  // programs): the remembered outcome, no list built. An ambiguous outcome takes the path
  // below, which lists the candidates for the warning.
  bool settled = chosen != nullptr;
  EOperatorMatch exact;
  if (!settled && BVSRememberedOperators::MatchOperator(*this, exact, info, EOperatorFamily::kAssignment, operation,
                                                        right, NakedMode != 0, kSearchUpToTwo)) {
    if (exact.found > 0 && exact.count != 0) {
      chosen = exact.first;
      settled = true;
    } else if (exact.found <= 0 && exact.count == 0) {
      EOperatorMatch loose;
      MatchNativeOperator(loose, info, EOperatorFamily::kAssignment, operation, right, NakedMode != 0, 0);
      if (loose.found > 0 && loose.count == 1) {
        if (strict) Warn(kLooseOperator, FileName.GetText(), LineNumber);
        chosen = loose.first;
        settled = true;
      } else if (loose.found <= 0 && loose.count <= 1) {
        settled = true;
      }
    }
  }
  if (!settled) {
    candidates.RemoveAll();
    if (FindClassOperator(candidates, info, EOperatorFamily::kAssignment, operation, argumentList(), NakedMode != 0,
                          kSearchUpToTwo) > 0) {
      chosen = candidates.GetAt(0);
    } else if (candidates.GetLength() > 1) {
      ambiguous = true;
    } else if (candidates.GetLength() == 0) {
      if (FindClassOperator(candidates, info, EOperatorFamily::kAssignment, operation, arguments, NakedMode != 0, 0) > 0) {
        if (strict) Warn(kLooseOperator, FileName.GetText(), LineNumber);
        if (candidates.GetLength() > 1) {
          ambiguous = true;
        } else {
          chosen = candidates.GetAt(0);
        }
      } else if (candidates.GetLength() > 1) {
        ambiguous = true;
      }
    }
  }
  if (ambiguous) {
    if (strict) WarnAmbiguousCall(kAmbiguous, argumentList(), candidates);
    chosen = candidates.GetAt(0);
  }

  return chosen;
}

const char* BVSCompiler::BindNakedReference(BVSTypeInfo& dest, const BVSTypeInfo& left, const BVSTypeInfo& right) {
  // Only storage has an address to bind to (a constant null pointer converts, but is none).
  if (!IsTypedReference(right.TypeObject)) return kNotStorageToBind;
  // Nor has an object the statement gives back at its end: the reference would outlive it.
  if (BindsStatementObject(0)) return kNotStorageToBind;
  // The right operand's storage seen as a reference to it, as the variable's own type reads.
  BVSTypeInfo storage(right);
  if (IsTypedReference(storage.TypeObject)) {
    storage.SetTypeObject(MakeTypeReferenceToReference(DuplicateTypeObject(right.TypeObject)));
  }
  BVSTypeInfo value;
  if (const char* m = CompileCast(value, left, storage, 0)) return m;
  AllocOperandRegister(value);
  // The slot holds the address: a full word, whatever the referred type's width.
  BVSTypeInfo slot(left);
  slot.SetTypeObject(new BVSInteger(0, BVSInteger::kFull));
  EmitStore(OperandLocation::ValueRegister(value), slot, 0, false);
  ReleaseOperandRegisters(value);
  dest.ShareFrom(left);
  return nullptr;
}

const char* BVSCompiler::CompilePointerAssignment(BVSTypeInfo& dest, const BVSTypeInfo& left, const BVSTypeInfo& right,
                                                  std::int32_t operation, bool initialise) {
  BVSTypeInfo store(left, BVSTypeInfo::kShared);
  if (!IsTypedReference(left.TypeObject)) {
    if (!initialise) return kBadLeft;
    store.SetTypeObject(MakeTypeReference(DuplicateTypeObject(left.TypeObject)));
  }
  if (operation < 0) {
    BVSTypeInfo value;
    if (const char* m = CompileCast(value, store, right, ConvertToValue)) return m;
    if (!NakedMode) {
      EmitStoreOperator(kPlainStore);
    } else {
      // The variable keeps an object made for the statement: the author gives it back.
      TakeMadeResult(right);
      AllocOperandRegister(value);
      EmitStore(OperandLocation::ValueRegister(value), store, 0, false);
      ReleaseOperandRegisters(value);
    }
  } else {
    BVSTypeInfo count(right);
    ResolveNakedPointerOperand(count);
    // The current value goes to a register of its own: the store target may hold its address
    // in a register, which the store still needs.
    BVSTypeInfo current(store);
    std::int32_t loaded = -1;
    for (std::int32_t guard = 0; NakedMode && guard < 4 && IsTypedReference(current.TypeObject); ++guard) {
      if (loaded < 0) loaded = AllocTempRegister();
      LoadReference(current, loaded);
    }
    BVSTypeInfo moved;
    if (const char* m = EmitPointerArithmetic(moved, current, count, operation, BVSLegacy::kOpStore)) return m;
    if (NakedMode) {
      AllocOperandRegister(moved);
      EmitStore(OperandLocation::ValueRegister(moved), store, 0, false);
      ReleaseTempRegister();
    }
  }
  dest.Flags = left.Flags;
  dest.ShareTypeObjectOf(store);
  CopyStoragePart(dest, left);
  return nullptr;
}

const char* BVSCompiler::CopyNakedStructure(BVSTypeInfo& dest, BVSClassInfo* info, const BVSTypeInfo& left,
                                            const BVSTypeInfo& right, bool initialise) {
  if (!info->IsNaked()) return kNakedStructure;
  if (info->CountVirtualFunctions(-1) != 0) Warn(kVirtualCopy, FileName.GetText(), LineNumber);
  const std::int32_t to = AllocTempRegister();
  const std::int32_t from = AllocTempRegister();
  const std::int32_t size = AllocTempRegister();
  LoadIntoRegister(to, left);
  LoadIntoRegister(from, right);
  ReportEncoderResult(Output->EmitMoveImmediate(static_cast<std::uint32_t>(size), info->InstanceSize));
  EmitNativeCall(L"memmove", 3);
  ReleaseOperandRegisters(right);
  if (initialise) ReleaseOperandRegisters(left);
  dest.ShareFrom(left);
  return nullptr;
}

const char* BVSCompiler::CallAssignmentFunction(BVSTypeInfo& dest, BVSClassInfo* info,
                                                BVSClassInfo::MemberFunction* function, const BVSTypeInfo& left,
                                                const BVSTypeInfo& right, bool initialise,
                                                EObjArray<BVSTypeInfo>& arguments) {
  if (!NakedMode) {
    if (initialise) {
      DuplicateValue(1);
      EmitSwap(1);
    }
    // A naked operator takes the value from object code as a call's argument.
    EObjArray<BVSTypeInfo> passed;
    if (arguments.GetLength() == 1 && (function->Flags & BVSPrototypeInfo::kNakedCall) != 0) {
      BVSTypeInfo converted;
      if (const char* m = BVSCalls::ConvertForNakedParameter(*this, *function, 0, *arguments.GetAt(0), converted)) {
        return m;
      }
      passed.Add(new BVSTypeInfo(static_cast<BVSTypeInfo&&>(converted)));
    }
    EObjArray<BVSTypeInfo>& given = passed.GetLength() != 0 ? passed : arguments;
    if (const char* m = EmitMemberFunctionCall(info, left, function, given, 1, 0, false)) return m;
    dest = function->ResultType;
    if (initialise) {
      DiscardOperand(dest);
      dest.ShareFrom(left);
    }
    return nullptr;
  }
  EObjArray<BVSTypeInfo> pair;
  pair.Add(new BVSTypeInfo(left));
  pair.Add(new BVSTypeInfo(right));
  std::int32_t count = 0;
  if (const char* m = FitNakedCallArguments(function, pair, &count)) return m;
  EObjArray<BVSTypeInfo> rest;
  rest.Add(new BVSTypeInfo(*pair.GetAt(1)));
  if (const char* m = EmitMemberFunctionCall(info, *pair.GetAt(0), function, rest, 1, 0, false)) return m;
  DiscardOperand(*pair.GetAt(1));
  DiscardOperand(*pair.GetAt(0));
  dest.ShareFrom(left);
  if (function->ResultType.TypeObject != nullptr) {
    const std::int32_t reg = AllocTempRegister();
    ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(reg), 0));
    dest = BVSTypeInfo();
    OperandLocation::SetInRegister(dest, reg);
    SetCallResult(dest, function);
  }
  return nullptr;
}
