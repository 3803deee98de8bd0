// Filling a class while it is defined: what it inherits from its parents, member variables
// and their naked placement, member functions with overriding, the leading virtual-table
// slot and the destructors that finalising an instance runs.
#include <algorithm>
#include <string>
#include <vector>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"

const char BVSClassInfo::kNoOwnCast[] = "内部エラー：this クラスのキャスト情報が見つかりません。";
const char BVSClassInfo::kRedefinition[] = "既に定義された関数を再定義しようとしています。";
const char BVSClassInfo::kOverrideResult[] = "オーバーライド関数の返り値が一致していません。";
const char BVSClassInfo::kOverrideStatic[] = "static 関数で仮想関数をオーバーライドしようとしています";
const char BVSClassInfo::kNakedOverriddenByObject[] =
    "object クラスで naked モード関数を object 関数でオーバーライドしようとしています";
const char BVSClassInfo::kObjectOverriddenByNaked[] =
    "object クラスで object モード関数を naked 関数でオーバーライドしようとしています";

namespace {

constexpr std::uint32_t kAccessBits = 0x300;
// Where a naked layout stops growing: far above any size the compiler accepts for a class, and
// low enough that the slots and gaps added after it stay inside 32 bits.
constexpr std::int64_t kMaxLayoutSize = 0x70000000;

bool Equal(const wchar_t* a, const wchar_t* b) { return EWideString::Compare(a, b) == 0; }

// EWideString's equality with the cheap refusals first, inline: a member definition compares
// its name with every member before it, and nearly all of them differ in length or at once.
bool SameName(const EWideString& a, const EWideString& b) {
  const std::uint32_t n = a.GetLength();
  if (n != b.GetLength()) return false;
  if (n == 0) return true;
  return a.GetText()[0] == b.GetText()[0] && a == b;
}

std::int32_t RoundUp(std::int32_t value, std::int32_t to) {
  return to <= 1 ? value : (value + to - 1) / to * to;
}

// The bytes of an array whose elements are object handles (Strings, hashes), as naked memory
// holds it: one 8-byte handle per element, 0 when the type is no such array.
std::int64_t HandleArrayBytes(BVSTypeInfo& type) {
  BVSObject* element = type.TypeObject;
  for (int level = 0; element != nullptr && element->GetKind() == BVSKind::kArray && level < 256; ++level) {
    element = static_cast<BVSArray*>(element)->GetTemplate();
  }
  if (element == type.TypeObject || element == nullptr) return 0;
  std::int32_t size = 0, slots = 0;
  if (BVSTypeInfo::GetNakedLayout(element, &size, &slots) == nullptr || size != 8 || slots != 1) return 0;
  if (element->GetKind() == BVSKind::kByName) return 0;  // object classes stay refused
  return std::int64_t{type.GetArrayElementCount()} * 8;
}

struct Tuple {
  std::uint64_t objectIndex;
  std::int32_t memberBase, memberCount, functionBase;
};

struct Inheritance {
  BVSClassInfo& c;
  std::uint32_t visits = 0;  // ancestors entered, bounded against hostile parent lattices

  void ReserveSlot(bool first) {
    c.InstanceSize += 8;
    if (first) c.VirtualSlotDecided = 1;
  }

  void Inherit(BVSClassInfo* a, const Tuple& t, bool derivingNative, bool first, std::uint32_t p,
               std::uint32_t depth) {
    // A parent cycle, or a lattice of shared parents too large to walk path by path: cut.
    if (depth > BVSClassInfo::kMaxAncestry || ++visits > 65536) return;
    const bool virtuals = a->CountVirtualFunctions(-1) != 0;
    if (virtuals) c.InstanceSize = RoundUp(c.InstanceSize, 8);
    if (c.FindCastInfo(a->FullName.GetText()) == nullptr) {
      auto* cast = new BVSClassInfo::CastInfo;
      if (a->IsNativeClass()) {
        cast->ObjectIndex = static_cast<std::uint64_t>(t.memberBase);
      } else {
        cast->ObjectIndex = t.objectIndex;
        cast->MemberBase = t.memberBase;
        cast->MemberCount = t.memberCount;
        cast->FunctionBase = t.functionBase;
      }
      cast->Access = static_cast<std::int32_t>(p);
      cast->Class = a;
      cast->Offset = c.InstanceSize;
      c.AddCastInfo(a->FullName.GetText(), cast);
    }
    std::int32_t members = 0, functions = 0;
    const BVSClassInfo::ParentClass* head = a->ParentClasses.GetAt(0);
    for (std::uint32_t i = 0; i < a->ParentClasses.GetLength(); ++i) {
      const BVSClassInfo::ParentClass* entry = a->ParentClasses.GetAt(i);
      if (entry == nullptr || entry->Class == nullptr) continue;
      BVSClassInfo* g = entry->Class;
      if (i == 0 && virtuals && g->CountVirtualFunctions(-1) == 0) ReserveSlot(first);
      const std::uint32_t access = (entry->Access & kAccessBits) > (p & kAccessBits) ? entry->Access : p;
      Inherit(g, Tuple{0, t.memberBase + members, static_cast<std::int32_t>(g->MemberTypes.GetLength()),
                       t.functionBase + functions},
              a->IsNativeClass(), first && i == 0, access, depth + 1);
      if (!g->IsNativeClass()) {
        members += static_cast<std::int32_t>(g->MemberTypes.GetLength());
      } else if (!derivingNative && !c.IsNativeClass()) {
        members += 1;
      }
      functions += static_cast<std::int32_t>(g->MemberFunctions.GetLength());
    }
    if (virtuals && (head == nullptr || head->Class == nullptr)) ReserveSlot(first);
    if (a->IsNativeClass()) {
      // A script class keeps a native ancestor's part in a member object of its own, named
      // after the ancestor; nothing else of the native class is copied.
      if (!derivingNative && !c.IsNativeClass()) {
        c.AddMemberVariable(a->FullName.GetText(), new BVSTypeInfo(p, new BVSStructure(a)));
      }
      return;
    }
    for (std::uint32_t m = static_cast<std::uint32_t>(members); m < a->MemberTypes.GetLength(); ++m) {
      const BVSTypeInfo* source = a->MemberTypes.GetAt(m);
      auto* type = source != nullptr ? new BVSTypeInfo(*source) : new BVSTypeInfo;
      type->Flags = BVSClassInfo::InheritAccess(type->Flags, p);
      c.AddMemberVariable(a->MemberNames.GetAt(m), type);
    }
  }
};

// The entry's own fields after its prototype part.
BVSClassInfo::MemberFunction* FillEntry(BVSClassInfo::MemberFunction* entry, const BVSClassInfo& c,
                                        BVSClassInfo::CastInfo* own, const EWideString& name,
                                        const EWideString& fullName);

BVSClassInfo::MemberFunction* NewEntry(const BVSPrototypeInfo& prototype, const BVSClassInfo& c,
                                       BVSClassInfo::CastInfo* own, const EWideString& name,
                                       const EWideString& fullName) {
  auto* entry = new BVSClassInfo::MemberFunction;
  entry->Assign(prototype);
  return FillEntry(entry, c, own, name, fullName);
}

// The same, taking the prototype's records (it ends empty).
BVSClassInfo::MemberFunction* NewEntry(BVSPrototypeInfo& prototype, const BVSClassInfo& c,
                                       BVSClassInfo::CastInfo* own, const EWideString& name,
                                       const EWideString& fullName) {
  auto* entry = new BVSClassInfo::MemberFunction;
  entry->TakeFrom(prototype);
  return FillEntry(entry, c, own, name, fullName);
}

BVSClassInfo::MemberFunction* FillEntry(BVSClassInfo::MemberFunction* entry, const BVSClassInfo& c,
                                        BVSClassInfo::CastInfo* own, const EWideString& name,
                                        const EWideString& fullName) {
  entry->Name = name;
  entry->FullName = fullName;
  entry->DefiningClass = c.FullName;
  entry->Cast = own;
  entry->Kind = 1;
  entry->ObjectIndex = own->ObjectIndex;
  entry->MemberBase = own->MemberBase;
  entry->MemberCount = own->MemberCount;
  entry->FunctionBase = own->FunctionBase;
  return entry;
}

// Whether the class's function-name table holds exactly its functions' names, in order:
// what copying each inherited function's name would add.
bool NamesMirrorFunctions(const BVSClassInfo& c) {
  const std::uint32_t n = c.MemberFunctions.GetLength();
  if (c.MemberFunctionNames.GetLength() != n) return false;
  for (std::uint32_t i = 0; i < n; ++i) {
    const BVSClassInfo::MemberFunction* f = c.MemberFunctions.Peek(i);
    const wchar_t* name = c.MemberFunctionNames.GetAt(i);
    if (f == nullptr || name == nullptr || !Equal(f->Name.GetText(), name)) return false;
  }
  return true;
}

bool SameArguments(const BVSPrototypeInfo& a, const BVSPrototypeInfo& b) {
  return a.IsSameArgumentList(b.ArgumentTypes);
}

}  // namespace

// Access a inherited through a path of access p.
std::uint32_t BVSClassInfo::InheritAccess(std::uint32_t flags, std::uint32_t p) {
  std::uint32_t a = flags & kAccessBits;
  if (a == 0x200) a = 0x300;
  const std::uint32_t access = (p & kAccessBits) > a ? (p & kAccessBits) : a;
  return (flags & ~kAccessBits) | access;
}

std::int32_t BVSClassInfo::CountVirtualFunctions(std::int32_t n) const {
  const std::uint32_t limit = n < 0 ? MemberFunctions.GetLength()
                                    : std::min<std::uint32_t>(static_cast<std::uint32_t>(n), MemberFunctions.GetLength());
  std::int32_t count = 0;
  MemberFunctions.EachRecord([&](std::uint32_t i, const MemberFunction* f, std::uint32_t) {
    if (i >= limit) return false;
    if (f != nullptr && (f->Flags & BVSPrototypeInfo::kVirtual) != 0) ++count;
    return true;
  });
  return count;
}

void BVSClassInfo::BuildInheritance() {
  CastTable.RemoveAll();
  MemberTypes.RemoveAll();
  MemberNames.RemoveAll();
  MemberOffsets.RemoveAll();
  MemberFunctions.RemoveAll();
  MemberFunctionNames.RemoveAll();
  InstanceSize = 0;
  ObjectMemberCount = 0;
  VirtualSlotDecided = 0;
  auto* own = new CastInfo;
  own->Class = this;
  AddCastInfo(FullName.GetText(), own);
  Inheritance inheritance{*this};
  std::int32_t memberBase = 0, functionBase = 0;
  for (std::uint32_t i = 0; i < ParentClasses.GetLength(); ++i) {
    const ParentClass* entry = ParentClasses.GetAt(i);
    if (entry == nullptr || entry->Class == nullptr) continue;
    BVSClassInfo* p = entry->Class;
    const std::int32_t base = memberBase;
    const auto memberCount = static_cast<std::int32_t>(p->MemberTypes.GetLength());
    inheritance.Inherit(p, Tuple{0, base, memberCount, functionBase}, IsNativeClass(), i == 0,
                        entry->Access, 0);
    if (p->IsNativeClass() && !IsNativeClass()) {
      memberBase += 1;
      InstanceSize += 8;
      ObjectMemberCount += 1;
    } else if (!p->IsNativeClass()) {
      memberBase += memberCount;
    }
    // The first parent's function names, when they are its functions' names in order, are
    // taken as a whole table.
    const bool namesTaken = MemberFunctionNames.GetLength() == 0 && NamesMirrorFunctions(*p) &&
                            MemberFunctionNames.CopyTable(p->MemberFunctionNames);
    const std::uint32_t inherited = p->MemberFunctions.GetLength();
    if (MemberFunctions.ShareParent(*p, entry->Access, base, memberCount, functionBase)) {
      for (std::uint32_t f = 0; f < inherited && !namesTaken; ++f) {
        MemberFunctionNames.AddTag(p->MemberFunctions.Peek(f)->Name.GetText());
      }
    } else {
      for (std::uint32_t f = 0; f < inherited; ++f) {
        const PlacedFunction source = p->MemberFunctions.PlacedAt(f);
        if (source.Entry == nullptr) continue;
        MemberFunction* copy =
            PlacedFunction{source.Entry, InheritAccess(source.Flags, entry->Access), 0, base, memberCount, functionBase}
                .NewCopy();
        copy->Cast = FindCastInfo(copy->DefiningClass.GetText());
        MemberFunctions.Add(copy);
        if (!namesTaken) MemberFunctionNames.AddTag(copy->Name.GetText());
      }
    }
    functionBase += static_cast<std::int32_t>(inherited);
  }
}

std::int32_t BVSClassInfo::AddMemberVariable(const wchar_t* name, BVSTypeInfo* type) {
  const auto index = static_cast<std::int32_t>(MemberTypes.GetLength());
  MemberTypes.Add(type);
  MemberNames.AddTag(name);
  const bool isUnion = (Flags & kUnion) != 0;
  std::int32_t offset;
  if (isUnion) {
    offset = 0;
  } else if ((Flags & kStructure) != 0) {
    offset = InstanceSize;
  } else {
    offset = RoundUp(InstanceSize, BVSTypeInfo::GetNakedAlignment(type->TypeObject));
    InstanceSize = offset;
  }
  MemberOffsets.Add(offset);
  if (!IsNativeClass()) {
    std::int32_t size = 0, slots = 0;
    const char* message = BVSTypeInfo::GetNakedLayout(type->TypeObject, &size, &slots);
    const std::int64_t handles = message != nullptr && IsNaked() ? HandleArrayBytes(*type) : 0;
    if (handles > 0) {
      // An array of handles in place: naked code reaches each element, the destructor ends it.
      type->Flags |= BVSTypeInfo::kNaked;
      size = static_cast<std::int32_t>(std::min<std::int64_t>(handles, kMaxLayoutSize));
    } else if (message != nullptr && slots != 0) {
      // An object type: an 8-byte object reference.
      type->Flags &= ~BVSTypeInfo::kNaked;
      ObjectMemberCount += 1;
      size = 8;
    } else {
      type->Flags = (type->Flags & ~BVSTypeInfo::kNaked) | (Flags & kNakedClass);
    }
    // Members of members can double the size at every level: the sum is held below the cap
    // (which leaves room for the slots and gaps added later) instead of overflowing.
    const std::int64_t grown = isUnion ? std::max(InstanceSize, size) : std::int64_t{InstanceSize} + size;
    InstanceSize = static_cast<std::int32_t>(std::min<std::int64_t>(grown, kMaxLayoutSize));
  }
  return index;
}

const char* BVSClassInfo::DefineMemberFunction(const BVSPrototypeInfo& prototype) {
  return DefineMemberFunction(prototype, nullptr);
}

const char* BVSClassInfo::DefineMemberFunctionTaking(BVSPrototypeInfo& prototype) {
  return DefineMemberFunction(prototype, &prototype);
}

const char* BVSClassInfo::DefineMemberFunction(const BVSPrototypeInfo& prototype, BVSPrototypeInfo* takeable) {
  CastInfo* own = FindCastInfo(FullName.GetText());
  if (own == nullptr) return kNoOwnCast;
  std::uint32_t inherited = 0;
  for (const ParentClass* p : ParentClasses) {
    if (p != nullptr && p->Class != nullptr) inherited += p->Class->MemberFunctions.GetLength();
  }
  const bool native = IsNativeClass();
  constexpr std::uint32_t kNakedBit = BVSPrototypeInfo::kNakedCall;
  EWideString name = prototype.Name;
  if (IsNaked() && name.GetLength() == Name.GetLength() + 1 && name.GetText()[0] == L'~' &&
      Equal(name.GetText() + 1, Name.GetText())) {
    name = L"<destructor>";
  }
  std::uint32_t k = 0;
  MemberFunctions.EachRecord([&](std::uint32_t, const MemberFunction* e, std::uint32_t) {
    if (e == nullptr || !SameName(e->Name, prototype.Name) || !(e->DefiningClass == FullName)) return true;
    if (native && ((e->Flags ^ prototype.Flags) & kNakedBit) != 0) return true;
    ++k;
    return true;
  });
  EWideString fullName = prototype.FullName;
  if (k > 0) {
    fullName += L"@";
    fullName += EWideString(std::to_wstring(k).c_str());
  }
  bool overridden = false;
  const std::uint32_t present = MemberFunctions.GetLength();
  for (std::uint32_t j = 0; j < present; ++j) {
    // Read through the parents until an entry is replaced (flags differ there in access only).
    const MemberFunction* seen = MemberFunctions.Peek(j);
    if (seen == nullptr || !SameName(seen->Name, name)) continue;
    if (((seen->Flags ^ prototype.Flags) & BVSPrototypeInfo::kConst) != 0) continue;
    if (native && ((seen->Flags ^ prototype.Flags) & kNakedBit) != 0) continue;
    if (!SameArguments(*seen, prototype)) continue;
    if (j >= inherited) return kRedefinition;
    if ((seen->Flags & BVSPrototypeInfo::kVirtual) == 0) continue;
    constexpr std::uint32_t kResultBits = BVSTypeInfo::kNaked | BVSTypeInfo::kConst;
    if (((seen->ResultType.Flags ^ prototype.ResultType.Flags) & kResultBits) != 0 ||
        !BVSTypeInfo::IsSameType(seen->ResultType.TypeObject, prototype.ResultType.TypeObject)) {
      return kOverrideResult;
    }
    if ((prototype.Flags & BVSPrototypeInfo::kStatic) != 0) return kOverrideStatic;
    MemberFunction* entry = NewEntry(prototype, *this, own, name, fullName);
    entry->Flags = (entry->Flags & ~0xC8u) | BVSPrototypeInfo::kVirtual;
    const bool wasNaked = (seen->Flags & kNakedBit) != 0;
    const bool isNaked = (prototype.Flags & kNakedBit) != 0;
    if (wasNaked && !isNaked) {
      if (!IsNaked()) {
        delete entry;
        return kNakedOverriddenByObject;
      }
      entry->Flags |= 0xA8;
    } else if (!wasNaked && isNaked) {
      if (!IsNaked()) {
        delete entry;
        return kObjectOverriddenByNaked;
      }
      entry->Flags = (entry->Flags & ~0xE0u) | 0x40 | BVSPrototypeInfo::kVirtual;
    }
    MemberFunctions.Replace(j, entry);
    overridden = true;
  }
  if (!overridden) {
    // The last use of the prototype: a caller that drops it lets the entry take its records.
    MemberFunctions.Add(takeable != nullptr && takeable->CopiesAsItIs() ? NewEntry(*takeable, *this, own, name, fullName)
                                                                       : NewEntry(prototype, *this, own, name, fullName));
    MemberFunctionNames.AddTag(name.GetText());
  }
  return nullptr;
}

BVSClassInfo::MemberFunction* BVSClassInfo::FindOwnMemberFunction(const BVSPrototypeInfo& prototype) const {
  EWideString name = prototype.Name;
  if (IsNaked() && name.GetLength() == Name.GetLength() + 1 && name.GetText()[0] == L'~' &&
      Equal(name.GetText() + 1, Name.GetText())) {
    name = L"<destructor>";
  }
  std::int64_t found = -1;
  MemberFunctions.EachRecord([&](std::uint32_t j, const MemberFunction* e, std::uint32_t) {
    if (e == nullptr || !SameName(e->Name, name) || !(e->DefiningClass == FullName)) return true;
    if (((e->Flags ^ prototype.Flags) & 0x21u) != 0 || !SameArguments(*e, prototype)) return true;
    found = j;
    return false;
  });
  // The caller may change the entry: it is asked for by pointer.
  return found >= 0 ? MemberFunctions.GetAt(static_cast<std::uint32_t>(found)) : nullptr;
}

namespace {

// Ancestor visits allowed while collecting: shared ancestors are visited once per path, so a
// hostile lattice of parents must not take exponential time.
constexpr std::uint32_t kMaxVisits = 65536;

bool Collect(BVSClassInfo& c, BVSClassInfo* k, std::uint32_t depth, std::uint32_t& visits) {
  if (depth > BVSClassInfo::kMaxAncestry || ++visits > kMaxVisits) return false;
  EWideString name(L"<destructor>");
  if (!k->IsNaked()) {
    name = L"~";
    name += k->Name;
  }
  for (std::uint32_t j = 0; j < c.MemberFunctions.GetLength(); ++j) {
    // Only a found destructor is asked for by pointer: the list holds it.
    const BVSClassInfo::MemberFunction* seen = c.MemberFunctions.Peek(j);
    if (seen == nullptr || !(seen->Name == name) || seen->Kind != 1) continue;
    const BVSClassInfo::CastInfo* cast =
        c.MemberFunctions.HoldsOwn(j) ? seen->Cast : c.FindCastInfo(seen->DefiningClass.GetText());
    if (cast == nullptr || cast->Class != k) continue;
    c.DestructorList.Add(c.MemberFunctions.GetAt(j));
    if (k->IsNaked()) break;
  }
  if (k->IsNaked()) return true;
  for (const BVSClassInfo::ParentClass* p : k->ParentClasses) {
    if (p != nullptr && p->Class != nullptr && !Collect(c, p->Class, depth + 1, visits)) return false;
  }
  return true;
}

// Depth-first over the parent graph, each class once.
bool Reaches(const BVSClassInfo* from, const BVSClassInfo* target,
             std::vector<const BVSClassInfo*>& visited) {
  for (const BVSClassInfo::ParentClass* p : from->ParentClasses) {
    if (p == nullptr || p->Class == nullptr) continue;
    if (p->Class == target) return true;
    if (std::find(visited.begin(), visited.end(), p->Class) != visited.end()) continue;
    visited.push_back(p->Class);
    if (Reaches(p->Class, target, visited)) return true;
  }
  return false;
}

}  // namespace

bool BVSClassInfo::CollectDestructors(BVSClassInfo* target) {
  std::uint32_t visits = 0;
  return Collect(*this, target, 0, visits);
}

bool BVSClassInfo::HasParentCycle() const {
  std::vector<const BVSClassInfo*> visited;
  return Reaches(this, this, visited);
}

void BVSClassInfo::EnsureVirtualSlot() {
  if (VirtualSlotDecided == 0 && CountVirtualFunctions(-1) != 0) InsertLayoutGap(0, 8);
  VirtualSlotDecided = 1;
}

void BVSClassInfo::InsertLayoutGap(std::int32_t at, std::int32_t size) {
  for (auto* e : CastTable) {
    CastInfo* cast = e->GetValue();
    const bool virtuals = cast->Class != nullptr && cast->Class->CountVirtualFunctions(-1) != 0;
    if (virtuals ? cast->Offset > at : cast->Offset >= at) cast->Offset += size;
  }
  for (std::uint32_t i = 0; i < MemberOffsets.GetLength(); ++i) {
    if (MemberOffsets.GetAt(i) >= at) MemberOffsets.SetAt(i, MemberOffsets.GetAt(i) + size);
  }
  InstanceSize += size;
}
