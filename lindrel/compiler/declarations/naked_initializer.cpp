// Braced initialisers of naked variables with computed values: each element or member is an
// ordinary expression assigned into the variable's memory, the operand's displacement moved by
// the element size or the member offset. Elements and members that the braces leave out keep
// what the variable held before.
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace {

constexpr char kBracedVoidVariable[] = "void 変数に初期値を指定しています";
constexpr char kBracedVoidValue[] = "void データを初期値をして指定しています。";
constexpr char kBracedCannotInitialise[] = "naked モードで初期化出来ない型の変数です";
constexpr char kBracedStructureOpen[] = "構造体の初期値が '{}' 括弧で記述されていません";
constexpr char kBracedStructureSeparator[] = "構造体の初期子が ',' で区切られていません";
constexpr char kBracedStructureClose[] = "構造体の初期子が '}' で閉じられていません";
constexpr char kBracedArrayOpen[] = "配列の初期値が '{}' 括弧で記述されていません";
constexpr char kBracedAbstractArray[] = "naked モードで抽象配列は初期化出来ません";
constexpr char kBracedArraySeparator[] = "配列の初期子が ',' で区切られていません";
constexpr char kBracedArrayClose[] = "配列の初期子が '}' で閉じられていません";
constexpr std::uint32_t kBracedSizeNotGiven = 0x80000000u;
constexpr std::int32_t kBracedMaxDepth = 256;

// The part of `variable` at `by` bytes further on, of the given type and flags.
BVSTypeInfo BracedPart(const BVSTypeInfo& variable, std::uint32_t flags, BVSObject* type, std::int64_t by) {
  BVSTypeInfo part(variable);
  part.Flags = flags;
  part.SetTypeObject(DuplicateTypeObject(type));
  OperandLocation::SetMemory(part, OperandLocation::BaseRegister(variable), OperandLocation::IndexRegister(variable),
                             OperandLocation::IndexShift(variable),
                             static_cast<std::int32_t>(OperandLocation::Displacement(variable) + by));
  return part;
}

// Integer, Real, Pointer, and the classes that wrap an Integer or a Real.
bool IsBracedScalar(BVSObject* type) {
  switch (type->GetKind()) {
    case BVSKind::kInteger:
    case BVSKind::kReal:
    case BVSKind::kPointer: return true;
    case BVSKind::kByName: {
      const BVSClassInfo* info = type->GetClassInfo();
      return info != nullptr && (info->IsIntegerClass() || info->IsRealClass());
    }
    default: return false;
  }
}

}  // namespace

const char* BVSCompiler::CompileNakedInitializer(const BVSTypeInfo& variable, BVSSourceStream& stream,
                                                 std::int32_t depth) {
  if (depth > kBracedMaxDepth) return kNestingTooDeep;
  BVSObject* type = variable.TypeObject;
  if (type == nullptr) return kBracedVoidVariable;

  if (IsBracedScalar(type)) {
    BVSTypeInfo value;
    if (const char* m = ParseExpression(value, stream, 0, L",}")) return m;
    if (value.TypeObject == nullptr) return kBracedVoidValue;
    BVSTypeInfo target;
    target.SetReference(variable);
    target.Flags = (variable.Flags & ~BVSTypeInfo::kConstant) | BVSTypeInfo::kNaked;
    OperandLocation::SetMemory(target, OperandLocation::BaseRegister(variable), OperandLocation::IndexRegister(variable),
                               OperandLocation::IndexShift(variable), OperandLocation::Displacement(variable));
    BVSTypeInfo result;
    if (const char* m = CompileAssignment(result, target, value, -1, true)) return m;
    DiscardOperand(result);
    return nullptr;
  }

  if (type->GetKind() == BVSKind::kByName) {
    BVSClassInfo* info = type->GetClassInfo();
    if (info == nullptr || !info->IsNaked()) return kBracedCannotInitialise;
    if (stream.HasNextChar(L"{") == 0) return kBracedStructureOpen;
    for (std::uint32_t i = 0; i < info->MemberTypes.GetLength(); ++i) {
      if (!stream.PassSpace() && stream.PeekChar() == L'}') {
        stream.SetPosition(stream.GetPosition() + 1);
        return nullptr;
      }
      const BVSTypeInfo* member = info->MemberTypes.GetAt(i);
      if (member == nullptr) continue;
      const std::int64_t offset = i < info->MemberOffsets.GetLength() ? info->MemberOffsets.GetAt(i) : 0;
      const BVSTypeInfo part = BracedPart(variable, member->Flags, member->TypeObject, offset);
      if (const char* m = CompileNakedInitializer(part, stream, depth + 1)) return m;
      const wchar_t next = stream.HasNextChar(L",}");
      if (next == L'}') return nullptr;
      if (next != L',') return kBracedStructureSeparator;
    }
    if (stream.HasNextChar(L"}") == 0) return kBracedStructureClose;
    return nullptr;
  }

  if (type->GetKind() == BVSKind::kArray) {
    stream.PassSpace();
    if (stream.PeekChar() != L'{') return kBracedArrayOpen;
    stream.SetPosition(stream.GetPosition() + 1);
    auto* array = static_cast<BVSArray*>(type);
    const std::uint32_t length = array->GetDeclaredSize();
    BVSObject* element = array->GetTemplate();
    if (element == nullptr || (length & kBracedSizeNotGiven) != 0) return kBracedAbstractArray;
    std::int32_t size = 0;
    std::int32_t slots = 0;
    if (BVSTypeInfo::GetNakedLayout(element, &size, &slots) != nullptr) return kBracedCannotInitialise;
    for (std::uint32_t i = 0; i < length; ++i) {
      if (!stream.PassSpace() && stream.PeekChar() == L'}') {
        stream.SetPosition(stream.GetPosition() + 1);
        return nullptr;
      }
      const BVSTypeInfo part = BracedPart(variable, variable.Flags, element, static_cast<std::int64_t>(i) * size);
      if (const char* m = CompileNakedInitializer(part, stream, depth + 1)) return m;
      stream.PassSpace();
      const wchar_t next = stream.PeekChar();
      if (next != L',' && next != L'}') return kBracedArraySeparator;
      stream.SetPosition(stream.GetPosition() + 1);
      if (next == L'}') return nullptr;
    }
    if (stream.HasNextChar(L"}") == 0) return kBracedArrayClose;
    return nullptr;
  }

  return kBracedCannotInitialise;
}
