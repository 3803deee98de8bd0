// Type names and the suffixes written after a base type: one name becomes a type record
// (built-in words, the reserved container names, type names of the open nests and of the
// compilation, classes); "const" and "*" make pointers, "[size]" pairs arrays.
#include <memory>
#include <vector>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace {

constexpr std::int32_t kTemplateNest = 54;
constexpr std::uint32_t kSizeNotGiven = 0x80000000u;

constexpr char kQuote[] = "'";
constexpr char kBadTypeName[] = "' は不正な型名です。";
constexpr char kCModeTypeName[] = "' は C 互換モードで使用できない型名です。";
constexpr char kPointerToReference[] = "参照型へのポインタを指定しています。";
constexpr char kSizeNotInteger[] = "配列要素数 [] に Integer 型以外の値が指定されています。";
constexpr char kSizeNotClosed[] = "配列要素指定に閉じ括弧 ']' が見つかりません。";
// A size that 32 bits would turn into another one (or into "not given") is refused.
constexpr char kSizeOutOfRange[] = "配列要素数が範囲外です。";

BVSObject* ReservedTypeObject(std::int32_t position) {
  switch (position) {
    case 1: return MakeTypeReference(nullptr);
    case 2: {
      auto* array = new BVSArray;
      array->SetTemplate(nullptr);
      array->SetDeclaredSize(kSizeNotGiven);
      return array;
    }
    case 3: return new BVSHash;
    case 4: return new BVSInteger(0, BVSInteger::kFull);
    case 5: return new BVSReal(0.0, BVSReal::kPlain);
    case 6: return new BVSString;
    default: return nullptr;
  }
}

void TakeCarrier(BVSTypeInfo& result, BVSObject* carrier) {
  result.SetTypeObject(carrier);
  result.Flags = 0;
  result.ResetLocation();
}

// A stored type name: flags, a duplicate of its object and its registers; no memory operand.
void CopyStoredType(BVSTypeInfo& result, const BVSTypeInfo& stored) {
  result.SetTypeObject(DuplicateTypeObject(stored.TypeObject));
  result.Flags = stored.Flags;
  for (int i = 0; i < 3; ++i) result.LocationBytes[i] = stored.LocationBytes[i];
  result.LocationRegisters[0] = stored.LocationRegisters[0];
  result.LocationRegisters[1] = stored.LocationRegisters[1];
  result.LocationWord = -1;
  result.Displacement[0] = 0;
  result.Displacement[1] = 0;
}

}  // namespace

const char* BVSCompiler::LookupTypeName(BVSTypeInfo& result, const wchar_t* name, bool quoteName) {
  const wchar_t* text = name != nullptr ? name : L"";
  constexpr std::int32_t kNotLookedUp = -2;  // FindTag answers -1 or an index
  std::int32_t reserved = kNotLookedUp;
  if (text[0] != 0) {
    // The type description's own words ("Pointer", "unsigned" ...) come second; the six
    // reserved names stay with the steps below so that the C-compatible mode can refuse them.
    BVSObject* builtin = FindBuiltinType(text);
    if (builtin == nullptr) {
      // Making a basic type object leaves the type-name table as it was: its answer is kept
      // for the reserved-name step below.
      reserved = TypeNames.FindTag(text);
      if (reserved < 1) builtin = CreateBasicTypeObject(text);
    }
    if (builtin != nullptr) {
      TakeCarrier(result, builtin);
      return nullptr;
    }
  }
  if (reserved == kNotLookedUp) reserved = TypeNames.FindTag(text);
  if (reserved >= 1 && reserved <= 6 && (Options & kCStyleBasicType) == 0) {
    TakeCarrier(result, ReservedTypeObject(reserved));
    return nullptr;
  }
  for (std::uint32_t i = ControlNests.GetLength(); i-- > 0;) {
    const EControlNest* nest = ControlNests.GetAt(i);
    if (nest == nullptr) continue;
    if (const BVSTypeInfo* stored = nest->LocalTypes.FindValue(text)) {
      CopyStoredType(result, *stored);
      return nullptr;
    }
    if (nest->Kind == kTemplateNest) break;
  }
  // Type names declared inside a namespace are found from where that namespace is visible.
  EObjArray<EWideString> prefixes;
  if (DeclaredTypes.GetLength() != 0) CollectVisibleNamespaces(prefixes);
  for (const EWideString* prefix : prefixes) {
    if (prefix == nullptr || prefix->GetLength() == 0) continue;
    const EWideString qualified = *prefix + L"::" + text;
    if (const BVSTypeInfo* stored = DeclaredTypes.FindValue(qualified.GetText())) {
      CopyStoredType(result, *stored);
      return nullptr;
    }
  }
  if (const BVSTypeInfo* stored = DeclaredTypes.FindValue(text)) {
    CopyStoredType(result, *stored);
    return nullptr;
  }
  if (text[0] != 0) {
    if (BVSClassInfo* info = FindClassInfo(text)) {
      TakeCarrier(result, new BVSStructure(info));
      return nullptr;
    }
  }
  if (reserved < 0) return quoteName ? Compose(kQuote, text, kBadTypeName) : kBadTypeName;
  if (reserved != 0) return quoteName ? Compose(kQuote, text, kCModeTypeName) : kCModeTypeName;
  // The empty name: a structure of no class, resolved at run time.
  TakeCarrier(result, new BVSStructure(static_cast<BVSClassInfo*>(nullptr)));
  return nullptr;
}

void BVSCompiler::ReadPointerSuffix(BVSTypeInfo& record, BVSSourceStream& stream) {
  const std::uint32_t before = stream.GetPosition();
  if (stream.GetToken() == L"const") {
    record.Flags |= BVSTypeInfo::kConst;
  } else {
    stream.SetPosition(before);
  }
  while (stream.HasNextChar(L"*") != 0) {
    if (record.TypeObject != nullptr && record.TypeObject->GetKind() == BVSKind::kReference && WarningLevel > 0) {
      Warn(kPointerToReference, FileName.GetText(), LineNumber);
    }
    BVSObject* current = record.TakeTypeObject();
    record.SetTypeObject(MakeTypePointer(current, (record.Flags & BVSTypeInfo::kConst) != 0));
    record.Flags &= ~BVSTypeInfo::kConst;
    for (;;) {
      const std::uint32_t at = stream.GetPosition();
      const EWideString word = stream.GetToken();
      if (word == L"const") {
        record.Flags |= BVSTypeInfo::kConst;
      } else if (word == L"naked") {
        record.Flags |= BVSTypeInfo::kNaked;
      } else {
        stream.SetPosition(at);
        break;
      }
    }
  }
}

const char* BVSCompiler::ReadArrayDimensions(BVSTypeInfo& record, BVSSourceStream& stream) {
  std::vector<std::uint32_t> sizes;
  while (stream.HasNextChar(L"[") != 0) {
    if (stream.HasNextChar(L"]") != 0) {
      sizes.push_back(kSizeNotGiven);
      continue;
    }
    BVSObject* value = nullptr;
    const char* m = EvaluateConstExpression(&value, stream, 0, L"]", true);
    std::unique_ptr<BVSObject> owned(value);
    if (m != nullptr) return m;
    if (value == nullptr || value->GetKind() != BVSKind::kInteger) return kSizeNotInteger;
    const std::int64_t n = static_cast<BVSInteger*>(value)->GetValue();
    if (n < 0 || n > 0x7FFFFFFF) return kSizeOutOfRange;
    if (stream.HasNextChar(L"]") == 0) return kSizeNotClosed;
    sizes.push_back(static_cast<std::uint32_t>(n));
  }
  // The first pair is the outermost level: wrap from the last one outwards.
  for (std::size_t i = sizes.size(); i-- > 0;) {
    auto* array = new BVSArray;
    array->SetTemplate(record.TakeTypeObject());
    array->SetDeclaredSize(sizes[i]);
    record.SetTypeObject(array);
  }
  return nullptr;
}
