/*
 * Copies, compares and queries a class description, and keeps its cast table sorted for binary
 * search. AddCastInfo finds the insertion point and FindCastInfo relies on that order, so entries
 * must not be added in another order. Assignment rebuilds the tables from deep copies, and does
 * the cast table before the member functions because the copied functions are then linked to it by
 * defining class name. Parent classes and the classes in cast entries are shared pointers that are
 * never deleted here. The remaining methods answer questions from the names, flags and first
 * parent.
 */
#include "lindrel/runtime/types/bvs_class_info.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSClassInfo, "BVSClassInfo", BSLObject)

namespace {

bool Equal(const wchar_t* a, const wchar_t* b) { return EWideString::Compare(a, b) == 0; }

// Copying an array onto itself has to stop early, since RemoveAll would empty the source before it
// is read.
void CopyNames(BVSStrBufTagArray& to, const BVSStrBufTagArray& from) {
  if (&to == &from) return;
  to.RemoveAll();
  for (std::uint32_t i = 0; i < from.GetLength(); ++i) to.AddTag(from.GetAt(i));
}

}  // namespace

// Cast still points into the source class's cast table after this copy. The new owner must look it
// up again by DefiningClass, as operator= does, or the function stays tied to the other class's
// table.
BVSClassInfo::MemberFunction::MemberFunction(const MemberFunction& other)
    : BVSPrototypeInfo(other),
      DefiningClass(other.DefiningClass),
      Cast(other.Cast),
      Kind(other.Kind),
      ObjectIndex(other.ObjectIndex),
      MemberBase(other.MemberBase),
      MemberCount(other.MemberCount),
      FunctionBase(other.FunctionBase),
      ExtraWord1(other.ExtraWord1),
      FunctionEntry(other.FunctionEntry),
      ExtraWord2(other.ExtraWord2),
      ExtraWord3(other.ExtraWord3),
      ExtraWord4(other.ExtraWord4) {
  for (int i = 0; i < 12; ++i) RuntimeWords[i] = other.RuntimeWords[i];
}

// The default member initialisers run first, so the assignment starts from empty tables, and
// MemberFunctions is bound to this object as its owner rather than to the other class.
BVSClassInfo::BVSClassInfo(const BVSClassInfo& other) : BSLObject() { *this = other; }

BVSClassInfo::~BVSClassInfo() {
  // Friends, destructors (not owned), names, functions, offsets, members, casts, parents.
  FriendClasses.RemoveAll();
  DestructorList.RemoveAll();
  MemberFunctionNames.RemoveAll();
  MemberFunctions.RemoveAll();
  MemberOffsets.RemoveAll();
  MemberNames.RemoveAll();
  MemberTypes.RemoveAll();
  // Member functions hold Cast pointers into this table, so it is emptied after them.
  CastTable.RemoveAll();
  ParentClasses.RemoveAll();
}

BVSClassInfo& BVSClassInfo::operator=(const BVSClassInfo& other) {
  // Without this test the RemoveAll calls below would empty the source as well.
  if (this == &other) return *this;
  Flags = other.Flags;
  Name = other.Name;
  FullName = other.FullName;
  ParentClasses.RemoveAll();
  // The ParentClass record is new, but its Class pointer is shared with the source. Null entries
  // are kept so that positions stay the same.
  for (const ParentClass* p : other.ParentClasses) ParentClasses.Add(p != nullptr ? new ParentClass(*p) : nullptr);
  CastTable.RemoveAll();
  // Entries go over in the source's order, which keeps the table sorted for the FindCastInfo calls
  // at the end.
  for (const auto* e : other.CastTable) {
    CastTable.Add(new EWStrTagArray<CastInfo>::Element(e->GetTag().GetText(), e->GetTag().GetLength(),
                                                        new CastInfo(*e->GetValue())));
  }
  MemberTypes.RemoveAll();
  for (const BVSTypeInfo* t : other.MemberTypes) MemberTypes.Add(t != nullptr ? new BVSTypeInfo(*t) : nullptr);
  CopyNames(MemberNames, other.MemberNames);
  MemberOffsets.RemoveAll();
  for (std::uint32_t i = 0; i < other.MemberOffsets.GetLength(); ++i) MemberOffsets.Add(other.MemberOffsets.GetAt(i));
  InstanceSize = other.InstanceSize;
  ObjectMemberCount = other.ObjectMemberCount;
  VirtualSlotDecided = other.VirtualSlotDecided;
  MemberFunctions.RemoveAll();
  for (std::uint32_t i = 0; i < other.MemberFunctions.GetLength(); ++i) {
    // PlacedAt returns the entry's values without handing out a pointer, so the source can go on
    // reading inherited entries through its parents. NewCopy then applies the flags and placement
    // that hold for the source class, which may differ from those in the ancestor's record.
    const PlacedFunction f = other.MemberFunctions.PlacedAt(i);
    MemberFunctions.Add(f.Entry != nullptr ? f.NewCopy() : nullptr);
  }
  CopyNames(MemberFunctionNames, other.MemberFunctionNames);
  // Every copied function's cast points into this class's own table.
  for (MemberFunction* f : MemberFunctions) {
    // The lookup gives null when the table has no entry for the defining class.
    if (f != nullptr) f->Cast = FindCastInfo(f->DefiningClass.GetText());
  }
  return *this;
}

// Binary search over the half-open range lo to hi; a null name is looked up as the empty string.
// The index is written only on a hit, so the caller's value survives a miss. With equal names the
// result is the one the search lands on first, not necessarily the first in the table: of three
// equal entries it is number 1.
BVSClassInfo::CastInfo* BVSClassInfo::FindCastInfo(const wchar_t* name, std::int32_t* index) const {
  std::uint32_t lo = 0, hi = CastTable.GetLength();
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    const int c = EWideString::Compare(CastTable.GetAt(mid)->GetTag().GetText(), name != nullptr ? name : L"");
    if (c == 0) {
      if (index != nullptr) *index = static_cast<std::int32_t>(mid);
      return CastTable.GetAt(mid)->GetValue();
    }
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return nullptr;
}

// Returns the place of the new entry, or -1 when the insertion fails. With the names A, C, C in
// the table, adding C narrows lo to 1, so the new entry goes in front of both and 1 is returned.
std::int32_t BVSClassInfo::AddCastInfo(const wchar_t* name, CastInfo* entry) {
  // The first entry that is not smaller; an equal name goes in front of it.
  std::uint32_t lo = 0, hi = CastTable.GetLength();
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (EWideString::Compare(CastTable.GetAt(mid)->GetTag().GetText(), name != nullptr ? name : L"") < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  EWideString tag(name != nullptr ? name : L"");
  auto* element = new EWStrTagArray<CastInfo>::Element(tag.GetText(), tag.GetLength(), entry);
  if (CastTable.InsertAt(lo, element) == nullptr) {
    delete element;
    return -1;
  }
  return static_cast<std::int32_t>(lo);
}

// Compares by position, so the same members in another order make a different class. Parents are
// matched by access and full name without descending into them. Layout, casts, friends and
// destructors do not count.
bool BVSClassInfo::IsSameClass(const BVSClassInfo& other) const {
  if (!(FullName == other.FullName)) return false;
  if (ParentClasses.GetLength() != other.ParentClasses.GetLength()) return false;
  for (std::uint32_t i = 0; i < ParentClasses.GetLength(); ++i) {
    const ParentClass* a = ParentClasses.GetAt(i);
    const ParentClass* b = other.ParentClasses.GetAt(i);
    // A null parent entry makes the classes differ even when both sides have one, unlike null
    // member functions below.
    if (a == nullptr || b == nullptr || a->Access != b->Access) return false;
    if ((a->Class == nullptr) != (b->Class == nullptr)) return false;
    if (a->Class != nullptr && !(a->Class->FullName == b->Class->FullName)) return false;
  }
  if (MemberTypes.GetLength() != other.MemberTypes.GetLength()) return false;
  // Other flag bits of a member's type are left out of the comparison.
  constexpr std::uint32_t kCompared = BVSTypeInfo::kNaked | BVSTypeInfo::kConst;
  for (std::uint32_t i = 0; i < MemberTypes.GetLength(); ++i) {
    const BVSTypeInfo* a = MemberTypes.GetAt(i);
    const BVSTypeInfo* b = other.MemberTypes.GetAt(i);
    if ((a->Flags & kCompared) != (b->Flags & kCompared)) return false;
    if (!BVSTypeInfo::IsSameType(a->TypeObject, b->TypeObject)) return false;
  }
  if (MemberNames.GetLength() != other.MemberNames.GetLength()) return false;
  for (std::uint32_t i = 0; i < MemberNames.GetLength(); ++i) {
    if (!Equal(MemberNames.GetAt(i), other.MemberNames.GetAt(i))) return false;
  }
  if (MemberFunctions.GetLength() != other.MemberFunctions.GetLength()) return false;
  for (std::uint32_t i = 0; i < MemberFunctions.GetLength(); ++i) {
    const MemberFunction* a = MemberFunctions.GetAt(i);
    const MemberFunction* b = other.MemberFunctions.GetAt(i);
    // Two null entries are equal and a single null differs. DiffersFrom looks at the prototype, so
    // Kind, placement and the extra words have no say.
    if (a == nullptr || b == nullptr ? a != b : a->DiffersFrom(*b)) return false;
  }
  if (MemberFunctionNames.GetLength() != other.MemberFunctionNames.GetLength()) return false;
  for (std::uint32_t i = 0; i < MemberFunctionNames.GetLength(); ++i) {
    if (!Equal(MemberFunctionNames.GetAt(i), other.MemberFunctionNames.GetAt(i))) return false;
  }
  return true;
}

namespace {

// The name equals the row ignoring the case of ASCII letters, as EWideString::CompareNoCase
// decides it: the row's length is known, so the name must end where the row ends.
template <std::size_t N>
bool EqualsRowNoCase(const wchar_t* name, std::uint32_t length, const wchar_t (&row)[N]) {
  // N counts the terminator: L"Real" has N = 5, so n is 4.
  constexpr std::uint32_t n = N - 1;
  // The length test comes first so that name[n] is at most the terminator. A longer name such as
  // Realm has a letter there and fails.
  if (length < n || name[n] != 0) return false;
  const auto fold = [](std::uint32_t c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; };
  for (std::uint32_t i = 0; i < n; ++i) {
    const auto a = static_cast<std::uint32_t>(name[i]);
    const auto b = static_cast<std::uint32_t>(row[i]);
    if (a != b && fold(a) != fold(b)) return false;
  }
  return true;
}

}  // namespace

std::int32_t BVSClassInfo::GetPrimitiveKind() const {
  const std::uint32_t length = FullName.GetLength();
  if (length == 0) return 0;
  // Only ASCII letters fold, and the names differ in their first letters but for Reference and
  // Real: the first character picks the rows that can be equal.
  const wchar_t* name = FullName.GetText();
  // Setting bit 0x20 turns an upper-case ASCII letter into its lower-case form: R is 0x52 and
  // becomes 0x72, r. For REAL the Reference row fails on length, then the Real row matches and
  // gives 5.
  switch (static_cast<std::uint32_t>(name[0]) | 0x20) {
    case L'r':
      if (EqualsRowNoCase(name, length, L"Reference")) return 1;
      return EqualsRowNoCase(name, length, L"Real") ? 5 : 0;
    case L'a': return EqualsRowNoCase(name, length, L"Array") ? 2 : 0;
    case L'h': return EqualsRowNoCase(name, length, L"Hash") ? 3 : 0;
    case L'i': return EqualsRowNoCase(name, length, L"Integer") ? 4 : 0;
    case L's': return EqualsRowNoCase(name, length, L"String") ? 6 : 0;
    case L'p': return EqualsRowNoCase(name, length, L"Pointer") ? 8 : 0;
    default: return 0;
  }
}

// A name already in the list is not added again.
void BVSClassInfo::AddFriendClass(const wchar_t* name) {
  if (!IsFriendClass(name)) FriendClasses.Add(new EWideString(name != nullptr ? name : L""));
}

bool BVSClassInfo::IsFriendClass(const wchar_t* name) const {
  for (const EWideString* f : FriendClasses) {
    if (Equal(f->GetText(), name)) return true;
  }
  return false;
}

// The class's names, parents, cast table and friend list stay.
void BVSClassInfo::ClearMembers() {
  if ((Flags & kNamespace) == 0) return;
  MemberTypes.RemoveAll();
  MemberNames.RemoveAll();
  MemberOffsets.RemoveAll();
  // Both numbers describe the members just dropped, so they return to zero with them.
  InstanceSize = 0;
  ObjectMemberCount = 0;
  MemberFunctions.RemoveAll();
  MemberFunctionNames.RemoveAll();
  DestructorList.RemoveAll();
}

// Looks at the first parent alone and not at further ancestors, so an enumeration whose first
// parent is itself derived from Integer does not count as one of Integer.
bool BVSClassInfo::IsEnumerationOf(const wchar_t* parentName) const {
  if ((Flags & kEnumeration) == 0 || ParentClasses.GetLength() == 0) return false;
  const ParentClass* first = ParentClasses.GetAt(0);
  return first != nullptr && first->Class != nullptr && Equal(first->Class->FullName.GetText(), parentName);
}
