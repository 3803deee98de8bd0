#include "calmeth/corelib/declaration/cm_native_declarer.h"

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/object/cm_value_kind.h"

namespace Calmeth {

CMFunctionPrototype *CMNativeDeclarer::Method(const wchar_t *name, const wchar_t *resultType,
                                              const wchar_t *prototype, CMNativeCallback callback, uint32_t flags,
                                              const wchar_t *doc) {
  CMFunctionPrototype *declared =
      class_->DeclareMethod(ctx_, &tracer_, name, resultType, prototype, nullptr, callback, nullptr, flags, doc);
  DropPending();
  return declared;
}

CMFunctionPrototype *CMNativeDeclarer::Constructor(const wchar_t *prototype, CMNativeCallback callback) {
  return Method(L"<init>", nullptr, prototype, callback);
}

CMFunctionPrototype *CMNativeDeclarer::Function(const wchar_t *name, const wchar_t *resultType,
                                                const wchar_t *prototype, CMNativeCallback callback,
                                                const wchar_t *doc) {
  const SSystem::SString *record = doc != nullptr ? class_->AddDocumentation(doc) : nullptr;
  CMFunctionPrototype *declared =
      class_->DeclareFunction(ctx_, &tracer_, name, resultType, prototype, nullptr, callback, nullptr, record);
  DropPending();
  return declared;
}

void CMNativeDeclarer::Constant(const wchar_t *name, CMObject *value) {
  CMObject *defined = class_->DefineMember(ctx_, name, value);
  if (defined != nullptr) defined->SetDeclarationFlags(kDeclConst);
  ctx_->ReleaseObject(defined);
  DropPending();
}

void CMNativeDeclarer::IntegerConstant(const wchar_t *name, int64_t value) {
  Constant(name, ctx_->NewInteger(value, 7));
}

void CMNativeDeclarer::NestedClass(CMClass *nested) {
  if (nested == nullptr) return;
  if (nested->GetBaseClass() == nullptr) {
    if (CMClass *object = ctx_->FindClass(L"Object")) nested->SetBaseClass(ctx_, object);
  }
  nested->Initialize(ctx_);
  nested->FinishLayout(ctx_);
  ctx_->ReleaseObject(class_->DefineMember(ctx_, nested->GetWideName(), nested));
  DropPending();
}

void CMNativeDeclarer::RemoveMethods(std::initializer_list<const wchar_t *> names) {
  CMScriptOwner &table = class_->GetMethodTable();
  for (const wchar_t *name : names) {
    uint32_t position = 0;
    if (!table.Search(name, position)) continue;
    CMObject *value = table.GetEntry(position)->value;
    table.RemoveMembers(position, 1);
    ctx_->ReleaseObject(value);
  }
}

void CMNativeDeclarer::DropPending() {
  // Set-up goes on past a refused declaration; nothing it raised may reach the first script.
  if (ctx_->GetPendingException() != nullptr) ctx_->ClearPendingException();
}

}  // namespace Calmeth
