// A value that makes names visible: its own members, then the members of a scope object up to
// an access ceiling, then an outer namespace searched last. Scope records, class objects and
// the machine are namespaces.
#pragma once

#include "calmeth/interpreter/functions/cm_native_callback.h"
#include "calmeth/values/objects/cm_generic_object.h"

namespace SSystem {
class SParserErrorInterface;
}

namespace Calmeth {

class CMFunctionPrototype;
class CMParenthesis;

class CMNamespace : public CMGenericObject {
  BSL_DECLARE_RUNTIME_CLASS(CMNamespace)

 public:
  // Takes over the caller's reference of outer; adds one of its own to scope.
  CMNamespace(CMObject *scope, int32_t access, CMObject *outer, CMClass *cls,
              int32_t kind = kKindNamespace);
  ~CMNamespace() override;

  // New links for a namespace taken from a free list; the member table is left as it is.
  void Rebind(CMObject *scope, int32_t access, CMObject *outer);

  CMObject *GetScopeObject() const { return scope_; }
  CMObject *GetOuterNamespace() const { return outer_; }
  int32_t GetAccessCeiling() const { return access_; }

  // One overload of a static function from texts (see CMClass::DeclareMethod); overloads of
  // equal parameter classes replace each other.
  CMFunctionPrototype *DeclareFunction(CMContext *ctx, SSystem::SParserErrorInterface *tracer,
                                       const wchar_t *name, const wchar_t *resultType,
                                       const wchar_t *prototypeText, const CMParenthesis *body,
                                       CMNativeCallback callback, void *callbackValue,
                                       const SSystem::SString *doc);

  // Drops the outer and scope links and the access ceiling.
  void ReleaseLinks(CMContext *ctx);

  void DumpText(SSystem::SFileInterface *file, int64_t depth, const wchar_t *indent) override;
  void ResetForReuse(CMContext *ctx) override;
  void VisitHeld(CMHeldVisitor &visitor) override;
  // Never raises; null when no link knows the name.
  CMObject *GetMember(CMContext *ctx, const wchar_t *name) override;

 private:
  CMObject *outer_ = nullptr;
  CMObject *scope_ = nullptr;
  int32_t access_ = 0;
};

}  // namespace Calmeth
