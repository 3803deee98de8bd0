// What a name in an expression stands for: a local variable, a member of this, or a name the
// run time resolves; and the code that brings its storage in.
#include "script/compiler/encoder/operand_location.h"
#include "script/compiler/expressions/expression_common.h"
#include "script/compiler/front/bvs_compiler.h"
#include "script/runtime/context/instructions/legacy_opcodes.h"
#include "script/runtime/objects/bvs_object.h"
#include "script/runtime/pointers/bvs_pointer_reference.h"
#include "script/runtime/references/bvs_reference.h"

using namespace BVSExpressions;

namespace {

constexpr std::int32_t kFunctionNest = 26;
constexpr std::int32_t kCatchNest = 40;
constexpr std::int32_t kTemplateNest = 54;

constexpr char kUndeclaredHead[] = "定義されていない変数名 '";
constexpr char kUndeclaredTail[] = "' が指定されています。";
constexpr char kDynamicThisTail[] =
    "' が指定されていますが、動的に名前を解決します。this オブジェクトのメンバであれば明示してください。";
constexpr char kBadScope[] = "名前空間の指定が不正です";
constexpr char kNakedStatic[] = "naked モードで 未対応の static 指定です";
constexpr char kNakedDynamicMember[] = "naked モードで動的メンバ参照です";


}  // namespace

std::int32_t BVSCompiler::FindStorageClassWord(const wchar_t* word) const {
  if (word == nullptr || word[0] == 0) return 0;
  const int index = StorageClassNames.FindTag(word);
  return index > 0 ? index : 0;
}

std::int32_t BVSCompiler::FindLocalVariable(const wchar_t* name, BVSTypeInfo* type) {
  for (std::uint32_t i = ControlNests.GetLength(); i-- > 0;) {
    EControlNest* nest = ControlNests.GetAt(i);
    if (nest == nullptr) continue;
    const int position = nest->LocalNames.FindTag(name != nullptr ? name : L"");
    if (position < 0) {
      if (nest->Kind == kFunctionNest) return -1;
      continue;
    }
    if (type != nullptr) {
      if (const BVSTypeInfo* declared = nest->LocalObjects.GetAt(static_cast<std::uint32_t>(position))) *type = *declared;
    }
    std::int32_t number = position;
    if (nest->Kind != kFunctionNest) {
      for (std::uint32_t k = i; k-- > 0;) {
        const EControlNest* outer = ControlNests.GetAt(k);
        if (outer == nullptr) continue;
        number += static_cast<std::int32_t>(outer->LocalObjects.GetLength());
        if (outer->Kind == kFunctionNest) break;
      }
    }
    return number;
  }
  return -1;
}

void BVSCompiler::EmitLoadByName(std::int32_t storageClass, const wchar_t* name) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(storageClass), 6};
  ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpLoad));
  ReportEncoderResult(Output->WriteBytes(bytes, sizeof bytes));
  ReportEncoderResult(Output->WriteSymbolReference(name));
}

namespace {

// Inside a Catch nest (within the current template) locals are loaded by name.
bool InsideCatch(const EObjArray<BVSCompiler::EControlNest>& nests) {
  for (std::uint32_t i = nests.GetLength(); i-- > 0;) {
    const BVSCompiler::EControlNest* nest = nests.GetAt(i);
    if (nest == nullptr) continue;
    if (nest->Kind == kCatchNest) return true;
    if (nest->Kind == kTemplateNest) return false;
  }
  return false;
}

}  // namespace

const char* BVSCompiler::ResolveName(BVSTypeInfo& dest, std::int32_t storageClass, const EQualifiedName& name,
                                     bool functionFlag) {
  (void)functionFlag;
  const wchar_t* text = name.Name.GetText();
  if (name.Scope.GetLength() != 0) {
    if (storageClass != 2 && storageClass != 3 && storageClass != 5) return kBadScope;
    return kFormNotAvailable;
  }
  if (storageClass == 4 && NakedMode) return kNakedStatic;

  if (storageClass == 1 || storageClass == 5) {
    BVSTypeInfo declared;
    const std::int32_t number = FindLocalVariable(text, &declared);
    if (number >= 0) {
      if (NakedMode) {
        dest.SetReference(declared);
        dest.Flags = (declared.Flags & ~BVSTypeInfo::kConstant) | BVSTypeInfo::kNaked;
        CopyStoragePart(dest, declared);
        return nullptr;
      }
      if (InsideCatch(ControlNests)) {
        EmitLoadByName(BVSLegacy::kObjectStack, text);
      } else {
        std::uint8_t bytes[6] = {BVSLegacy::kObjectStack, 4};
        Little32(bytes + 2, static_cast<std::uint32_t>(number));
        ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpLoad));
        ReportEncoderResult(Output->WriteBytes(bytes, sizeof bytes));
      }
      dest.SetReference(declared);
      dest.Flags = declared.Flags & ~BVSTypeInfo::kConstant;
      return nullptr;
    }
  }

  if (storageClass == 2 || storageClass == 5) {
    BVSTypeInfo self;
    if (FindLocalVariable(L"this", &self) < 0) {
      if (storageClass == 2) return kNoThisObject;
    } else {
      BVSObject* type = SkipTypeReferences(self.TypeObject);
      if (type != nullptr && type->GetKind() == BVSKind::kPointer) type = static_cast<BVSPointer*>(type)->GetTarget();
      if (GetObjectTypeInfo(type) != nullptr || (type != nullptr && type->GetClassInfo() != nullptr)) {
        return kFormNotAvailable;  // members of a class: compiled by the member access
      }
      if (storageClass == 5) {
        if (const char* stop = ReportWarning(Compose(kUndeclaredHead, text, kDynamicThisTail), FileName.GetText(),
                                             LineNumber)) {
          return stop;
        }
      }
      if (NakedMode) return kNakedDynamicMember;
      EmitLoadByName(BVSLegacy::kThisSlot, text);
      dest.SetTypeObject(MakeTypeReference(nullptr));
      dest.Flags = 0;
      return nullptr;
    }
  }
  return Compose(kUndeclaredHead, text, kUndeclaredTail);
}
