// The ways a host runs code in a context: a parsed script's statements, an expression text,
// a function object. Each holds the machine and the this object in one top-level record for
// the run; an error stays pending for the host unless a tracer is given to take it.
#include <new>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_source_parser.h"
#include "calmeth/values/objects/cm_namespace.h"

namespace Calmeth {

void CMContext::PushMachineRecord(CMObject *thisObject, bool ownNamespace) {
  machine_->AddRef();
  CMObject::AddRef(thisObject);
  // The run's own namespace keeps its top-level variables from the machine's members, which
  // it still sees through its parent.
  CMObject *scope = ownNamespace ? static_cast<CMObject *>(NewScopeLink(nullptr, 0, machine_)) : machine_;
  PushScope(thisObject, scope, 0, 1, nullptr);
}

void CMContext::ExecuteScript(CMCodeStream &stream, CMObject *thisObject) {
  PushMachineRecord(thisObject, true);
  ExecuteStream(stream, nullptr);
  PopScope();
}

CMObject *CMContext::EvaluateSource(const wchar_t *text, CMObject *thisObject,
                                    SSystem::SParserErrorInterface *tracer) {
  PushMachineRecord(thisObject, false);
  CMObject *value = EvaluateText(text, tracer);
  PopScope();
  return value;
}

CMObject *CMContext::EvaluateText(const wchar_t *text, SSystem::SParserErrorInterface *tracer) {
  const uint32_t scopes = scopeCount_;
  try {
    CMSourceParser source(text != nullptr ? text : L"");
    return EvaluateSourceExpression(source, tracer);
  } catch (const std::bad_alloc &) {
    // An expression outside any statement: the refusal is its error all the same.
    RaiseOutOfMemory(scopes);
    if (tracer != nullptr) ReportPendingException(tracer);
    return nullptr;
  }
}

CMObject *CMContext::CallEntryFunction(CMFunctionObject *function, CMObject *thisObject, CMObject **arguments,
                                       uint32_t count, SSystem::SParserErrorInterface *tracer) {
  PushMachineRecord(thisObject, false);
  CMObject *result = nullptr;
  if (function != nullptr) {
    result = CallFunctionObject(function, thisObject, arguments, count, 1, nullptr);
  } else {
    ThrowException(L"関数が null です", nullptr);
  }
  if (tracer != nullptr && pendingException_ != nullptr) ReportPendingException(tracer);
  PopScope();
  return result;
}

}  // namespace Calmeth
