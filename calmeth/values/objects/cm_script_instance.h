// The instance of a script class in its compact form: one block holding the head and a slot
// per member the class declares. The names live once, in the class's layout; a member a
// script never touches that starts as an empty reference stays unmade until first read.
// Once a script adds or removes a member (or reads a saved record into the object), the
// object moves to a member table of its own and behaves as any plain object from then on.
// The move is safe between threads: the table is made aside, with the change that asked for
// it, and published at once; of two threads moving the same object the first to publish
// wins and the other makes its change in the winner's table. A reader sees the slots or the
// finished table, and the slots it may still be reading stay as they were.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "calmeth/values/object/cm_cycle_registry.h"
#include "calmeth/values/object/cm_object.h"
#include "system/string/s_string.h"

namespace Calmeth {

class CMScriptOwner;

// What the instances of one template share: the members' names in the template's order, and
// for each member either the unmade value it starts as (copied when first read) or none (the
// member is copied from the template when the instance is made). Counted: a layout lives
// while its class or any instance holds it.
class CMInstanceLayout {
 public:
  // The layout of the template as it stands; one that is not compact when the template's
  // members do not fit the compact form (a template of its own kind, a member without a value).
  static CMInstanceLayout *Build(CMContext *ctx, CMObject *instanceTemplate);
  // Whether it still describes the template: the same one, its members unchanged since.
  bool Describes(const CMObject *instanceTemplate) const;
  void AddRef() { count_.fetch_add(1, std::memory_order_relaxed); }
  void Release();

  uint32_t GetCount() const { return count; }
  const SSystem::SString &GetName(uint32_t i) const { return names[i]; }
  // Made when the layout is: instances on any thread read it as it stands.
  const wchar_t *GetWideName(uint32_t i) const { return wide[i]; }
  CMObject *GetUnmade(uint32_t i) const { return unmade[i]; }
  // Found: true and its index.
  bool Find(const wchar_t *name, uint32_t &index) const;

  const CMObject *templateKey = nullptr;
  const CMScriptOwner *templateTable = nullptr;
  uint64_t templateVersion = 0;
  bool compact = false;
  bool eager = false;  // some member is copied from the template when an instance is made

 private:
  CMInstanceLayout() = default;
  ~CMInstanceLayout();
  std::atomic<int32_t> count_{1};
  uint32_t count = 0;
  std::unique_ptr<SSystem::SString[]> names;
  std::unique_ptr<const wchar_t *[]> wide;
  std::unique_ptr<CMObject *[]> unmade;
  uint64_t charged_ = 0;  // counted against the script heap total
};

class CMScriptInstance : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMScriptInstance)

 public:
  // An instance of the class by its layout (the caller's reference taken over), the template's
  // copied members made from it; null when the copy could not be entered (too deep).
  static CMScriptInstance *Make(CMContext *ctx, CMClass *cls, CMInstanceLayout *layout, CMObject *instanceTemplate);
  ~CMScriptInstance() override;
  static void operator delete(void *memory) { ::operator delete(memory); }

  // The member table, made from the slots when there is none yet: from here on the object
  // is table-backed.
  CMScriptOwner &Table(CMContext *ctx);

  bool IsObject() override;
  bool ToText(SSystem::SString &out) override;
  void DumpText(SSystem::SFileInterface *file, int64_t depth, const wchar_t *indent) override;
  void ResetForReuse(CMContext *ctx) override;
  void VisitHeld(CMHeldVisitor &visitor) override;
  CMCycleMembership *GetCycleMembership() override { return &cycle_; }
  CMObject *Clone(CMContext *ctx) override;
  CMObject *CloneDeep(CMContext *ctx) override;
  CMObject *GetElement(CMContext *ctx, int32_t index) override;
  const wchar_t *GetElementName(int32_t index) override;
  uint32_t GetElementCount() override;
  uint32_t GetLength() override;
  CMObject *GetMember(CMContext *ctx, const wchar_t *name) override;
  CMObject *SetMember(CMContext *ctx, const wchar_t *name, CMObject *value) override;
  CMObject *DefineMember(CMContext *ctx, const wchar_t *name, CMObject *value) override;
  CMObject *RemoveMember(CMContext *ctx, const wchar_t *name) override;
  CMObject *Copy(CMContext *ctx) override;
  int32_t AssignMembers(CMContext *ctx, CMObject *source) override;
  int32_t WriteBinary(CMContext *ctx, SSystem::SFileInterface *file) override;
  int32_t ReadBinary(CMContext *ctx, SSystem::SFileInterface *file) override;
  int32_t WriteXML(CMContext *ctx, SSystem::SXMLDocument *element) override;
  int32_t ReadXML(CMContext *ctx, SSystem::SXMLDocument *element) override;

  // Whether the members are still the slots (tests, diagnostics).
  bool IsCompact() const { return table_.load(std::memory_order_acquire) == SlotsMark(); }
  CMInstanceLayout *GetLayout() const { return layout_; }
  // While compact, the member at the layout's index as a read finds it (made on its first
  // read), no reference added; null once table-backed or when the member is null.
  CMObject *CompactMember(CMContext *ctx, uint32_t index) { return IsCompact() ? SlotValue(ctx, index) : nullptr; }

 private:
  CMScriptInstance(CMClass *cls, CMInstanceLayout *layout);
  static size_t BlockBytes(uint32_t slotCount) { return sizeof(CMScriptInstance) + sizeof(CMObject *) * slotCount; }
  std::atomic<CMObject *> *Slots() { return reinterpret_cast<std::atomic<CMObject *> *>(this + 1); }
  // The member's value, made on its first read; no reference added. A member made already is
  // read here; MakeSlotValue makes one.
  CMObject *SlotValue(CMContext *ctx, uint32_t index) {
    CMObject *value = Slots()[index].load(std::memory_order_acquire);
    return value != nullptr ? value : MakeSlotValue(ctx, index);
  }
  CMObject *MakeSlotValue(CMContext *ctx, uint32_t index);
  // A copy of the members as a table of their own (values held by it), for the walks that
  // read a table; unmade members lend their starting value.
  void Snapshot(CMContext *ctx, CMScriptOwner &out);
  // Copies with each member copied (deep) or shared by its own Clone.
  CMObject *CopyOf(CMContext *ctx, bool deep);
  // What the table's place holds while the slots hold the members (and their references).
  static CMScriptOwner *SlotsMark() { return reinterpret_cast<CMScriptOwner *>(uintptr_t{1}); }
  // The table once table-backed (null while it has none).
  CMScriptOwner *TableOrNull() const {
    CMScriptOwner *table = table_.load(std::memory_order_acquire);
    return table != SlotsMark() ? table : nullptr;
  }
  // Moves the members to a table made aside, `change` made in it before it is published.
  // False when another thread published first: ours is dropped, the winner's is in place and
  // the caller makes its change there.
  template <class Change>
  bool MoveToTable(CMContext *ctx, Change &&change);

  CMCycleMembership cycle_;
  uint32_t slotCount_ = 0;  // the block's slots, counted against the heap total
  // Held to the end: a reader that met the slots just before the move still reads the names.
  CMInstanceLayout *layout_ = nullptr;
  // SlotsMark while compact; then the table, published once (null while it has none, as
  // when the object was emptied).
  std::atomic<CMScriptOwner *> table_{nullptr};
};

static_assert(sizeof(std::atomic<CMObject *>) == sizeof(CMObject *));

}  // namespace Calmeth
