// Placeholders for what is not there yet: an empty element of an untyped array and an absent
// member of a dynamic object. Both read as "undefined"; assigning through one stores into its
// container.
#pragma once

#include "calmeth/values/object/cm_object.h"

namespace Calmeth {

class CMReferenceElement : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMReferenceElement)

 public:
  // Takes over the caller's reference of the container.
  CMReferenceElement(CMObject *container, int32_t index)
      : CMObject(kKindOther), container_(container), index_(index) {}
  ~CMReferenceElement() override;

  CMObject *GetContainer() const { return container_; }
  int32_t GetIndex() const { return index_; }

  bool GetBoolean() override;
  bool ToText(SSystem::SString &out) override;
  CMObject *Dereference() override;
  CMObject *Clone(CMContext *ctx) override;
  CMObject *CloneDeep(CMContext *ctx) override;
  CMObject *Equal(CMContext *ctx, CMObject *other) override;
  CMObject *NotEqual(CMContext *ctx, CMObject *other) override;
  CMObject *Assign(CMContext *ctx, CMObject *value) override;

 private:
  CMObject *container_;
  int32_t index_;
};

class CMReferenceMember : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMReferenceMember)

 public:
  // Takes over the caller's reference of the owner.
  CMReferenceMember(CMObject *owner, const wchar_t *name)
      : CMObject(kKindOther), owner_(owner), name_(name) {}
  ~CMReferenceMember() override;

  CMObject *GetOwner() const { return owner_; }
  const SSystem::SString &GetName() const { return name_; }

  bool GetBoolean() override;
  bool ToText(SSystem::SString &out) override;
  CMObject *Dereference() override;
  CMObject *Clone(CMContext *ctx) override;
  CMObject *CloneDeep(CMContext *ctx) override;
  CMObject *Equal(CMContext *ctx, CMObject *other) override;
  CMObject *NotEqual(CMContext *ctx, CMObject *other) override;
  CMObject *Assign(CMContext *ctx, CMObject *value) override;

 private:
  CMObject *owner_;
  SSystem::SString name_;
};

}  // namespace Calmeth
