// An object whose members come and go at run time: instances of script classes made without
// a template, and the maps. Every member holds a Pointer to its value, so a member read can be
// assigned through; the table changes under the reference-list lock.
#pragma once

#include "calmeth/values/objects/cm_generic_object.h"

namespace Calmeth {

class CMDynamicObject : public CMGenericObject {
  BSL_DECLARE_RUNTIME_CLASS(CMDynamicObject)

 public:
  // 0: members may be added and changed; 1 (frozen): only changed; anything else: neither.
  enum ChangeMode : int32_t { kOpen = 0, kFrozen = 1, kLocked = 2 };

  explicit CMDynamicObject(CMClass *cls, int32_t kind = kKindDynamicObject) : CMGenericObject(cls, kind) {}
  ~CMDynamicObject() override;

  int32_t GetChangeMode() const { return headByte_; }
  void SetChangeMode(int32_t mode) { headByte_ = static_cast<uint8_t>(mode == kOpen || mode == kFrozen ? mode : kLocked); }
  // Stored values are first converted to this class; null takes any value.
  void SetMemberValueClass(CMClass *cls) {
    if (cls != nullptr || FindAside() != nullptr) MakeAside().memberClass = cls;
  }
  bool HasMemberValueClass() const { return MemberClass() != nullptr; }
  // A value on its way into a member (its reference taken over): converted to the member value
  // class when there is one. Null with "<class> へ型変換できません" raised, and refused set, when
  // it cannot be converted; every store of a member value passes through it.
  CMObject *ConvertForMember(CMContext *ctx, CMObject *value, bool &refused);
  // Consumed; its copies become the members read before they exist.
  void SetDefaultMemberValue(CMContext *ctx, CMObject *value);

  bool ToText(SSystem::SString &out) override;
  void ResetForReuse(CMContext *ctx) override;
  void VisitHeld(CMHeldVisitor &visitor) override;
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
  int32_t AssignMembers(CMContext *ctx, CMObject *source) override;
  int32_t ReadBinary(CMContext *ctx, SSystem::SFileInterface *file) override;
  int32_t ReadXML(CMContext *ctx, SSystem::SXMLDocument *element) override;

 private:
  CMDynamicObject *NewCopy(CMContext *ctx);
  CMObject *DefaultValue() const { return FindAside() != nullptr ? FindAside()->defaultValue : nullptr; }
  CMClass *MemberClass() const { return FindAside() != nullptr ? FindAside()->memberClass : nullptr; }
};

}  // namespace Calmeth
