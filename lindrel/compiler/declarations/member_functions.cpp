// Prototypes met in a class block: constructors and destructors checked, members given
// `this`, namespace members made static, access, naked and native flags completed, and the
// full name qualified by the class.
#include <cwchar>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

namespace {

constexpr char kNoClass[] = "内部エラー：クラス情報が見つかりません。";
constexpr char kConstructorResult[] = "構築関数に返り値が定義されています。";
constexpr char kNamespaceConstructor[] = "名前空間の構築関数は定義できません";
constexpr char kDestructorResult[] = "消滅関数に返り値が定義されています。";
constexpr char kDestructorArguments[] = "消滅関数に引数が定義されています。";
constexpr char kNamespaceDestructor[] = "名前空間の消滅関数は定義できません";
constexpr char kVariadic[] = "可変長引数が定義されています。";
constexpr char kNativeIgnored[] = "メンバ関数の Native 指定は無効です。";
constexpr char kDuplicate[] = "既に同名・同一引数の関数が定義されています。";

constexpr std::uint32_t kAccessBits = 0x300;

using P = BVSPrototypeInfo;
using C = BVSClassInfo;

// "operator", "operator+", and the beginnings of the word such as "oper".
bool IsOperatorName(const EWideString& name) {
  constexpr wchar_t kWord[] = L"operator";
  const std::size_t length = name.GetLength();
  if (length == 0) return false;
  const std::size_t compared = length < 8 ? length : 8;
  return std::wcsncmp(name.GetText(), kWord, compared) == 0;
}

// Whether `full` is "<owner>::<name>".
bool IsQualifiedBy(const EWideString& full, const EWideString& owner, const EWideString& name) {
  const std::uint32_t o = owner.GetLength(), n = name.GetLength();
  if (full.GetLength() != o + 2 + n) return false;
  const wchar_t* f = full.GetText();
  return std::wmemcmp(f, owner.GetText(), o) == 0 && f[o] == L':' && f[o + 1] == L':' &&
         std::wmemcmp(f + o + 2, name.GetText(), n) == 0;
}

}  // namespace

const char* BVSCompiler::DeclareMemberFunction(BVSPrototypeInfo& prototype, const EControlNest& classNest,
                                               bool skipDuplicate) {
  const EWideString& className = classNest.ScopeName.GetLength() != 0 ? classNest.ScopeName : classNest.Name;
  BVSClassInfo* info = TargetImage != nullptr ? TargetImage->FindClassInfo(className.GetText()) : nullptr;
  if (info == nullptr) return kNoClass;
  const bool isNamespace = (info->Flags & C::kNamespace) != 0;
  const bool isNative = info->IsNativeClass();
  if (isNamespace) {
    prototype.Flags |= P::kStatic;
  } else if ((prototype.Flags & P::kStatic) == 0) {
    prototype.Flags |= P::kMember;
  }

  const bool hasResult = prototype.ResultType.TypeObject != nullptr;
  if (prototype.Name == info->Name) {
    if (hasResult) return kConstructorResult;
    if (isNamespace) return kNamespaceConstructor;
    prototype.Flags &= ~P::kVirtual;
  } else if (prototype.Name.GetLength() == info->Name.GetLength() + 1 && prototype.Name.GetText()[0] == L'~' &&
             std::wcscmp(prototype.Name.GetText() + 1, info->Name.GetText()) == 0) {
    if (hasResult) return kDestructorResult;
    if (prototype.ArgumentTypes.GetLength() != 0) return kDestructorArguments;
    if (isNamespace) return kNamespaceDestructor;
    if (!info->IsNaked()) prototype.Flags &= ~P::kVirtual;
  } else if (!IsOperatorName(prototype.Name)) {
    if (const char* m = CheckSymbolName(prototype.Name.GetText())) return m;
    if (isNative) prototype.Flags |= P::kNative;
  }

  // The full name qualified by the class, written in place unless it reads so already.
  const EWideString& owner = info->FullName;
  if (!IsQualifiedBy(prototype.FullName, owner, prototype.Name)) {
    EWideString& full = prototype.FullName;
    full.AssignChars(owner.GetText(), owner.GetLength(), owner.GetLength() + 2 + prototype.Name.GetLength());
    full.AppendChars(L"::", 2);
    full.AppendChars(prototype.Name.GetText(), prototype.Name.GetLength());
  }

  if ((prototype.Flags & P::kVariadic) != 0 && (prototype.Flags & P::kNakedCall) == 0 && !isNative) return kVariadic;
  if ((prototype.Flags & P::kNative) != 0 && !isNative && !info->IsNaked() && (info->Flags & C::kUnion) == 0 &&
      !isNamespace) {
    return kNativeIgnored;
  }
  if (!skipDuplicate && info->FindOwnMemberFunction(prototype) != nullptr) return kDuplicate;

  prototype.Flags |= classNest.Access & kAccessBits;
  if (isNamespace) prototype.Flags = (prototype.Flags & ~P::kMember) | P::kStatic;
  if (info->IsNaked() && (Options & kTacitlyNakedCall) != 0) prototype.Flags |= P::kNakedCall;
  if ((prototype.Flags & P::kObjected) != 0) prototype.Flags &= ~P::kNakedCall;
  if ((prototype.Flags & P::kNakedCall) != 0) {
    if (isNative) prototype.Flags &= ~P::kVirtual;
    prototype.MakeNaked();
  }
  return nullptr;
}
