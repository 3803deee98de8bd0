// Overload resolution over a class's member functions: by name and argument types, through
// the class's own definitions first and then its ancestors.
#include <cwchar>
#include <unordered_set>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/types/bvs_class_info.h"

namespace {

constexpr std::uint32_t kConstCall = 0x1;
constexpr std::uint32_t kStaticCall = 0x2;
constexpr std::uint32_t kNakedMode = 0x20;
constexpr std::uint32_t kUpToTwo = 0x1;
constexpr std::uint32_t kExact = 0x2;
constexpr std::uint32_t kDefinedBy = 0x4;

bool Equal(const wchar_t* a, const wchar_t* b) { return EWideString::Compare(a, b) == 0; }

}  // namespace

std::int32_t BVSClassInfo::MatchMemberFunctions(EPtrObjArray<MemberFunction>& candidates,
                                                const wchar_t* name,
                                                const EObjArray<BVSTypeInfo>& arguments,
                                                std::uint32_t mode, std::uint32_t options,
                                                const wchar_t* definingClass) const {
  const wchar_t* definer = definingClass != nullptr ? definingClass : FullName.GetText();
  std::int32_t best = (options & kExact) != 0 ? 1 : (options & kUpToTwo) != 0 ? 2 : 3;
  // Most members differ from the name in their first character or in their length: cheap
  // tests before the whole comparison. A member name equal to `name` ends (at its length or
  // at a zero inside) where `name` ends.
  const wchar_t first = name != nullptr ? name[0] : 0;
  const std::uint32_t length = name != nullptr ? static_cast<std::uint32_t>(std::wcslen(name)) : 0;
  auto consider = [&](std::uint32_t j, const MemberFunction* e) {
    if (e == nullptr) return;
    const wchar_t* text = e->Name.GetText();
    if (text[0] != first || e->Name.GetLength() < length || text[length] != 0 || !Equal(text, name)) return;
    if ((options & kDefinedBy) != 0 && !Equal(e->DefiningClass.GetText(), definer)) return;
    const std::uint32_t f = e->Flags;  // no access bit is asked
    if ((mode & kConstCall) != 0 && (f & (BVSPrototypeInfo::kConst | BVSPrototypeInfo::kStatic)) == 0) return;
    if ((mode & kStaticCall) != 0 && (f & BVSPrototypeInfo::kStatic) == 0) return;
    if (((f ^ mode) & kNakedMode) != 0) return;
    if ((options & kExact) != 0 && ((f ^ mode) & kConstCall) != 0) return;
    const std::int32_t cost = e->GetMatchLevel(arguments, 4);
    if (cost > best) return;
    const std::int32_t d = cost + ((cost < 2 && ((f ^ mode) & kConstCall) != 0) ? 1 : 0);
    if (d > best) return;
    if (d < best) {
      candidates.RemoveAll();
      best = d;
    }
    bool seen = false;
    for (const MemberFunction* c : candidates) {
      if (c->FullName == e->FullName) seen = true;
    }
    // A candidate is asked for by pointer: a class reading entries through its parents copies
    // them in here, and the loop below goes on over its own copies.
    if (!seen) candidates.Add(MemberFunctions.GetAt(j));
  };
  if (!MemberFunctions.ReadsThroughParents()) {
    // Handing out an entry of a class that holds all its own leaves the table as it is.
    MemberFunctions.EachRecord([&](std::uint32_t j, const MemberFunction* e, std::uint32_t) {
      consider(j, e);
      return true;
    });
  } else {
    const std::uint32_t n = MemberFunctions.GetLength();
    for (std::uint32_t j = 0; j < n; ++j) consider(j, MemberFunctions.Peek(j));
  }
  return static_cast<std::int32_t>(candidates.GetLength());
}

std::int32_t BVSClassInfo::SearchMemberFunctions(EPtrObjArray<MemberFunction>& candidates,
                                                 const wchar_t* name,
                                                 const EObjArray<BVSTypeInfo>& arguments,
                                                 std::uint32_t mode, std::uint32_t options,
                                                 bool ownOnly, const BVSClassInfo* k,
                                                 std::uint32_t depth) const {
  if (k == nullptr || depth > kMaxAncestry) return 0;
  std::int32_t r = MatchMemberFunctions(candidates, name, arguments, mode, options | kDefinedBy,
                                        k->FullName.GetText());
  if (r > 0 || ownOnly) return r > 0 ? r : 0;
  for (const ParentClass* p : k->ParentClasses) {
    if (p == nullptr || p->Class == nullptr) continue;
    r = SearchMemberFunctions(candidates, name, arguments, mode, options, false, p->Class, depth + 1);
    if (r > 0) return r;
  }
  return MatchMemberFunctions(candidates, name, arguments, mode, options, nullptr);
}

std::int32_t BVSClassInfo::FindMemberFunctions(EPtrObjArray<MemberFunction>& candidates,
                                               const wchar_t* name,
                                               const EObjArray<BVSTypeInfo>& arguments,
                                               std::uint32_t mode, bool ownOnly,
                                               std::uint32_t options, bool naked) const {
  std::uint32_t m = (mode & ~kNakedMode) | (naked ? kNakedMode : 0);
  const std::uint32_t o = options | (ownOnly ? kDefinedBy : 0);
  std::int32_t r = SearchMemberFunctions(candidates, name, arguments, m, o, ownOnly, this);
  if (r <= 0) {
    m ^= kNakedMode;
    r = SearchMemberFunctions(candidates, name, arguments, m, o, ownOnly, this);
    if (r <= 0) return 0;
  }
  if (candidates.GetLength() == 1) return 1;
  return IsNativeClass() ? 1 : 0;
}

namespace {

const wchar_t* Row(const wchar_t* const* table, std::int32_t count, std::int32_t row) {
  return row >= 0 && row < count ? table[row] : nullptr;
}

const wchar_t* const kUnary[] = {L"+", L"-", L"not", L"lnot", L"++", L"--", L"++", L"--"};
const wchar_t* const kSpecial[] = {nullptr, L"boolean", L"sizeof", nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, L"&", L"*"};
const wchar_t* const kBinary[] = {L"+",   L"-",  L"*",    L"/",    L"mod",         L"and",
                                  L"or",  L"xor", L"land", L"lor", L"shift_right", L"shift_left"};
const wchar_t* const kAssignment[] = {L"+=", L"-=", L"*=",  L"/=",  L"%=",  L"&=",
                                      L"|=", L"^=", L"&&=", L"||=", L">>=", L"<<="};
const wchar_t* const kComparison[] = {L"!=", L"==", L"<", L"<=", L">", L">=", L"!==", L"==="};

}  // namespace

std::int32_t BVSClassInfo::FindOperator(EPtrObjArray<MemberFunction>& candidates, const wchar_t* text,
                                        const EObjArray<BVSTypeInfo>& arguments, bool naked,
                                        std::uint32_t options) const {
  if (text == nullptr) return 0;
  EWideString name(L"operator ");
  name += text;
  return FindMemberFunctions(candidates, name.GetText(), arguments, 0, false, options, naked);
}

std::int32_t BVSClassInfo::FindUnaryOperator(EPtrObjArray<MemberFunction>& candidates, std::int32_t row,
                                             const EObjArray<BVSTypeInfo>& arguments, bool naked) const {
  // A declaration names the two "not" operators by their symbols ("operator ~", "operator !",
  // whichever spelling the source used): those are looked for first, the word forms after.
  if (row == 2 || row == 3) {
    const std::int32_t found = FindOperator(candidates, row == 2 ? L"~" : L"!", arguments, naked, 0);
    if (candidates.GetLength() != 0) return found;
  }
  return FindOperator(candidates, Row(kUnary, 8, row), arguments, naked, 0);
}

std::int32_t BVSClassInfo::FindSpecialOperator(EPtrObjArray<MemberFunction>& candidates, std::int32_t row,
                                               const EObjArray<BVSTypeInfo>& arguments, bool naked) const {
  return FindOperator(candidates, Row(kSpecial, 11, row), arguments, naked, 0);
}

std::int32_t BVSClassInfo::FindBinaryOperator(EPtrObjArray<MemberFunction>& candidates, std::int32_t row,
                                              const EObjArray<BVSTypeInfo>& arguments, bool naked) const {
  return FindOperator(candidates, Row(kBinary, 12, row), arguments, naked, 0);
}

std::int32_t BVSClassInfo::FindAssignmentOperator(EPtrObjArray<MemberFunction>& candidates, std::int32_t row,
                                                  const EObjArray<BVSTypeInfo>& arguments, bool naked,
                                                  std::uint32_t options) const {
  return FindOperator(candidates, row == -1 ? L":=" : Row(kAssignment, 12, row), arguments, naked, options);
}

std::int32_t BVSClassInfo::FindComparisonOperator(EPtrObjArray<MemberFunction>& candidates, std::int32_t row,
                                                  const EObjArray<BVSTypeInfo>& arguments, bool naked) const {
  return FindOperator(candidates, Row(kComparison, 8, row), arguments, naked, 0);
}

namespace {

// Classes already asked during one walk. Members and parents form a graph in which one class
// is met along many paths (thirty classes with two members of the one before reach the first
// class 2^30 ways); a class that was asked answered "no" (a "yes" ends the walk), so each is
// asked once and the walk stays linear in the number of classes.
using ClassWalkSeen = std::unordered_set<const BVSClassInfo*>;

// A member's type under its array levels: an array member holds its elements in place.
BVSObject* MemberElementType(const BVSTypeInfo* type) {
  BVSObject* object = type != nullptr ? type->TypeObject : nullptr;
  for (int level = 0; object != nullptr && object->GetKind() == BVSKind::kArray && level < 256; ++level) {
    object = static_cast<BVSArray*>(object)->GetTemplate();
  }
  return object;
}

// The class of a member type, when the member is an instance of a class or an array of them.
BVSClassInfo* MemberClassOf(const BVSTypeInfo* type) {
  BVSObject* object = MemberElementType(type);
  return object != nullptr && object->GetKind() == BVSKind::kByName ? object->GetClassInfo() : nullptr;
}

bool HasOwnDefaultConstructor(const BVSClassInfo& c) {
  EPtrObjArray<BVSClassInfo::MemberFunction> list;
  const EObjArray<BVSTypeInfo> none;
  if (c.MatchMemberFunctions(list, c.Name.GetText(), none, 0, kUpToTwo | kDefinedBy, nullptr) == 0) {
    c.MatchMemberFunctions(list, c.Name.GetText(), none, kNakedMode, kUpToTwo | kDefinedBy, nullptr);
  }
  return list.GetLength() != 0;
}

bool WalkNeedsConstructor(const BVSClassInfo& c, bool skipOwn, std::uint32_t depth, ClassWalkSeen& seen) {
  if (!c.IsNaked() || depth > BVSClassInfo::kMaxAncestry || !seen.insert(&c).second) return false;
  if (!skipOwn && HasOwnDefaultConstructor(c)) return true;
  for (const BVSClassInfo::ParentClass* p : c.ParentClasses) {
    if (p != nullptr && p->Class != nullptr && WalkNeedsConstructor(*p->Class, false, depth + 1, seen)) return true;
  }
  for (const BVSTypeInfo* type : c.MemberTypes) {
    // Strings and Hashes in naked memory are handles: each element's object is made at the start.
    BVSObject* object = MemberElementType(type);
    if (object != nullptr && (object->GetKind() == BVSKind::kHash || object->GetKind() == BVSKind::kString)) return true;
    const BVSClassInfo* info = MemberClassOf(type);
    if (info != nullptr && WalkNeedsConstructor(*info, false, depth + 1, seen)) return true;
  }
  return false;
}

bool WalkNeedsDestructor(const BVSClassInfo& c, std::uint32_t depth, ClassWalkSeen& seen) {
  if (c.IsIntegerClass() || c.IsRealClass() || !c.IsNaked()) return false;
  if (depth > BVSClassInfo::kMaxAncestry || !seen.insert(&c).second) return false;
  if (c.MemberFunctionNames.FindTag(L"<destructor>") >= 0) return true;
  for (const BVSClassInfo::ParentClass* p : c.ParentClasses) {
    if (p != nullptr && p->Class != nullptr && WalkNeedsDestructor(*p->Class, depth + 1, seen)) return true;
  }
  for (const BVSTypeInfo* type : c.MemberTypes) {
    BVSObject* object = MemberElementType(type);
    if (object == nullptr) continue;
    const std::int32_t kind = object->GetKind();
    if (kind == BVSKind::kHash || kind == BVSKind::kString) return true;
    const BVSClassInfo* info = MemberClassOf(type);
    if (info != nullptr && WalkNeedsDestructor(*info, depth + 1, seen)) return true;
  }
  return false;
}

}  // namespace

bool BVSClassInfo::NeedsConstructorCall(bool skipOwn, std::uint32_t depth) const {
  ClassWalkSeen seen;
  return WalkNeedsConstructor(*this, skipOwn, depth, seen);
}

bool BVSClassInfo::NeedsDestructorCall(bool byDefault, std::uint32_t depth) const {
  if (IsIntegerClass() || IsRealClass()) return false;
  if (!IsNaked()) return byDefault;
  ClassWalkSeen seen;
  return WalkNeedsDestructor(*this, depth, seen);
}
