/*
 * Lets script code hold a value for a slot that is empty and still write to it later. Each object
 * owns one reference on the container and remembers an index or a name; reads answer false,
 * "undefined" or null without looking at the container again. Only Assign goes back to it, through
 * SetElement or SetMember, and the placeholder itself stays empty afterwards.
 */
#include "calmeth/values/reference/cm_placeholder.h"

#include "calmeth/interpreter/cm_context.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMReferenceElement, "Calmeth::CMReferenceElement", CMObject)
BSL_IMPLEMENT_RUNTIME_CLASS(CMReferenceMember, "Calmeth::CMReferenceMember", CMObject)

namespace {

// Also true for an object that dereferences to null, so two placeholders compare equal, and so do
// a placeholder and a reference without a target.
bool IsEmpty(CMObject *other) { return other == nullptr || other->Dereference() == nullptr; }

}  // namespace

CMReferenceElement::~CMReferenceElement() { CMObject::ReleaseDirect(container_); }

bool CMReferenceElement::GetBoolean() { return false; }

bool CMReferenceElement::ToText(SSystem::SString &out) {
  out = SSystem::SString(L"undefined");
  return true;
}

CMObject *CMReferenceElement::Dereference() { return nullptr; }

CMObject *CMReferenceElement::Clone(CMContext *) {
  // The constructor takes over a reference, so the copy needs one of its own before it is made;
  // both destructors then release one each.
  CMObject::AddRef(container_);
  auto *copy = new CMReferenceElement(container_, index_);
  copy->SetClassField(GetClassField());
  return copy;
}

CMObject *CMReferenceElement::CloneDeep(CMContext *ctx) { return Clone(ctx); }

CMObject *CMReferenceElement::Equal(CMContext *ctx, CMObject *other) {
  return ctx->NewBoolean(IsEmpty(other));
}

CMObject *CMReferenceElement::NotEqual(CMContext *ctx, CMObject *other) {
  return ctx->NewBoolean(!IsEmpty(other));
}

CMObject *CMReferenceElement::Assign(CMContext *ctx, CMObject *value) {
  if (container_ == nullptr) {
    Raise(ctx, L"null 要素への代入を実行しようとしています");
    return nullptr;
  }
  // SetElement uses up a reference on the value; this extra one leaves the caller's intact.
  CMObject::AddRef(value);
  return container_->SetElement(ctx, index_, value);
}

CMReferenceMember::~CMReferenceMember() { CMObject::ReleaseDirect(owner_); }

bool CMReferenceMember::GetBoolean() { return false; }

bool CMReferenceMember::ToText(SSystem::SString &out) {
  out = SSystem::SString(L"undefined");
  return true;
}

CMObject *CMReferenceMember::Dereference() { return nullptr; }

CMObject *CMReferenceMember::Clone(CMContext *) {
  CMObject::AddRef(owner_);
  auto *copy = new CMReferenceMember(owner_, nullptr);
  copy->name_ = name_;
  copy->SetClassField(GetClassField());
  return copy;
}

CMObject *CMReferenceMember::CloneDeep(CMContext *ctx) { return Clone(ctx); }

CMObject *CMReferenceMember::Equal(CMContext *ctx, CMObject *other) {
  return ctx->NewBoolean(IsEmpty(other));
}

CMObject *CMReferenceMember::NotEqual(CMContext *ctx, CMObject *other) {
  return ctx->NewBoolean(!IsEmpty(other));
}

CMObject *CMReferenceMember::Assign(CMContext *ctx, CMObject *value) {
  if (owner_ == nullptr) {
    Raise(ctx, L"null メンバへの代入を実行しようとしています");
    return nullptr;
  }
  CMObject::AddRef(value);
  return owner_->SetMember(ctx, name_.IsNull() ? nullptr : name_.GetWideCharArray(), value);
}

}  // namespace Calmeth
