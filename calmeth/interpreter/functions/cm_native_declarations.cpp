// How native code declares methods and static functions: a result-type text and a prototype
// text, read by the script's own type and parameter rules.
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/cm_function_prototype.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/values/class/cm_class.h"
#include "system/string/s_parser_error_interface.h"
#include "system/thread/s_critical_section.h"

namespace Calmeth {

namespace {

// The class a result-type text names. False when the text was refused (a tokenising error or
// an exception, both reported); true with null when it names no class (void).
bool ResolveResultType(CMContext *ctx, SSystem::SParserErrorInterface *tracer, const wchar_t *text,
                       CMClass *&out) {
  // Cleared first, so a refusal leaves the caller with null.
  out = nullptr;
  if (text == nullptr) return true;
  // A text that is directly the name of a class needs no tokenising and no compile lock. Other
  // texts, such as a type with dimensions, go through the same reader as parameter types.
  if ((out = ctx->FindClass(text)) != nullptr) return true;
  CMScript script;
  {
    CMVirtualMachine *machine = ctx->GetMachine();
    SSystem::SCriticalSection::ScopedLock lock(&machine->GetCompileLock());
    if (script.ParseString(machine->GetCompileContext(), SSystem::SString(text), tracer) != 0) return false;
  }
  CMCodeStream stream(&script);
  // A text that names no class gives null without an error. CastResult then passes the function's
  // results on unconverted.
  out = ctx->ReadParameterType(stream);
  if (ctx->GetPendingException() != nullptr) {
    ctx->ReportPendingException(tracer);
    out = nullptr;
    return false;
  }
  return true;
}

}  // namespace

// Answers null when either text is refused, and the class is then unchanged. The result type is
// resolved before the prototype is allocated, so only a refused parameter list has anything to
// delete.
CMFunctionPrototype *CMClass::DeclareMethod(CMContext *ctx, SSystem::SParserErrorInterface *tracer,
                                            const wchar_t *name, const wchar_t *resultType,
                                            const wchar_t *prototypeText, const CMParenthesis *body,
                                            CMNativeCallback callback, void *callbackValue,
                                            uint32_t flags, const wchar_t *doc) {
  CMClass *result = nullptr;
  if (!ResolveResultType(ctx, tracer, resultType, result)) return nullptr;
  auto *prototype = new CMFunctionPrototype;
  if (prototype->ParseText(ctx, prototypeText, tracer) != 0) {
    delete prototype;
    return nullptr;
  }
  // The flags are added to, not replaced, because ParseText may already have set the variadic one.
  prototype->flags |= flags;
  prototype->resultClass = result;
  // CallPrototype casts this to the owner class, and RunScriptBody makes it the current class
  // while the body runs.
  prototype->ownerClass = this;
  // Only the pointer is kept, so the body has to live as long as the prototype. If a callback is
  // given too, CallPrototype uses that and does not run the body.
  prototype->body = body;
  prototype->callback = callback;
  prototype->callbackValue = callbackValue;
  if (doc != nullptr) prototype->documentation = AddDocumentation(doc);
  // The prototype is added last, once its fields are filled in, so a lookup by name finds it
  // complete.
  AddMethodPrototype(ctx, name, prototype, true);
  return prototype;
}

// Works like DeclareMethod, but sets no owner class and takes no flags; the variadic flag can
// still come from the prototype text.
CMFunctionPrototype *CMNamespace::DeclareFunction(CMContext *ctx, SSystem::SParserErrorInterface *tracer,
                                                  const wchar_t *name, const wchar_t *resultType,
                                                  const wchar_t *prototypeText, const CMParenthesis *body,
                                                  CMNativeCallback callback, void *callbackValue,
                                                  const SSystem::SString *doc) {
  CMClass *result = nullptr;
  if (!ResolveResultType(ctx, tracer, resultType, result)) return nullptr;
  auto *prototype = new CMFunctionPrototype;
  if (prototype->ParseText(ctx, prototypeText, tracer) != 0) {
    delete prototype;
    return nullptr;
  }
  prototype->resultClass = result;
  prototype->body = body;
  prototype->callback = callback;
  prototype->callbackValue = callbackValue;
  // The pointer is stored as given, so the caller's string must outlive the prototype.
  // DeclareMethod instead passes its text through AddDocumentation.
  prototype->documentation = doc;
  CMObject *found = GetMember(ctx, name);
  CMFunctionObject *function = nullptr;
  // A function already under this name gets one more overload. Any other member is let go, and a
  // new function object is defined under the name.
  if (found != nullptr && found->GetKind() == kKindFunction) {
    function = static_cast<CMFunctionObject *>(found);
  } else {
    ctx->ReleaseObject(found);
    // The definition answers the new function with the reference kept here.
    function = static_cast<CMFunctionObject *>(
        DefineMember(ctx, name, new CMFunctionObject(ctx->GetCachedClass(kCachedFunction), name)));
    if (function == nullptr) {
      // No function object has taken the prototype yet, so it is deleted here.
      delete prototype;
      return nullptr;
    }
  }
  function->AddPrototype(prototype, true);
  // Gives back the one reference held on either path, from GetMember or from DefineMember. The
  // returned prototype now belongs to the function object, so the caller must not delete it.
  ctx->ReleaseObject(function);
  return prototype;
}

}  // namespace Calmeth
