#include "calmeth/values/objects/cm_script_instance.h"

#include <algorithm>
#include <new>
#include <vector>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/member/cm_script_owner.h"
#include "calmeth/values/objects/cm_members_release.h"
#include "calmeth/values/object/cm_nesting_guard.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "calmeth/values/reference/cm_reference.h"
#include "system/memory/script_heap.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMScriptInstance, "Calmeth::CMScriptInstance", CMObject)

namespace {

// A member whose copy depends on nothing but itself and stays as the template made it: an
// empty reference. Its copy can wait until the member is first read.
bool WaitsUnmade(CMObject *value) {
  return value->GetKind() == kKindPointer && static_cast<CMReference *>(value)->GetTarget() == nullptr;
}

// A copy of a member as the template's copy makes it: the declaration goes with it.
CMObject *CopyMember(CMContext *ctx, CMObject *value, bool deep) {
  CMObject *copy = deep ? value->CloneDeep(ctx) : value->Clone(ctx);
  if (copy != nullptr && copy != value) copy->SetDeclaration(value->GetDeclarationFlags(), value->GetDeclarationNote());
  return copy;
}

}  // namespace

CMInstanceLayout *CMInstanceLayout::Build(CMContext *ctx, CMObject *instanceTemplate) {
  auto *layout = new CMInstanceLayout;
  layout->templateKey = instanceTemplate;
  layout->templateTable = instanceTemplate != nullptr ? BSLCast<CMScriptOwner>(instanceTemplate) : nullptr;
  if (layout->templateTable != nullptr) layout->templateVersion = layout->templateTable->GetMemberVersion();
  if (instanceTemplate == nullptr || instanceTemplate->GetRuntimeClass() != &CMGenericObject::kClassRecord) {
    return layout;
  }
  auto *source = static_cast<CMGenericObject *>(instanceTemplate);
  const uint32_t n = source->GetMemberCount();
  for (uint32_t i = 0; i < n; ++i) {
    if (source->GetEntry(i)->value == nullptr) return layout;
  }
  layout->compact = true;
  layout->count = n;
  layout->names = std::make_unique<SSystem::SString[]>(n);
  layout->unmade = std::make_unique<CMObject *[]>(n);
  layout->wide = std::make_unique<const wchar_t *[]>(n);
  for (uint32_t i = 0; i < n; ++i) {
    const CMScriptOwner::Entry *entry = source->GetEntry(i);
    layout->names[i] = entry->name;
    layout->wide[i] = layout->names[i].GetWideCharArray();
    // The layout keeps a copy of its own: the template's value may change in place later.
    layout->unmade[i] = WaitsUnmade(entry->value) ? CopyMember(ctx, entry->value, true) : nullptr;
    if (layout->unmade[i] == nullptr) layout->eager = true;
    layout->charged_ += sizeof(SSystem::SString) + sizeof(const wchar_t *) + sizeof(CMObject *) +
                        (uint64_t{layout->names[i].GetLength()} + 1) * (sizeof(char16_t) + sizeof(wchar_t));
  }
  // Kept until the class goes: a class whose own field initializers make its instances keeps
  // one per field, and the script heap total has its say.
  SSystem::ForceChargeScriptHeap(layout->charged_);
  return layout;
}

bool CMInstanceLayout::Describes(const CMObject *instanceTemplate) const {
  return templateKey == instanceTemplate &&
         (templateTable == nullptr || templateTable->GetMemberVersion() == templateVersion);
}

CMInstanceLayout::~CMInstanceLayout() {
  for (uint32_t i = 0; i < count; ++i) CMObject::ReleaseDirect(unmade[i]);
  SSystem::RefundScriptHeap(charged_);
}

void CMInstanceLayout::Release() {
  if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

bool CMInstanceLayout::Find(const wchar_t *name, uint32_t &index) const {
  int64_t lo = 0;
  int64_t hi = static_cast<int64_t>(count) - 1;
  while (lo <= hi) {
    const int64_t mid = (lo + hi) / 2;
    const int32_t order = CMScriptOwner::CompareName(names[mid], name);
    if (order == 0) {
      index = static_cast<uint32_t>(mid);
      return true;
    }
    if (order < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return false;
}

CMScriptInstance::CMScriptInstance(CMClass *cls, CMInstanceLayout *layout)
    : CMObject(kKindGenericObject, cls),
      cycle_(this),
      slotCount_(layout != nullptr ? layout->GetCount() : 0),
      layout_(layout),
      table_(layout != nullptr ? SlotsMark() : nullptr) {
  std::atomic<CMObject *> *slots = Slots();
  for (uint32_t i = 0; i < slotCount_; ++i) new (&slots[i]) std::atomic<CMObject *>(nullptr);
  SSystem::ForceChargeScriptHeap(BlockBytes(slotCount_));
}

CMScriptInstance *CMScriptInstance::Make(CMContext *ctx, CMClass *cls, CMInstanceLayout *layout,
                                         CMObject *instanceTemplate) {
  CMNestingGuard guard;
  if (!guard.Entered()) {
    // As the template's copy at that depth: an object without members.
    layout->Release();
    layout = nullptr;
  }
  void *memory = ::operator new(BlockBytes(layout != nullptr ? layout->GetCount() : 0));
  auto *instance = new (memory) CMScriptInstance(cls, layout);
  if (layout == nullptr || !layout->eager) return instance;
  auto *source = static_cast<CMGenericObject *>(instanceTemplate);
  std::atomic<CMObject *> *slots = instance->Slots();
  for (uint32_t i = 0; i < layout->GetCount(); ++i) {
    if (layout->GetUnmade(i) != nullptr) continue;
    slots[i].store(CopyMember(ctx, source->GetEntry(i)->value, true), std::memory_order_relaxed);
  }
  return instance;
}

CMScriptInstance::~CMScriptInstance() {
  if (IsCompact()) {
    std::atomic<CMObject *> *slots = Slots();
    for (uint32_t i = 0; i < slotCount_; ++i) CMObject::ReleaseDirect(slots[i].load(std::memory_order_relaxed));
  }
  if (layout_ != nullptr) layout_->Release();
  SSystem::RefundScriptHeap(BlockBytes(slotCount_));
  delete TableOrNull();
}

CMObject *CMScriptInstance::MakeSlotValue(CMContext *ctx, uint32_t index) {
  std::atomic<CMObject *> &slot = Slots()[index];
  CMObject *value = slot.load(std::memory_order_acquire);
  CMObject *unmade = layout_->GetUnmade(index);
  // A member copied when the instance was made whose copy came out null stays so.
  if (value != nullptr || unmade == nullptr) return value;
  CMObject *made = CopyMember(ctx, unmade, true);
  // Two threads reading an unmade member at once: the first copy stays.
  if (slot.compare_exchange_strong(value, made, std::memory_order_acq_rel, std::memory_order_acquire)) return made;
  ctx->ReleaseObject(made);
  return value;
}

template <class Change>
bool CMScriptInstance::MoveToTable(CMContext *ctx, Change &&change) {
  // Every member made first: from here on the slots stay as they are, and a reader still
  // meeting them finds the very values the table holds.
  for (uint32_t i = 0; i < slotCount_; ++i) SlotValue(ctx, i);
  auto *table = new CMScriptOwner;
  std::atomic<CMObject *> *slots = Slots();
  for (uint32_t i = 0; i < slotCount_; ++i) {
    CMObject *value = slots[i].load(std::memory_order_acquire);
    CMObject::AddRef(value);
    // Names come in the table's order: each goes at the end.
    table->InsertMember(layout_->GetWideName(i), value);
  }
  change(*table);
  CMScriptOwner *mark = SlotsMark();
  if (!table_.compare_exchange_strong(mark, table, std::memory_order_acq_rel, std::memory_order_acquire)) {
    delete table;  // lets go of the references it took
    return false;
  }
  // The table holds every member now; the slots keep their pointers for late readers only.
  for (uint32_t i = 0; i < slotCount_; ++i) ctx->ReleaseObject(slots[i].load(std::memory_order_relaxed));
  return true;
}

CMScriptOwner &CMScriptInstance::Table(CMContext *ctx) {
  if (IsCompact()) MoveToTable(ctx, [](CMScriptOwner &) {});
  if (CMScriptOwner *table = TableOrNull()) return *table;
  // Emptied (or made without slots): a table of its own, unless another thread's came first.
  auto *table = new CMScriptOwner;
  CMScriptOwner *none = nullptr;
  if (table_.compare_exchange_strong(none, table, std::memory_order_acq_rel, std::memory_order_acquire)) return *table;
  delete table;
  return *none;
}

void CMScriptInstance::Snapshot(CMContext *ctx, CMScriptOwner &out) {
  std::atomic<CMObject *> *slots = Slots();
  for (uint32_t i = 0; i < slotCount_; ++i) {
    CMObject *value = ctx != nullptr ? SlotValue(ctx, i) : slots[i].load(std::memory_order_acquire);
    if (value == nullptr) value = layout_->GetUnmade(i);
    CMObject::AddRef(value);
    out.InsertMember(layout_->GetWideName(i), value);
  }
}

bool CMScriptInstance::IsObject() { return true; }

bool CMScriptInstance::ToText(SSystem::SString &out) {
  if (!IsCompact()) {
    CMScriptOwner empty;
    CMScriptOwner *table = TableOrNull();
    CMGenericObject::MembersText(table != nullptr ? *table : empty, out);
    return true;
  }
  CMScriptOwner snapshot;
  Snapshot(nullptr, snapshot);
  CMGenericObject::MembersText(snapshot, out);
  return true;
}

void CMScriptInstance::DumpText(SSystem::SFileInterface *file, int64_t depth, const wchar_t *indent) {
  if (!IsCompact()) {
    if (CMScriptOwner *table = TableOrNull()) table->DumpMembers(file, depth, indent);
    return;
  }
  CMScriptOwner snapshot;
  Snapshot(nullptr, snapshot);
  snapshot.DumpMembers(file, depth, indent);
}

void CMScriptInstance::ResetForReuse(CMContext *ctx) {
  // As a plain object's reset: the members leave first, so one that leads back here finds
  // the object empty; classes go last, the instances among the others still name theirs.
  // Most instances hold a few members: gathered on the stack, in a vector past that (an
  // instance let go of makes and frees no block for them).
  constexpr uint32_t kOnStack = 8;
  CMObject *onStack[kOnStack];
  std::vector<CMObject *> spilled;
  uint32_t count = 0;
  auto gather = [&](CMObject *value) {
    if (count < kOnStack) {
      onStack[count++] = value;
      return;
    }
    if (spilled.empty()) spilled.assign(onStack, onStack + kOnStack);
    spilled.push_back(value);
    ++count;
  };
  if (IsCompact()) {
    std::atomic<CMObject *> *slots = Slots();
    for (uint32_t i = 0; i < slotCount_; ++i) {
      CMObject *value = slots[i].exchange(nullptr, std::memory_order_acq_rel);
      if (value != nullptr) gather(value);
    }
    table_.store(nullptr, std::memory_order_release);
  } else if (CMScriptOwner *table = TableOrNull()) {
    const uint32_t n = table->GetMemberCount();
    for (uint32_t i = 0; i < n; ++i) {
      if (CMObject *value = table->GetEntry(i)->value) gather(value);
    }
    table->RemoveMembers(0, n);
  }
  CMObject **values = count <= kOnStack ? onStack : spilled.data();
  ReleaseMembersClassesLast(ctx, values, count, ctx->ResetsSharedMembers());
  CMObject::ResetForReuse(ctx);
}

void CMScriptInstance::VisitHeld(CMHeldVisitor &visitor) {
  if (IsCompact()) {
    std::atomic<CMObject *> *slots = Slots();
    for (uint32_t i = 0; i < slotCount_; ++i) {
      if (CMObject *value = slots[i].load(std::memory_order_acquire)) visitor.Held(value);
    }
    return;
  }
  CMScriptOwner *table = TableOrNull();
  if (table == nullptr) return;
  for (uint32_t i = 0; i < table->GetMemberCount(); ++i) {
    const CMScriptOwner::Entry *entry = table->GetStoredEntry(i);
    if (entry != nullptr && entry->value != nullptr) visitor.Held(entry->value);
  }
}

CMObject *CMScriptInstance::CopyOf(CMContext *ctx, bool deep) {
  CMNestingGuard guard;
  if (!IsCompact() || !guard.Entered()) {
    auto *copy = new CMGenericObject(GetClassField());
    CMScriptOwner *table = TableOrNull();
    if (table != nullptr && guard.Entered()) {
      if (deep) {
        copy->DuplicateMembersFrom(ctx, *table);
      } else {
        copy->CloneMembersFrom(ctx, *table);
      }
    }
    return copy;
  }
  layout_->AddRef();
  void *memory = ::operator new(BlockBytes(slotCount_));
  auto *copy = new (memory) CMScriptInstance(GetClassField(), layout_);
  std::atomic<CMObject *> *slots = Slots();
  std::atomic<CMObject *> *copied = copy->Slots();
  for (uint32_t i = 0; i < slotCount_; ++i) {
    CMObject *value = slots[i].load(std::memory_order_acquire);
    // An unmade member's copy is itself unmade.
    if (value != nullptr) copied[i].store(CopyMember(ctx, value, deep), std::memory_order_relaxed);
  }
  return copy;
}

CMObject *CMScriptInstance::Clone(CMContext *ctx) { return CopyOf(ctx, false); }
CMObject *CMScriptInstance::CloneDeep(CMContext *ctx) { return CopyOf(ctx, true); }
CMObject *CMScriptInstance::Copy(CMContext *ctx) { return CopyOf(ctx, true); }

CMObject *CMScriptInstance::GetElement(CMContext *ctx, int32_t index) {
  if (index < 0) return nullptr;
  if (!IsCompact()) {
    CMScriptOwner *table = TableOrNull();
    return table != nullptr ? table->GetMemberValueAt(static_cast<uint32_t>(index)) : nullptr;
  }
  if (static_cast<uint32_t>(index) >= slotCount_) return nullptr;
  CMObject *value = SlotValue(ctx, static_cast<uint32_t>(index));
  CMObject::AddRef(value);
  return value;
}

const wchar_t *CMScriptInstance::GetElementName(int32_t index) {
  if (index < 0) return nullptr;
  const uint32_t at = static_cast<uint32_t>(index);
  if (IsCompact()) return at < slotCount_ ? layout_->GetWideName(at) : nullptr;
  CMScriptOwner *table = TableOrNull();
  const CMScriptOwner::Entry *entry = table != nullptr ? table->GetEntry(at) : nullptr;
  return entry != nullptr ? const_cast<CMScriptOwner::Entry *>(entry)->name.GetWideCharArray() : nullptr;
}

uint32_t CMScriptInstance::GetElementCount() {
  if (IsCompact()) return slotCount_;
  CMScriptOwner *table = TableOrNull();
  return table != nullptr ? table->GetMemberCount() : 0;
}

uint32_t CMScriptInstance::GetLength() { return GetElementCount(); }

CMObject *CMScriptInstance::GetMember(CMContext *ctx, const wchar_t *name) {
  if (!IsCompact()) {
    CMScriptOwner *table = TableOrNull();
    return table != nullptr ? table->GetMemberValue(name) : nullptr;
  }
  uint32_t index = 0;
  if (!layout_->Find(name, index)) return nullptr;
  CMObject *value = SlotValue(ctx, index);
  CMObject::AddRef(value);
  return value;
}

CMObject *CMScriptInstance::SetMember(CMContext *ctx, const wchar_t *name, CMObject *value) {
  return CMGenericObject::AssignMember(ctx, name, GetMember(ctx, name), value);
}

namespace {

// The member taken out of the table, its reference handed to the caller; null when absent.
CMObject *TakeMember(CMScriptOwner &table, const wchar_t *name) {
  uint32_t position = 0;
  if (!table.Search(name, position)) return nullptr;
  CMObject *value = table.GetEntry(position)->value;
  table.RemoveMembers(position, 1);
  return value;
}

bool DefinedIn(const CMScriptOwner *table, const wchar_t *name) {
  const CMScriptOwner::Entry *entry = table != nullptr ? table->FindEntry(name) : nullptr;
  return entry != nullptr && entry->value != nullptr;
}

}  // namespace

CMObject *CMScriptInstance::DefineMember(CMContext *ctx, const wchar_t *name, CMObject *value) {
  uint32_t index = 0;
  const bool compact = IsCompact();
  const bool defined = compact ? layout_->Find(name, index) && SlotValue(ctx, index) != nullptr
                               : DefinedIn(TableOrNull(), name);
  if (defined) {
    CMGenericObject::RaiseNamed(ctx, name, L" は二重定義です");
    ctx->ReleaseObject(value);
    return nullptr;
  }
  // The member goes in before the table is seen: a thread moving the object at the same
  // time finds it there or adds its own to ours.
  if (compact && MoveToTable(ctx, [&](CMScriptOwner &table) { table.SetMemberValue(ctx, name, value); })) return value;
  Table(ctx).SetMemberValue(ctx, name, value);
  return value;
}

CMObject *CMScriptInstance::RemoveMember(CMContext *ctx, const wchar_t *name) {
  if (IsCompact()) {
    CMObject *removed = nullptr;
    if (MoveToTable(ctx, [&](CMScriptOwner &table) { removed = TakeMember(table, name); })) return removed;
    ctx->ReleaseObject(removed);  // taken out of the table that lost
  }
  CMScriptOwner *table = TableOrNull();
  return table != nullptr ? TakeMember(*table, name) : nullptr;
}

int32_t CMScriptInstance::AssignMembers(CMContext *ctx, CMObject *source) {
  if (source == nullptr) return 1;
  CMScriptOwner &table = Table(ctx);
  const uint32_t count = source->GetElementCount();
  for (uint32_t i = 0; i < count; ++i) {
    CMObject *value = source->GetElement(ctx, static_cast<int32_t>(i));
    CMObject *copy = value != nullptr ? value->CloneDeep(ctx) : nullptr;
    table.SetMemberValue(ctx, source->GetElementName(static_cast<int32_t>(i)), copy);
    ctx->ReleaseObject(copy);
    ctx->ReleaseObject(value);
  }
  return 0;
}

int32_t CMScriptInstance::WriteBinary(CMContext *ctx, SSystem::SFileInterface *file) {
  if (!IsCompact()) {
    CMScriptOwner empty;
    CMScriptOwner *table = TableOrNull();
    return (table != nullptr ? *table : empty).WriteMembersBinary(ctx, file);
  }
  CMScriptOwner snapshot;
  Snapshot(ctx, snapshot);
  return snapshot.WriteMembersBinary(ctx, file);
}

int32_t CMScriptInstance::ReadBinary(CMContext *ctx, SSystem::SFileInterface *file) {
  return Table(ctx).ReadMembersBinary(ctx, file);
}

int32_t CMScriptInstance::WriteXML(CMContext *ctx, SSystem::SXMLDocument *element) {
  if (!IsCompact()) {
    CMScriptOwner empty;
    CMScriptOwner *table = TableOrNull();
    (table != nullptr ? *table : empty).WriteMembersXML(ctx, element);
    return 0;
  }
  CMScriptOwner snapshot;
  Snapshot(ctx, snapshot);
  snapshot.WriteMembersXML(ctx, element);
  return 0;
}

int32_t CMScriptInstance::ReadXML(CMContext *ctx, SSystem::SXMLDocument *element) {
  Table(ctx).ReadMembersXML(ctx, element);
  return 0;
}

}  // namespace Calmeth
