// Argument lists of every call form, and the operand that stands for a call's value. A list
// is read once without prototype (to learn the argument types) and once against the chosen
// prototype, which converts each argument, fills omitted ones from defaults and, in naked
// mode, puts argument i into register base + i.
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/calls/call_support.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/expressions/objects/object_support.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

using namespace BVSCalls;
using namespace BVSExpressions;

namespace {

constexpr char kTooManyArguments[] = "引数の数が多すぎます。";
constexpr char kMissingDefault[] = "デフォルト値の無い引数を省略しています。";
constexpr char kVoidArgument[] = "関数の引数として void データを渡しています。";
constexpr char kNotSeparated[] = "関数の引数が、, 記号で区切られていません。";
constexpr char kDefaultRegister[] = "内部エラー：関数の省略引数に割り当てるレジスタ番号が一致しません";
constexpr char kObjectResultPointer[] =
    "naked モードから object 関数呼び出しで、返り値が naked クラスポインタは正常に処理できる型ではありません";
constexpr char kObjectResultType[] = "naked モードから object 関数呼び出しで、返り値が正常に処理できる型ではありません";

// Counts one level of argument lists read inside each other.
class NestingGuard {
 public:
  explicit NestingGuard(std::int32_t& depth) : depth_(depth) { ++depth_; }
  ~NestingGuard() { --depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  std::int32_t& depth_;
};

}  // namespace

namespace {

// The steps of one list, with what they share.
struct ArgumentReader {
  BVSCompiler& c;
  EObjArray<BVSTypeInfo>& arguments;
  const BVSPrototypeInfo* prototype;
  std::int32_t base;

  const BVSTypeInfo* Parameter(std::uint32_t i) const {
    return prototype != nullptr && i < prototype->ArgumentTypes.GetLength() ? prototype->ArgumentTypes.GetAt(i)
                                                                           : nullptr;
  }

  // An omitted parameter i takes its default (or the constant its type carries).
  const char* PlaceDefault(std::uint32_t i) {
    const BVSTypeInfo* parameter = Parameter(i);
    if (parameter == nullptr) return kMissingDefault;
    BVSObject* value = i < prototype->DefaultValues.GetLength() ? prototype->DefaultValues.GetAt(i) : nullptr;
    if (value == nullptr && (parameter->Flags & BVSTypeInfo::kConstant) != 0) {
      value = SkipTypeReferences(parameter->TypeObject);
    }
    if (value == nullptr) return kMissingDefault;
    BVSTypeInfo loaded;
    if (const char* m = c.LoadConstant(loaded, value)) return m;
    // A pointer is naked in naked code (the conversion takes it so too): a String constant
    // loads as the address of its characters.
    BVSObject* kind = SkipTypeReferences(loaded.TypeObject);
    if (c.NakedMode && kind != nullptr && kind->GetKind() == BVSKind::kPointer) loaded.Flags |= BVSTypeInfo::kNaked;
    // Object code hands a reference parameter of a naked function an object, the default's as a
    // written argument's (taken as the naked reference it is declared, the crossing would pop the
    // default's value as the address).
    BVSTypeInfo declared(*parameter);
    if (!c.NakedMode && IsTypedReference(declared.TypeObject)) declared.Flags &= ~BVSTypeInfo::kNaked;
    BVSTypeInfo converted;
    if (c.NakedMode && IsNakedTextFor(*parameter, loaded)) {
      BVSTypeInfo target(*parameter);
      target.SetTypeObject(MakeTypeReference(DuplicateTypeObject(SkipTypeReferences(parameter->TypeObject))));
      if (const char* m = PassNakedText(c, converted, *prototype, target, loaded)) return m;
    } else if (const char* m = c.CompileCast(converted, declared, loaded, c.NakedMode ? 0 : BVSCompiler::ConvertAsReference, 0)) {
      return m;
    }
    if (c.NakedMode) {
      PlaceInRegister(c, converted, base + static_cast<std::int32_t>(i), kDefaultRegister, false);
    } else {
      HandValueToNakedReference(c, *prototype, declared, loaded);
    }
    arguments.Add(new BVSTypeInfo(declared));
    return nullptr;
  }

  // Without a prototype (the reading that learns the argument types, or a call resolved at run
  // time) an omitted argument stands for any value; only object code has a value to push.
  const char* Omitted(std::uint32_t i) {
    if (prototype != nullptr) return PlaceDefault(i);
    if (!c.NakedMode) {
      const std::uint8_t load[2] = {BVSLegacy::kImmediate, BVSLegacy::kTypeReference};
      c.EmitOpcodeAndBytes(BVSLegacy::kOpLoad, load, sizeof load);
    }
    arguments.Add(new BVSTypeInfo(BVSTypeInfo::kConstant, MakeTypeReference(nullptr)));
    return nullptr;
  }

  const char* Written(std::uint32_t i, BVSSourceStream& stream) {
    BVSTypeInfo value;
    // A call among the arguments is no operator's right operand (`t + F( G( x ) )`).
    const std::int32_t rightOperand = c.RightOperandAt;
    c.RightOperandAt = -1;
    const std::uint32_t argumentStart = stream.GetPosition();
    const char* parsed = c.ParseExpression(value, stream, 1, L",)");
    c.RightOperandAt = rightOperand;
    if (parsed != nullptr) return parsed;
    if (value.TypeObject == nullptr) return kVoidArgument;
    const BVSTypeInfo* parameter = Parameter(i);
    if (parameter != nullptr && parameter->TypeObject != nullptr) {
      BVSTypeInfo target(*parameter);
      if (!c.NakedMode) {
        target.Flags &= ~BVSTypeInfo::kNaked;
      } else if (IsPassedByReference(target.TypeObject)) {
        // An object function's by-value parameter is its own copy of what the reference reads,
        // so a const object may be passed.
        if ((prototype->Flags & BVSPrototypeInfo::kNakedCall) == 0) target.Flags |= BVSTypeInfo::kConst;
        target.SetTypeObject(MakeTypeReference(DuplicateTypeObject(target.TypeObject)));
      }
      // The record is our own copy: the conversion may share its type object instead of
      // copying it once more.
      const BVSTypeInfo sharing(target, BVSTypeInfo::kShared);
      const std::uint32_t options = BVSCompiler::ConvertObjectPointerArgument | (c.NakedMode ? 0 : BVSCompiler::ConvertAsReference);
      BVSTypeInfo converted;
      if (c.NakedMode && IsNakedTextFor(*parameter, value)) {
        if (const char* m = PassNakedText(c, converted, *prototype, target, value)) return m;
      } else if (const char* m = c.CompileCast(converted, target, value, options, 0)) {
        return m;
      }
      if (!c.NakedMode) {
        HandValueToNakedReference(c, *prototype, *parameter, value);
        arguments.Add(new BVSTypeInfo(static_cast<BVSTypeInfo&&>(converted)));
        return nullptr;
      }
      const bool readAgain =
          NamedAgainInList(stream.GetText(), stream.GetLength(), argumentStart, stream.GetPosition());
      PlaceInRegister(c, converted, base + static_cast<std::int32_t>(i), kDefaultRegister, false, readAgain);
      arguments.Add(new BVSTypeInfo(*parameter));
      return nullptr;
    }
    if (c.NakedMode) {
      if (prototype != nullptr) {
        // An extra argument of a variadic function goes by value.
        while (IsTypedReference(value.TypeObject)) c.LoadReference(value, -1);
      }
      c.AllocOperandRegister(value);
    }
    arguments.Add(new BVSTypeInfo(static_cast<BVSTypeInfo&&>(value)));
    return nullptr;
  }
};

}  // namespace

bool BVSCompiler::IsQuietEmptyArgumentList(BVSSourceStream& stream) const {
  if (ArgumentNesting + 1 > kMaxArgumentNesting) return false;
  if (NakedMode && TempRegisterCount >= kMaxTempRegisters) return false;
  const std::uint32_t start = stream.GetPosition();
  stream.PassSpace();
  const bool empty = !stream.IsAtEnd() && stream.PeekChar() == L')';
  stream.SetPosition(start);
  return empty;
}

const char* BVSCompiler::ParseArgumentList(EObjArray<BVSTypeInfo>& arguments, const BVSPrototypeInfo* prototype,
                                           BVSSourceStream& stream) {
  NestingGuard nesting(ArgumentNesting);
  if (ArgumentNesting > kMaxArgumentNesting) return kNestingTooDeep;
  if (NakedMode && TempRegisterCount >= kMaxTempRegisters) RaiseError(kBadRegisterUse, FileName.GetText(), LineNumber);
  ArgumentReader reader{*this, arguments, prototype, kFirstTempRegister + TempRegisterCount};
  const std::uint32_t parameters = prototype != nullptr ? prototype->ArgumentTypes.GetLength() : 0;
  const bool variadic = prototype != nullptr && (prototype->Flags & BVSPrototypeInfo::kVariadic) != 0;
  std::uint32_t i = 0;
  for (;; ++i) {
    stream.PassSpace();
    const bool more = !stream.IsAtEnd();
    if (more && stream.PeekChar() == L')') {
      stream.SetPosition(stream.GetPosition() + 1);
      break;
    }
    if (prototype != nullptr && i >= parameters && !variadic) return kTooManyArguments;
    if (more && stream.PeekChar() == L',') {
      stream.SetPosition(stream.GetPosition() + 1);
      if (const char* m = reader.Omitted(i)) return m;
      continue;
    }
    if (const char* m = reader.Written(i, stream)) return m;
    stream.PassSpace();
    const wchar_t next = stream.IsAtEnd() ? 0 : stream.PeekChar();
    if (next != L',' && next != L')') return kNotSeparated;
    stream.SetPosition(stream.GetPosition() + 1);
    if (next == L')') {
      ++i;
      break;
    }
  }
  for (; i < parameters; ++i) {
    if (const char* m = reader.PlaceDefault(i)) return m;
  }
  return nullptr;
}

void BVSCompiler::SetCallResult(BVSTypeInfo& result, const BVSPrototypeInfo* prototype) {
  if (prototype == nullptr) {
    result.SetTypeObject(MakeTypeReference(nullptr));
    result.Flags = 0;
    return;
  }
  const BVSTypeInfo& declared = prototype->ResultType;
  PlainIntegerTypes.CopyInto(result, declared);
  if (!NakedMode || declared.TypeObject == nullptr) return;
  const bool nakedCall = (prototype->Flags & BVSPrototypeInfo::kNakedCall) != 0;
  // A naked function's object returned by value lies in the caller's temporary, whose address
  // comes back.
  const bool byValue = nakedCall && !BVSTypeInfo::IsPrimitiveObject(declared.TypeObject);
  if (byValue) {
    const BVSTypeInfo object(declared);
    result.SetReference(object);
  } else if (!nakedCall) {
    // An object function's value comes back into naked code.
    BVSObject* first = declared.TypeObject;
    BVSObject* final = SkipTypeReferences(first);
    const bool untyped = first->GetKind() == BVSKind::kReference && !IsTypedReference(first);
    if (untyped || (!IsTypedReference(first) && BVSTypeInfo::IsPrimitiveObject(final))) {
      if (first->GetKind() == BVSKind::kPointer && (declared.Flags & BVSTypeInfo::kNaked) == 0) {
        RaiseError(kObjectResultPointer, FileName.GetText(), LineNumber);
      }
    } else {
      if (IsTypedReference(first) && BVSTypeInfo::IsPrimitiveObject(final)) RaiseError(kObjectResultType, FileName.GetText(), LineNumber);
      BVSTypeInfo target(declared.Flags & ~BVSTypeInfo::kConst, DuplicateTypeObject(final));
      result.SetPointer(target);
      result.Flags = declared.Flags;
    }
  }
  if (TempRegisterCount == 0 || TempRegisterCount > kMaxTempRegisters) {
    RaiseError(kBadRegisterUse, FileName.GetText(), LineNumber);
  }
  result.ResetLocation();
  OperandLocation::SetInRegister(result, kFirstTempRegister + TempRegisterCount - 1);
  result.LocationBytes[0] = 0;
  result.LocationRegisters[0] = -1;
  if (!nakedCall && PopsMadeObject(declared.Flags, declared.TypeObject)) {
    HoldMadeResult(result);
  } else if (byValue && declared.TypeObject->GetKind() == BVSKind::kString) {
    // The caller's slot holds the String: its handle is used as a naked String variable's is.
    const std::int32_t reg = OperandLocation::ValueRegister(result);
    EmitLoadIndirect(reg, 0, reg, 0, -1);
    result.Flags |= BVSTypeInfo::kNaked;
  }
}
