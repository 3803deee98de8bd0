// How native methods of the built-in classes read their arguments, hand back out-parameters
// and define their constants. Header-only: every class file uses a few of these.
#pragma once

#include <cstdint>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/object/cm_object.h"
#include "system/string/s_string.h"

namespace Calmeth::NativeArguments {

// The argument when the count covers it; null entries stay null.
inline CMObject *At(CMObject **arguments, uint32_t count, uint32_t i) {
  return i < count && arguments != nullptr ? arguments[i] : nullptr;
}

// The value the argument designates, or null.
inline CMObject *Object(CMObject **arguments, uint32_t count, uint32_t i) {
  CMObject *argument = At(arguments, count, i);
  return argument != nullptr ? argument->Dereference() : nullptr;
}

// The argument's integer, or the fallback when it is missing or has none.
inline int64_t Integer(CMObject **arguments, uint32_t count, uint32_t i, int64_t fallback = 0) {
  CMObject *argument = At(arguments, count, i);
  int64_t value = 0;
  if (argument == nullptr || !argument->GetInteger(value)) return fallback;
  return value;
}

inline double Number(CMObject **arguments, uint32_t count, uint32_t i, double fallback = 0.0) {
  CMObject *argument = At(arguments, count, i);
  double value = 0;
  if (argument == nullptr || !argument->GetNumber(value)) return fallback;
  return value;
}

inline bool Boolean(CMObject **arguments, uint32_t count, uint32_t i) {
  CMObject *argument = At(arguments, count, i);
  return argument != nullptr && argument->GetBoolean();
}

// The argument's text; false (text emptied) when it designates nothing or has no text form.
inline bool Text(CMObject **arguments, uint32_t count, uint32_t i, SSystem::SString &text) {
  text = SSystem::SString();
  CMObject *argument = At(arguments, count, i);
  if (argument == nullptr || argument->Dereference() == nullptr) return false;
  if (argument->ToText(text)) return true;
  text = SSystem::SString();
  return false;
}

// Releases what a store answered and drops an exception the store left pending.
inline void DropStoreResult(CMContext *ctx, CMObject *stored) {
  ctx->ReleaseObject(stored);
  if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
}

// Stores value (consumed, as SetElement takes it) as element index of the designated container; failures are
// dropped, so a wrong or short array changes nothing the caller sees.
inline void StoreElement(CMContext *ctx, CMObject *container, int32_t index, CMObject *value) {
  if (container == nullptr) {
    ctx->ReleaseObject(value);
    return;
  }
  DropStoreResult(ctx, container->SetElement(ctx, index, value));
}

// An out-parameter: element 0 of the array argument i, when it is given.
inline void StoreOut(CMContext *ctx, CMObject **arguments, uint32_t count, uint32_t i, int64_t value) {
  CMObject *container = Object(arguments, count, i);
  if (container == nullptr) return;
  StoreElement(ctx, container, 0, ctx->NewInteger(value, 7));
}

// A constant member of a class object (value consumed); a refused definition leaves nothing
// pending.
inline void DefineConstant(CMContext *ctx, CMClass *cls, const wchar_t *name, CMObject *value) {
  CMObject *defined = cls->DefineMember(ctx, name, value);
  if (defined != nullptr) defined->SetDeclarationFlags(1024);
  ctx->ReleaseObject(defined);
  if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
}

inline void DefineInteger(CMContext *ctx, CMClass *cls, const wchar_t *name, int64_t value) {
  DefineConstant(ctx, cls, name, ctx->NewInteger(value, 7));
}

// Raises "<cls>.<method> 関数の this が <cls> ではありません" (constructors: "<cls> 構築関数 ...")
// unless an exception is pending.
inline void RaiseWrongThis(CMContext *ctx, const wchar_t *cls, const wchar_t *method) {
  SSystem::SString message(cls);
  if (method != nullptr) {
    message += L".";
    message += method;
    message += L" 関数の this が ";
  } else {
    message += L" 構築関数の this が ";
  }
  message += cls;
  message += L" ではありません";
  ctx->ThrowException(message.GetWideCharArray(), nullptr);
}

}  // namespace Calmeth::NativeArguments
