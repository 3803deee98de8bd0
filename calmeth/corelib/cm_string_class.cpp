/*
 * Implements the class object of texts: it declares the members, builds instances and converts
 * other values. Construction prefers a declared constructor, which gets a fresh empty String as
 * its this, and otherwise takes the text form of a single argument.
 */
#include "calmeth/corelib/cm_string_class.h"

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/string/cm_string_members.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/string/cm_string.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMStringClass, "Calmeth::CMStringClass", CMClass)

void CMStringClass::DeclareMembers(CMContext *ctx) {
  CMNativeDeclarer d(ctx, this);
  d.IntegerConstant(L"encodingUnknown", -1);
  d.IntegerConstant(L"encodingShiftJIS", 0);
  d.IntegerConstant(L"encodingUTF8", 1);
  d.IntegerConstant(L"encodingISO2022JP", 2);
  d.IntegerConstant(L"encodingEUCJP", 3);
  d.IntegerConstant(L"encodingUTF16", 4);
  DeclareStringTextMembers(d);
  DeclareStringPathMembers(d);
  DeclareStringCodeMembers(d);
}

CMObject *CMStringClass::NewInstance(CMContext *ctx, CMObject *arguments) {
  const uint32_t count = arguments != nullptr ? arguments->GetElementCount() : 0;
  if (count == 0) return ctx->NewString(L"");
  if (CMFunctionObject *constructor = GetConstructor()) {
    CMObject *text = ctx->NewString(L"");
    bool matched = false;
    // The constructor may answer a value of its own; that one then replaces the prepared String,
    // which is released. A null answer means the prepared String is the instance.
    CMObject *result = ctx->InvokeFunction(constructor, text, arguments, 0, &matched);
    if (!matched) RaiseOnce(ctx, L"構築関数の呼び出しで引数がプロトタイプに一致しません");
    if (result == nullptr) return text;
    ctx->ReleaseObject(text);
    return result;
  }
  SSystem::SString message(GetName());
  if (count >= 2) {
    message += L" の構築引数が多すぎます";
    return RaiseOnce(ctx, message.GetWideCharArray());
  }
  CMObject *value = arguments->GetElement(ctx, 0);
  SSystem::SString text;
  const bool hasText = value != nullptr && value->Dereference() != nullptr && value->ToText(text);
  // GetElement's reference is given back on both paths, after the text has been copied out.
  ctx->ReleaseObject(value);
  if (!hasText) {
    message += L" の初期値が不正です";
    return RaiseOnce(ctx, message.GetWideCharArray());
  }
  return NewStringResult(ctx, text);
}

// Without an explicit cast, null fits, and so does a value whose class is this one or derives from
// it.
bool CMStringClass::AcceptsValue(CMObject *value, bool explicitCast) {
  if (explicitCast || value == nullptr) return true;
  CMObject *designated = value->Dereference();
  if (designated == nullptr) return true;
  CMClass *cls = designated->GetClassField();
  return cls != nullptr && cls->IsDerivedFrom(this);
}

CMObject *CMStringClass::CastObject(CMContext *ctx, CMObject *value, bool explicitCast) {
  if (!explicitCast) return CMClass::CastObject(ctx, value, false);
  if (value == nullptr || value->Dereference() == nullptr) return ctx->NewString(L"null");
  SSystem::SString text;
  // A null result here means the value has no text form; nothing is raised at this point.
  if (!value->ToText(text)) return nullptr;
  return NewStringResult(ctx, text);
}

}  // namespace Calmeth
