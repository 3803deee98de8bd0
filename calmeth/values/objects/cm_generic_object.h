// A plain object: its members in a sorted table, declared by DefineMember and changed in
// place by SetMember.
#pragma once

#include "calmeth/values/member/cm_script_owner.h"
#include "calmeth/values/object/cm_cycle_registry.h"
#include "calmeth/values/object/cm_object.h"
#include "system/memory/script_heap.h"

namespace Calmeth {

class CMGenericObject : public CMObject, public CMScriptOwner {
  BSL_DECLARE_RUNTIME_CLASS(CMGenericObject)

 public:
  // Each object counts its own head against the script heap total, so that a program that
  // keeps only memberless objects still meets it.
  explicit CMGenericObject(CMClass *cls, int32_t kind = kKindGenericObject) : CMObject(kind, cls), cycle_(this) {
    SSystem::ForceChargeScriptHeap(sizeof(CMGenericObject));
  }
  ~CMGenericObject() override { SSystem::RefundScriptHeap(sizeof(CMGenericObject)); }

  // The text {name:value,...}; Strings quoted with escapes, null members left out.
  static void MembersText(CMScriptOwner &table, SSystem::SString &out);
  // A store into the member found (held, null when there is none) as a plain object's
  // SetMember does it: value consumed, the member answered.
  static CMObject *AssignMember(CMContext *ctx, const wchar_t *name, CMObject *member, CMObject *value);
  // Raises "<name><suffix>".
  static void RaiseNamed(CMContext *ctx, const wchar_t *name, const wchar_t *suffix);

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

 private:
  CMCycleMembership cycle_;
};

}  // namespace Calmeth
