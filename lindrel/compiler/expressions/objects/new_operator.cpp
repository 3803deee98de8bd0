// "new": an object of the construction syntax, or memory from the allocator natives for naked
// objects and arrays (an 8-byte element count in front of the first element); "sizeof" of a
// parenthesised type.
#include <cstdint>

#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/expressions/objects/object_support.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

using namespace BVSExpressions;
using namespace BVSObjects;

namespace {

constexpr char kCannotNewNaked[] = "new naked できない型指定です";
constexpr char kNotNakedType[] = "naked でない型を new naked しようとしています";
constexpr char kNotNakedArray[] = "naked でないクラスの配列を new naked しようとしています";
constexpr char kSizeNotInteger[] = "配列サイズが整数ではありません";
constexpr char kBracketNotClosed[] = "new naked 配列の '[' に対応する ']' が見つかりません";
constexpr char kSizeofNotNaked[] = "sizeof の型指定が naked な型ではありません";
// The block size is a 32-bit operand and a run-time size: a count that makes it negative or
// larger than 2^31 - 1 bytes is refused.
constexpr char kBadArraySize[] = "new naked 配列のサイズが範囲外です";
constexpr std::int64_t kLargestBlock = 0x7FFFFFFF;
constexpr std::int32_t kCountBytes = 8;
constexpr std::uint8_t kAdd = 0;
constexpr std::uint8_t kSubtract = 1;
constexpr std::uint8_t kMultiply = 2;
constexpr std::uint8_t kGreater = 4;
constexpr std::uint8_t kNakedInt64 = 4;

bool IsRefusedForNew(BVSObject* type) {
  if (type == nullptr) return true;
  switch (type->GetKind()) {
    case BVSKind::kReference: return static_cast<BVSReference*>(type)->GetTarget() != nullptr;
    case BVSKind::kArray: return static_cast<BVSArray*>(type)->GetTemplate() != nullptr;
    case BVSKind::kHash: return static_cast<BVSHash*>(type)->GetTemplate() != nullptr;
    case BVSKind::kPointer: return true;
    default: return false;
  }
}

}  // namespace

const char* BVSCompiler::CompileNew(BVSTypeInfo& result, BVSSourceStream& stream) {
  bool naked = NakedMode != 0 || (Options & kNakedNew) != 0;
  bool explicitNaked = false;
  const wchar_t* nakedAllocator = L"malloc";
  const wchar_t* objectAllocator = L"object_new";
  for (std::int32_t words = 0; words < kMaxDepth; ++words) {
    const std::uint32_t position = stream.GetPosition();
    const EWideString word = stream.GetToken();
    if (CompareReservedWord(L"naked", word.GetText()) == 0) {
      naked = explicitNaked = true;
    } else if (CompareReservedWord(L"shared", word.GetText()) == 0) {
      nakedAllocator = L"shared_malloc";
      objectAllocator = L"object_shared_new";
    } else {
      stream.SetPosition(position);
      break;
    }
  }
  if (!naked) {
    if (const char* m = ParseTypeDescription(result, stream)) return m;
    return CompileTemporaryObject(result, stream);
  }

  const EWideString first = stream.GetToken();
  DeclaratorNameRecord name(first.GetText());
  if (const char* m = ParseDeclaratorName(name, stream, false, false, false)) return m;
  BVSTypeInfo type;
  if (const char* m = LookupTypeName(type, name.FullName.GetText())) return m;
  if (IsRefusedForNew(type.TypeObject)) return kCannotNewNaked;
  ReadPointerSuffix(type, stream);

  BVSObject* carrier = type.TypeObject;
  BVSClassInfo* info = nullptr;
  std::int32_t size = 0;
  switch (carrier != nullptr ? carrier->GetKind() : BVSKind::kNone) {
    case BVSKind::kByName:
      if (BVSClassInfo* own = carrier->GetClassInfo()) {
        info = own;
        if (own->IsNaked()) {
          size = own->InstanceSize;
        } else if (explicitNaked) {
          return kNotNakedType;
        } else {
          naked = false;
        }
        break;
      }
      [[fallthrough]];
    case BVSKind::kHash:
    case BVSKind::kString:
      info = FindClassInfo(carrier->GetTypeName());
      naked = false;
      break;
    case BVSKind::kInteger:
    case BVSKind::kReal:
    case BVSKind::kPointer: {
      std::int32_t slots = 0;
      BVSTypeInfo::GetNakedLayout(carrier, &size, &slots);
      break;
    }
    default: return kCannotNewNaked;
  }
  if (NakedMode) type.Flags |= BVSTypeInfo::kNaked;

  if (stream.HasNextChar(L"[") == 0) {
    // One object.
    if (NakedMode) {
      const auto request = static_cast<std::uint32_t>(AllocTempRegister());
      const bool fromObjects = info != nullptr && !naked;
      if (fromObjects) {
        ReportEncoderResult(Output->EmitMoveClassIndex(request, info->Name.GetText()));
      } else {
        ReportEncoderResult(Output->EmitMoveImmediate(request, size));
      }
      EmitNativeCall(fromObjects ? objectAllocator : nakedAllocator, 1);
      ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(AllocTempRegister()), 0));
    } else {
      if (naked) {
        std::uint8_t bytes[4];
        Little32(bytes, static_cast<std::uint32_t>(size));
        EmitOpcodeAndBytes(BVSLegacy::kOpNewBuffer, bytes, 4);
      } else if (const char* m = CompileTemporaryObject(type, stream)) {
        return m;
      }
      EmitAddressOf(0);
    }
    if (info != nullptr && naked) {
      InitializeFromClassImage(info);
      BVSTypeInfo object;
      object.SetReference(type);
      if (NakedMode) {
        const std::int32_t copy = AllocTempRegister();
        ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(copy), static_cast<std::uint32_t>(GetTempRegister(1))));
        OperandLocation::SetInRegister(object, copy);
      } else {
        DuplicateValue(0);
        EmitNakedDereference(0);
      }
      if (stream.HasNextChar(L"(") != 0) {
        if (const char* m = CompileConstructorCall(*this, stream, *info, object, false)) return m;
      } else if (HasDefaultConstructor(info)) {
        if (const char* m = CallDefaultConstructor(info, false)) return m;
      } else {
        PopValue();
      }
    }
    result.SetPointer(type);
    if (NakedMode) OperandLocation::SetInRegister(result, GetTempRegister(0));
    return nullptr;
  }

  // An array: the count, then the block with the count in its first 8 bytes.
  if (!naked) return kNotNakedArray;
  const std::uint32_t afterBracket = stream.GetPosition();
  BVSObject* constant = nullptr;
  const char* evaluated = EvaluateConstExpression(&constant, stream, 0, L"]", true);
  if (evaluated == nullptr && constant != nullptr) {
    const bool integer = constant->GetKind() == BVSKind::kInteger;
    const std::int64_t k = integer ? static_cast<BVSInteger*>(constant)->GetValue() : 0;
    delete constant;
    if (!integer) return kSizeNotInteger;
    if (stream.HasNextChar(L"]") == 0) return kBracketNotClosed;
    if (const char* m = ReadArrayDimensions(type, stream)) return m;
    const std::int64_t perElement = std::max<std::int64_t>(1, type.GetArrayElementCount());
    std::int32_t layout = 0;
    std::int32_t slots = 0;
    if (const char* m = BVSTypeInfo::GetNakedLayout(type.TypeObject, &layout, &slots)) return m;
    if (k < 0 || k > kLargestBlock || (layout != 0 && k > (kLargestBlock - kCountBytes) / layout)) return kBadArraySize;
    const std::int64_t block = layout * k + kCountBytes;
    const std::int64_t count = k * perElement;
    if (NakedMode) {
      EmitIntegerConstant(block);
      EmitNativeCall(nakedAllocator, 1);
      ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(AllocTempRegister()), 0));
      EmitIntegerConstant(count);
    } else {
      std::uint8_t bytes[4];
      Little32(bytes, static_cast<std::uint32_t>(block));
      EmitOpcodeAndBytes(BVSLegacy::kOpNewBuffer, bytes, 4);
      EmitAddressOf(0);
      EmitIntegerConstant(count);
    }
  } else {
    delete constant;
    stream.SetPosition(afterBracket);
    BVSTypeInfo value;
    if (const char* m = ParseExpression(value, stream, 0, L"]")) return m;
    BVSObject* valueType = SkipTypeReferences(value.TypeObject);
    if (valueType == nullptr || valueType->GetKind() != BVSKind::kInteger) return kSizeNotInteger;
    if (stream.HasNextChar(L"]") == 0) return kBracketNotClosed;
    if (const char* m = ReadArrayDimensions(type, stream)) return m;
    const std::int32_t perElement = std::max<std::int32_t>(1, static_cast<std::int32_t>(type.GetArrayElementCount()));
    std::int32_t layout = 0;
    std::int32_t slots = 0;
    if (const char* m = BVSTypeInfo::GetNakedLayout(type.TypeObject, &layout, &slots)) return m;
    const std::int32_t elementSize = layout / perElement;
    if (NakedMode) {
      LoadReference(value, -1);
      AllocOperandRegister(value);
      const auto counted = static_cast<std::uint32_t>(OperandLocation::ValueRegister(value));
      if (perElement > 1) ReportEncoderResult(Output->EmitMultiplyImmediate(counted, counted, perElement));
      const auto bytes = static_cast<std::uint32_t>(AllocTempRegister());
      ReportEncoderResult(Output->EmitMultiplyImmediate(bytes, counted, elementSize));
      ReportEncoderResult(Output->EmitAddImmediate(bytes, bytes, kCountBytes));
      EmitNativeCall(nakedAllocator, 1);
      ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(AllocTempRegister()), counted));
      ReportEncoderResult(Output->EmitMove(counted, 0));
    } else {
      if (perElement > 1) {
        EmitIntegerConstant(perElement);
        EmitOperate(kMultiply);
      }
      DuplicateValue(0);
      EmitIntegerConstant(elementSize);
      EmitOperate(kMultiply);
      EmitIntegerConstant(kCountBytes);
      EmitOperate(kAdd);
      ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpNewBufferOfSize));
      EmitAddressOf(0);
      EmitSwap(1);
    }
  }

  // The count into the first 8 bytes; the pointer steps past them.
  if (NakedMode) {
    const std::int32_t block = GetTempRegister(1);
    EmitStoreIndirect(GetTempRegister(0), block);
    ReportEncoderResult(Output->EmitAddImmediate(static_cast<std::uint32_t>(block), static_cast<std::uint32_t>(block),
                                                 kCountBytes));
  } else {
    DuplicateValue(1);
    EmitNakedDereference(kNakedInt64);
    DuplicateValue(1);
    EmitStoreOperator(kPlainStore);
    PopValue();
    EmitSwap(1);
    EmitIntegerConstant(kCountBytes);
    EmitOperate(kAdd);
    EmitSwap(1);
  }

  if (info == nullptr) {
    PopValue();
  } else {
    // Every element from the class image, then its default constructor.
    const std::int32_t pointer = GetTempRegister(1);
    const std::int32_t count = GetTempRegister(0);
    std::int32_t cursor = -1;
    if (NakedMode) {
      cursor = AllocTempRegister();
      ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(cursor), static_cast<std::uint32_t>(pointer)));
    } else {
      DuplicateValue(1);
      EmitSwap(1);
    }
    ReportEncoderResult(Output->FlushRegisterCache());
    const std::uint32_t head = Output->GetCodeSize();
    if (NakedMode) {
      const auto test = static_cast<std::uint32_t>(AllocTempRegister());
      ReportEncoderResult(Output->EmitMove(test, static_cast<std::uint32_t>(count)));
      ReportEncoderResult(Output->EmitCompareGreater(test, BVSExecutionImageCompiler::kZeroRegister));
    } else {
      DuplicateValue(0);
      EmitIntegerConstant(0);
      EmitCompareCode(kGreater);
    }
    const std::uint32_t exit = EmitConditionalBranch(false, false);
    if (!NakedMode) DuplicateValue(1);
    InitializeFromClassImage(info);
    const bool construct = HasDefaultConstructor(info);
    if (construct) {
      if (NakedMode) {
        ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(AllocTempRegister()), static_cast<std::uint32_t>(cursor)));
      } else {
        EmitNakedDereference(0);
      }
      if (const char* m = CallDefaultConstructor(info, false)) return m;
    } else if (!NakedMode) {
      PopValue();
    }
    if (NakedMode) {
      ReportEncoderResult(Output->EmitAddImmediate(static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(count), -1));
      ReportEncoderResult(Output->EmitAddImmediate(static_cast<std::uint32_t>(cursor), static_cast<std::uint32_t>(cursor),
                                                   info->InstanceSize));
    } else {
      EmitIntegerConstant(1);
      EmitOperate(kSubtract);
      EmitSwap(1);
      EmitIntegerConstant(info->InstanceSize);
      EmitOperate(kAdd);
      EmitSwap(1);
    }
    EmitJumpTo(head);
    PatchBranch(exit);
    PopValue();
    PopValue();
  }
  result.SetPointer(type);
  if (NakedMode) OperandLocation::SetInRegister(result, GetTempRegister(0));
  return nullptr;
}

const char* BVSCompiler::ParseSizeofType(BVSSourceStream& stream, bool* isType, std::int32_t* size) {
  const std::uint32_t position = stream.GetPosition();
  *isType = false;
  *size = 0;
  if (stream.HasNextChar(L"(") != 0) {
    BVSTypeInfo type;
    if (ParseTypeDescription(type, stream) == nullptr && stream.HasNextChar(L")") != 0) {
      *isType = true;
      std::int32_t slots = 0;
      if (BVSTypeInfo::GetNakedLayout(type.TypeObject, size, &slots) != nullptr) return kSizeofNotNaked;
      return nullptr;
    }
  }
  stream.SetPosition(position);
  return nullptr;
}
