/*
 * Holds a function's signature and does the work around it: copying or moving it, scoring a call's
 * arguments against it, comparing two signatures, turning one into its naked form and printing it.
 * Argument types, names and default values are parallel lists matched by index, so null entries
 * are kept when copying. Assign may fill in defaults that the source leaves null, and CopiesAsItIs
 * tells whether TakeFrom would give the same result as such a copy. MakeNaked and GetScopeName
 * depend on Name being the tail of FullName, so the two must be changed together.
 */
#include "lindrel/runtime/types/bvs_prototype_info.h"

#include <new>

#include "lindrel/runtime/references/bvs_reference.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSPrototypeInfo, "BVSPrototypeInfo", BSLObject)

namespace {

// The last reference without target, or the first object that is not a reference.
BVSObject* DefaultFromConstant(BVSObject* typeObject) {
  BVSObject* object = typeObject;
  // The limit of 256 steps ends a chain of references that leads back to itself; the object
  // reached by then is returned. A null start gives null.
  for (int steps = 0; steps < 256 && object != nullptr && object->GetKind() == BVSKind::kReference; ++steps) {
    BVSObject* target = static_cast<BVSReference*>(object)->GetTarget();
    if (target == nullptr) break;
    object = target;
  }
  return object;
}

// On success at receives where the tail starts: for A::B::f and f it is 6. An empty tail counts as
// no match, and at is then left unwritten.
bool EndsWith(const EWideString& text, const EWideString& tail, std::uint32_t* at) {
  const std::uint32_t n = text.GetLength();
  const std::uint32_t m = tail.GetLength();
  if (m == 0 || m > n) return false;
  for (std::uint32_t i = 0; i < m; ++i) {
    if (text.GetText()[n - m + i] != tail.GetText()[i]) return false;
  }
  *at = n - m;
  return true;
}

}  // namespace

BVSPrototypeInfo::BVSPrototypeInfo(const BVSPrototypeInfo& other) : BSLObject() { Assign(other); }

BVSPrototypeInfo::~BVSPrototypeInfo() = default;  // lists last first, each from its end

BVSPrototypeInfo& BVSPrototypeInfo::Assign(const BVSPrototypeInfo& source) {
  // The lists are emptied before they are refilled, so assigning an object to itself would lose
  // them.
  if (this == &source) return *this;
  Flags = source.Flags;
  ResultType = source.ResultType;
  Name = source.Name;
  FullName = source.FullName;
  ArgumentTypes.RemoveAll();
  for (const BVSTypeInfo* type : source.ArgumentTypes) {
    ArgumentTypes.Add(type != nullptr ? new BVSTypeInfo(*type) : nullptr);
  }
  ArgumentNames.RemoveAll();
  for (const EWideString* name : source.ArgumentNames) {
    ArgumentNames.Add(name != nullptr ? new EWideString(*name) : nullptr);
  }
  ThrowList.RemoveAll();
  for (const EWideString* name : source.ThrowList) {
    ThrowList.Add(name != nullptr ? new EWideString(*name) : nullptr);
  }
  // Defaults to the source's length: its own, else a constant argument type's value.
  DefaultValues.RemoveAll();
  for (std::uint32_t i = 0; i < source.DefaultValues.GetLength(); ++i) {
    BVSObject* value = source.DefaultValues.GetAt(i);
    // Stays null when the source has neither a default nor a constant type for this argument.
    BVSObject* copy = nullptr;
    if (value != nullptr) {
      copy = value->Duplicate();
    } else if (const BVSTypeInfo* type = source.ArgumentTypes.GetAt(i);
               type != nullptr && (type->Flags & BVSTypeInfo::kConstant) != 0) {
      // The copy ends up with an explicit default where the source had none, so it is not always
      // an exact image of its source.
      BVSObject* constant = DefaultFromConstant(type->TypeObject);
      copy = constant != nullptr ? constant->Duplicate() : nullptr;
    }
    DefaultValues.Add(copy);
  }
  return *this;
}

// Answers false in the two cases where Assign and TakeFrom would differ: a type object is shared,
// or a missing default would be filled in from a constant argument type.
bool BVSPrototypeInfo::CopiesAsItIs() const {
  if (ResultType.IsTypeObjectShared()) return false;
  for (const BVSTypeInfo* type : ArgumentTypes) {
    if (type != nullptr && type->IsTypeObjectShared()) return false;
  }
  for (std::uint32_t i = 0; i < DefaultValues.GetLength(); ++i) {
    if (DefaultValues.GetAt(i) != nullptr) continue;
    const BVSTypeInfo* type = ArgumentTypes.GetAt(i);
    if (type != nullptr && (type->Flags & BVSTypeInfo::kConstant) != 0) return false;
  }
  return true;
}

// Moves the strings, types and lists out of the source instead of duplicating them; Flags is
// merely copied. The source should not be used as a prototype afterwards.
void BVSPrototypeInfo::TakeFrom(BVSPrototypeInfo& source) {
  if (this == &source) return;
  Flags = source.Flags;
  ResultType = static_cast<BVSTypeInfo&&>(source.ResultType);
  Name = static_cast<EWideString&&>(source.Name);
  FullName = static_cast<EWideString&&>(source.FullName);
  ArgumentTypes.TakeAllFrom(source.ArgumentTypes);
  ArgumentNames.TakeAllFrom(source.ArgumentNames);
  DefaultValues.TakeAllFrom(source.DefaultValues);
  ThrowList.TakeAllFrom(source.ThrowList);
}

void BVSPrototypeInfo::SetResultType(const BVSTypeInfo& type) { ResultType = type; }

// Takes over the type and returns the new argument's index, 0 for the first. Type and name are
// added together to keep the lists parallel.
std::int32_t BVSPrototypeInfo::AddArgument(BVSTypeInfo* type, const wchar_t* name) {
  ArgumentTypes.Add(type);
  ArgumentNames.Add(new EWideString(name != nullptr ? name : L""));
  return static_cast<std::int32_t>(ArgumentTypes.GetLength()) - 1;
}

void BVSPrototypeInfo::GetScopeName(EWideString& out) const {
  const wchar_t* text = FullName.GetText();
  std::uint32_t at;
  // Removing the known name is tried first because the name may itself contain "::". For
  // A::operator N::T with the name operator N::T, at is 3 and the scope is A; the scan below would
  // split at the last "::" and give A::operator N.
  if (EndsWith(FullName, Name, &at) && at >= 2 && text[at - 1] == L':' && text[at - 2] == L':') {
    out = EWideString::FromChars(text, at - 2);
    return;
  }
  // The last "::" outside angle brackets.
  std::int32_t depth = 0;
  std::int64_t split = -1;
  for (std::uint32_t i = 0; i < FullName.GetLength(); ++i) {
    if (text[i] == L'<') {
      ++depth;
    } else if (text[i] == L'>') {
      --depth;
    } else if (depth == 0 && text[i] == L':' && i + 1 < FullName.GetLength() && text[i + 1] == L':') {
      // A later match overwrites an earlier one, so the last one wins. In List<A::B>::f the inner
      // "::" lies at depth 1 and is passed over, split becomes 10, and the scope is List<A::B>.
      split = i;
      ++i;
    }
  }
  // A name without a separator is global and has an empty scope.
  out = split >= 0 ? EWideString::FromChars(text, static_cast<std::uint32_t>(split)) : EWideString();
}

// This and GetMatchLevel share the walk over the arguments and differ in the function that scores
// one pair.
std::int32_t BVSPrototypeInfo::MatchArguments(const EObjArray<BVSTypeInfo>& arguments,
                                              std::int32_t mode) const {
  return ScoreArguments(arguments, mode, &BVSTypeInfo::MatchArgument);
}

std::int32_t BVSPrototypeInfo::GetMatchLevel(const EObjArray<BVSTypeInfo>& arguments, std::int32_t mode) const {
  return ScoreArguments(arguments, mode, &BVSTypeInfo::GetConversionLevel);
}

// The result is the level of the worst argument, where 0 is the best and 4 means the call does not
// fit: scores of 0, 2 and 1 give 2. A single 4 ends the walk.
std::int32_t BVSPrototypeInfo::ScoreArguments(const EObjArray<BVSTypeInfo>& arguments, std::int32_t mode,
                                              ArgumentScore score) const {
  const std::uint32_t n = ArgumentTypes.GetLength();
  const std::uint32_t m = arguments.GetLength();
  // Extra arguments are accepted for a variadic function, but the loop below never scores them.
  if (m > n && (Flags & kVariadic) == 0) return 4;
  if (n == 0) return 0;
  std::int32_t level = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const BVSTypeInfo* declared = ArgumentTypes.GetAt(i);
    // A null entry in the given list is handled like an argument that was left out.
    const BVSTypeInfo* given = i < m ? arguments.GetAt(i) : nullptr;
    if (declared == nullptr) return 4;
    if (given != nullptr) {
      const std::int32_t s = score(*declared, *given, mode);
      if (s == 4) return 4;
      if (s > level) level = s;
    } else if (BVSObject* value = DefaultValues.GetAt(i)) {
      // The default is scored as a constant made from a duplicate, so the prototype's own object
      // stays out of the temporary. It is scored with mode 4, not the caller's mode.
      BVSTypeInfo temporary(BVSTypeInfo::kConstant, value->Duplicate());
      const std::int32_t s = score(*declared, temporary, 4);
      if (s == 4) return 4;
      if (s >= 2 && s > level) level = s;  // a default needing a standard conversion adds nothing
    } else if ((declared->Flags & BVSTypeInfo::kConstant) == 0) {
      return 4;  // a required argument is missing
    }
  }
  return level;
}

// Compares type objects by position. Flags, names and default values are ignored, so lists that
// differ only in an argument's const flag are the same. A null entry compares as a null type
// object.
bool BVSPrototypeInfo::IsSameArgumentList(const EObjArray<BVSTypeInfo>& other) const {
  if (other.GetLength() != ArgumentTypes.GetLength()) return false;
  for (std::uint32_t i = 0; i < other.GetLength(); ++i) {
    const BVSTypeInfo* a = ArgumentTypes.GetAt(i);
    const BVSTypeInfo* b = other.GetAt(i);
    if (!BVSTypeInfo::IsSameType(a ? a->TypeObject : nullptr, b ? b->TypeObject : nullptr)) return false;
  }
  return true;
}

// The function's Flags must agree in full, but of the result type's flags just naked and const
// count. FullName, argument names, defaults and the throw list are not looked at.
bool BVSPrototypeInfo::DiffersFrom(const BVSPrototypeInfo& other) const {
  constexpr std::uint32_t kResultBits = BVSTypeInfo::kNaked | BVSTypeInfo::kConst;
  return !(Name == other.Name) || Flags != other.Flags ||
         ((ResultType.Flags ^ other.ResultType.Flags) & kResultBits) != 0 ||
         !BVSTypeInfo::IsSameType(ResultType.TypeObject, other.ResultType.TypeObject) ||
         !IsSameArgumentList(other.ArgumentTypes);
}

void BVSPrototypeInfo::MakeNaked() {
  // 1. A pointer or typed reference result becomes naked; a conversion operator named after
  // its result is renamed after the new text.
  BVSObject* result = SkipTypeReferences(ResultType.TypeObject);
  BVSObject* direct = ResultType.TypeObject;
  const bool typedReference = direct != nullptr && direct->GetKind() == BVSKind::kReference &&
                              static_cast<BVSReference*>(direct)->GetTarget() != nullptr;
  if ((result != nullptr && result->GetKind() == BVSKind::kPointer) || typedReference) {
    // The old text has to be built before kNaked is set, because the flag can change what
    // GetTypeText writes and Name would no longer match it.
    EWideString before(L"operator ");
    ResultType.GetTypeText(before);
    const bool conversion = Name == before;
    ResultType.Flags |= BVSTypeInfo::kNaked;
    if (conversion) {
      EWideString scope;
      // The scope must be read while Name is still the tail of FullName, so this comes before the
      // renaming.
      GetScopeName(scope);
      Name = L"operator ";
      ResultType.GetTypeText(Name);
      FullName = scope;
      if (scope.GetLength() != 0) FullName += L"::";
      FullName += Name;
    }
  }
  // 2. A global function that is not native gets the "naked " prefix.
  EWideString scope;
  GetScopeName(scope);
  // A global f becomes naked f, while A::f keeps its name because its scope is not empty.
  if (scope.GetLength() == 0 && (Flags & kNative) == 0) FullName = EWideString(L"naked ") + FullName;
  // 3. Objects pass by address; references and pointers become naked.
  for (BVSTypeInfo* type : ArgumentTypes) {
    if (type == nullptr) continue;
    if (!BVSTypeInfo::IsPrimitiveObject(type->TypeObject)) {
      // The type is duplicated before it is wrapped in a reference, since SetTypeObject replaces
      // the object it came from. These arguments skip the kNaked step below.
      type->SetTypeObject(MakeTypeReference(DuplicateTypeObject(type->TypeObject)));
      type->ResetLocation();
      continue;
    }
    BVSObject* t = type->TypeObject;
    const bool reference = t->GetKind() == BVSKind::kReference &&
                           static_cast<BVSReference*>(t)->GetTarget() != nullptr;
    BVSObject* skipped = SkipTypeReferences(t);
    if (reference || (skipped != nullptr && skipped->GetKind() == BVSKind::kPointer)) {
      type->Flags |= BVSTypeInfo::kNaked;
    }
  }
}

// Appends to out without clearing it. A null type leaves its place empty but keeps the comma, so
// later arguments hold their positions.
void BVSPrototypeInfo::GetArgumentText(EWideString& out) const {
  for (std::uint32_t i = 0; i < ArgumentTypes.GetLength(); ++i) {
    if (i != 0) out += L",";
    if (const BVSTypeInfo* type = ArgumentTypes.GetAt(i)) type->GetTypeText(out);
  }
}

// Appends as well. A virtual const function A::f without arguments reads virtual, the result type,
// A::f() and const.
void BVSPrototypeInfo::GetDeclarationText(EWideString& out) const {
  if (Flags & kVirtual) out += L"virtual ";
  if (Flags & kNative) out += L"native ";
  ResultType.GetTypeText(out);
  out += L" ";
  out += FullName;
  out += L"(";
  GetArgumentText(out);
  out += L")";
  if (Flags & kNakedCall) out += L" naked";
  if (Flags & kConst) out += L" const";
}
