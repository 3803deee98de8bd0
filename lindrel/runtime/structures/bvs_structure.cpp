/*
 * Keeps a record's members as array elements beside a table of names, where name i stands for
 * element i. With class information the table is the class's and AddMember refuses; without it the
 * structure builds its own table as members arrive. A name, subscript or type that a dynamic
 * structure cannot answer goes to its "parent" member. The parent's element numbers are raised by
 * this structure's count when resolved and lowered by it again when fetched, so both steps must
 * see the same count.
 */
#include "lindrel/runtime/structures/bvs_structure.h"

#include <new>

#include "base/e_wide_string.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_type_info.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSStructure, "BVSStructure", BVSArray, BVSStructureInterface)

const char BVSStructure::kUndefinedMember[] = "未定義のメンバ変数を参照しています。";
const char BVSStructure::kStaticClass[] = "静的クラスに対して動的にメンバを構築しようとしています。";
const char BVSStructure::kSaveFailed[] = "オブジェクトの保存に失敗しました。";
const char BVSStructure::kLoadFailed[] = "オブジェクトの読み込みに失敗しました。";

namespace {

// Null and empty names are equal.
bool SameName(const wchar_t *a, const wchar_t *b) {
  return EWideString::Compare(a != nullptr ? a : L"", b != nullptr ? b : L"") == 0;
}

}  // namespace

BVSStructure::BVSStructure(const wchar_t *typeName) : BVSArray(BVSKind::kByName), typeName_(typeName) {}

BVSStructure::BVSStructure(BVSClassInfo *classInfo) : BVSArray(BVSKind::kByName) {
  SetClassInfo(classInfo);
  if (classInfo != nullptr) {
    typeName_ = classInfo->FullName.GetText();
    SetDeclaredSize(classInfo->MemberTypes.GetLength());
  }
}

BVSStructure::~BVSStructure() {
  if (names_ != nullptr) names_->RemoveAll();
}

// Gives null when the allocation fails and tries again on the next call, so callers check the
// result.
BVSStrBufTagArray *BVSStructure::OwnNames() {
  if (names_ == nullptr) names_.reset(new (std::nothrow) BVSStrBufTagArray());
  return names_.get();
}

const BVSStrTagArray &BVSStructure::GetNameTable() const {
  // Only read: one empty table serves every structure without names of its own.
  static const BVSStrBufTagArray kNoNames;
  BVSClassInfo *c = GetClassInfo();
  if (c != nullptr) return c->MemberNames;
  return names_ != nullptr ? *names_ : kNoNames;
}

// A name can exist without its element, so the index is checked against the count before the
// element is read.
BVSObject *BVSStructure::Parent() const {
  if (IsStatic() || names_ == nullptr) return nullptr;
  const int index = names_->FindTag(L"parent");
  if (index < 0) return nullptr;
  BVSStructure *self = const_cast<BVSStructure *>(this);
  return static_cast<uint32_t>(index) < self->GetCount() ? self->Elements().items[index] : nullptr;
}

// On any message the member has not been stored and still belongs to the caller. On success a
// member that held the name before is deleted, unless it is the same object added again.
const char *BVSStructure::AddMember(const wchar_t *name, BVSObject *member) {
  if (IsStatic()) return kStaticClass;
  BVSStrBufTagArray *names = OwnNames();
  if (names == nullptr) return kUndefinedMember;
  ObjectList &elements = Elements();
  int index = names->FindTag(name);
  // Names and elements stay index for index: fill the gap a shorter element list left (a
  // loaded or released structure keeps names without elements).
  const uint32_t wanted = index >= 0 ? static_cast<uint32_t>(index) : names->GetLength();
  // With names a, b, c and no elements, adding "c" finds index 2: two nulls go in first, so the
  // new member lands at 2 beside its name.
  while (elements.count < wanted) {
    if (elements.Add(nullptr) < 0) return kUndefinedMember;
  }
  if (index >= 0 && static_cast<uint32_t>(index) < elements.count) {
    BVSObject *previous = elements.items[index];
    elements.items[index] = member;
    if (previous != member) delete previous;
    return nullptr;
  }
  // The name goes in before the element. If the append below then fails, the name stays; a later
  // call finds its index equal to the count and appends there, so the two lists still match.
  if (index < 0) {
    index = names->AddTag(name);
    if (index < 0) return kUndefinedMember;
  }
  if (elements.Add(member) < 0) return kUndefinedMember;
  return nullptr;
}

// Null can also mean that the slot exists but holds null. The parent is not searched.
BVSObject *BVSStructure::FindMember(const wchar_t *name) const {
  const int index = GetNameTable().FindTag(name);
  BVSStructure *self = const_cast<BVSStructure *>(this);
  return index >= 0 && static_cast<uint32_t>(index) < self->GetCount() ? self->Elements().items[index]
                                                                         : nullptr;
}

const wchar_t *BVSStructure::GetTypeName() const { return typeName_; }

const wchar_t *BVSStructure::GetValueTypeName() { return typeName_; }

// The result is the object that plays the type, which need not be this one: it can be a native
// base's member object or something up the parent chain. With class information the cast table
// decides and no parent is asked.
BVSObject *BVSStructure::IsTypeOf(const wchar_t *name) {
  if (SameName(typeName_, name)) return this;
  if (BVSClassInfo *c = GetClassInfo()) {
    BVSClassInfo::CastInfo *cast = name != nullptr ? c->FindCastInfo(name) : nullptr;
    if (cast == nullptr) return nullptr;
    // A native base lives in a member object of its own.
    if (cast->Class != nullptr && (cast->Class->Flags & BVSClassInfo::kNative) != 0) {
      return cast->ObjectIndex < GetCount() ? Elements().items[cast->ObjectIndex] : nullptr;
    }
    return this;
  }
  BVSObject *parent = Parent();
  return parent != nullptr ? parent->IsTypeOf(name) : nullptr;
}

BVSObject *BVSStructure::Duplicate() {
  auto *copy = new (std::nothrow) BVSStructure(typeName_);
  if (copy == nullptr) return nullptr;
  // The copy keeps no bound, also when this structure is static.
  copy->SetClassInfo(GetClassInfo());
  if (!copy->AppendArray(this, 0, -1)) {
    delete copy;
    return nullptr;
  }
  // Only a dynamic copy needs names; a static one reads them from the class information set above.
  if (!IsStatic() && names_ != nullptr) {
    BVSStrBufTagArray *names = copy->OwnNames();
    if (names == nullptr || !names->Copy(*names_)) {
      delete copy;
      return nullptr;
    }
  }
  if (GetTemplate() != nullptr) copy->SetTemplate(DuplicateTypeObject(GetTemplate()));
  return copy;
}

// A static structure passes the subscript through unchecked, and GetElementAt gives null for one
// out of range. A dynamic structure leaves subscripts to its parent: with 3 members here, the
// parent's element 1 becomes 4.
const char *BVSStructure::ResolveElementIndex(int32_t *elementIndex, int32_t subscript) {
  if (IsStatic()) {
    *elementIndex = subscript;
    return nullptr;
  }
  BVSObject *parent = Parent();
  if (parent == nullptr) return kUndefinedMember;
  const char *message = parent->ResolveElementIndex(elementIndex, subscript);
  if (message == nullptr) *elementIndex += static_cast<int32_t>(GetCount());
  return message;
}

const char *BVSStructure::ResolveElementName(int32_t *elementIndex, const wchar_t *name) {
  const int index = GetNameTable().FindTag(name);
  *elementIndex = index;
  if (index >= 0) return nullptr;
  BVSObject *parent = Parent();
  if (parent == nullptr) return kUndefinedMember;
  const char *message = parent->ResolveElementName(elementIndex, name);
  if (message == nullptr) *elementIndex += static_cast<int32_t>(GetCount());
  return message;
}

// Undoes the shift of the resolving methods: with 3 members here, 4 asks the parent for element 1.
// Adding a member in between would make the same number mean another element.
BVSObject *BVSStructure::GetElementAt(int32_t elementIndex) {
  const uint32_t count = GetCount();
  if (elementIndex < 0) return nullptr;
  if (static_cast<uint32_t>(elementIndex) < count) return Elements().items[elementIndex];
  if (IsStatic()) return nullptr;
  BVSObject *parent = Parent();
  return parent != nullptr ? parent->GetElementAt(elementIndex - static_cast<int32_t>(count)) : nullptr;
}

// Stores nothing and leaves the value untouched; members change through AddMember or assignment.
BVSObject *BVSStructure::SetElementAt(int32_t, BVSObject *) { return nullptr; }

// The returned message is null even for an unknown type, so callers must look at the object in the
// cast. A cast entry limits the view to its range of members; otherwise the view covers the whole
// of whatever IsTypeOf gives, with -1 as the count.
const char *BVSStructure::CastTo(CastResult *cast, const wchar_t *typeName) {
  if (BVSClassInfo *c = GetClassInfo()) {
    if (BVSClassInfo::CastInfo *entry = typeName != nullptr ? c->FindCastInfo(typeName) : nullptr) {
      *cast = CastResult{this, entry->MemberBase, entry->MemberCount, entry->FunctionBase};
      return nullptr;
    }
  }
  *cast = CastResult{IsTypeOf(typeName), 0, -1, 0};
  return nullptr;
}
