/*
 * Resolves names through up to three places: the namespace's own members, the scope object and the
 * outer namespace. Both links are counted references, so taking, visiting and dropping them must
 * stay in step. A reset lets go of the members first and the links after them, and Rebind can then
 * attach new links.
 */
#include "calmeth/values/objects/cm_namespace.h"

#include "calmeth/interpreter/cm_context.h"
#include "system/file/s_file_interface.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMNamespace, "Calmeth::CMNamespace", CMGenericObject)

CMNamespace::CMNamespace(CMObject *scope, int32_t access, CMObject *outer, CMClass *cls,
                         int32_t kind)
    : CMGenericObject(cls, kind), outer_(outer), access_(access) {
  SetDeclarationFlags(static_cast<uint32_t>(access));
  CMObject::AddRef(scope);
  scope_ = scope;
}

CMNamespace::~CMNamespace() {
  CMObject *outer = outer_;
  CMObject *scope = scope_;
  outer_ = nullptr;
  scope_ = nullptr;
  CMObject::ReleaseDirect(outer);
  CMObject::ReleaseDirect(scope);
}

void CMNamespace::Rebind(CMObject *scope, int32_t access, CMObject *outer) {
  // The new scope is counted first: it may be the one about to be released.
  CMObject::AddRef(scope);
  CMObject *oldOuter = outer_;
  CMObject *oldScope = scope_;
  outer_ = nullptr;
  scope_ = nullptr;
  CMObject::ReleaseDirect(oldOuter);
  CMObject::ReleaseDirect(oldScope);
  outer_ = outer;
  scope_ = scope;
  access_ = access;
}

// Reports one hold per counted reference: if outer_ and scope_ are the same object, it is visited
// twice.
void CMNamespace::VisitHeld(CMHeldVisitor &visitor) {
  CMGenericObject::VisitHeld(visitor);
  if (outer_ != nullptr) visitor.Held(outer_);
  if (scope_ != nullptr) visitor.Held(scope_);
}

void CMNamespace::ResetForReuse(CMContext *ctx) {
  CMGenericObject::ResetForReuse(ctx);
  ReleaseLinks(ctx);
}

void CMNamespace::ReleaseLinks(CMContext *ctx) {
  // Links leave the fields before they go, so a release that leads back finds none.
  CMObject *outer = outer_;
  CMObject *scope = scope_;
  outer_ = nullptr;
  scope_ = nullptr;
  access_ = 0;
  // Without a context the links are released directly, as in the destructor.
  if (ctx != nullptr) {
    ctx->ReleaseObject(outer);
    ctx->ReleaseObject(scope);
  } else {
    CMObject::ReleaseDirect(outer);
    CMObject::ReleaseDirect(scope);
  }
}

CMObject *CMNamespace::GetMember(CMContext *ctx, const wchar_t *name) {
  CMObject *found = CMGenericObject::GetMember(ctx, name);
  if (found != nullptr) return found;
  if (scope_ != nullptr) {
    found = scope_->GetMember(ctx, name);
    if (found != nullptr) {
      // Only members found through the scope meet the ceiling, and only the masked access bits are
      // compared. With a masked ceiling of 1, a level 1 member is answered; a level 2 member has
      // its reference released and the search moves on to outer_.
      const uint32_t level = found->GetDeclarationFlags() & kDeclAccessMask;
      if (level <= (static_cast<uint32_t>(access_) & kDeclAccessMask)) return found;
      ctx->ReleaseObject(found);
    }
  }
  if (outer_ != nullptr) return outer_->GetMember(ctx, name);
  return nullptr;
}

void CMNamespace::DumpText(SSystem::SFileInterface *file, int64_t depth, const wchar_t *indent) {
  if (file == nullptr) return;
  SSystem::SString nested;
  if (indent != nullptr) nested += indent;
  nested += L"\t";
  // Each link is written under a "with" line, its content indented one tab further, and the
  // namespace's own members come last. Lookup order is different: own members, scope, outer.
  for (CMObject *link : {outer_, scope_}) {
    if (link == nullptr) continue;
    SSystem::SString line(L"\r\n");
    if (indent != nullptr) line += indent;
    line += L"with";
    SSystem::SByteArray bytes;
    line.GetUTF8(bytes);
    if (bytes.count > 0) file->Write(bytes.items, bytes.count);
    link->DumpText(file, depth, nested.GetWideCharArray());
  }
  DumpMembers(file, depth, indent);
}

}  // namespace Calmeth
