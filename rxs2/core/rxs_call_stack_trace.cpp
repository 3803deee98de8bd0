/*
 * Keeps one context reference per record, taken on push and given back on pop, and turns the
 * records into a readable trace, innermost first.
 */
#include "rxs2/core/rxs_call_stack_trace.h"

#include "rxs2/core/rxs_code_context.h"
#include "rxs2/core/rxs_error.h"

namespace RXS {

tRXSCallStackTrace::~tRXSCallStackTrace() {
  while (!records_.empty()) PopCallStackTrace(this);
}

tRXSString tRXSCallStackTrace::Describe() const {
  tRXSString text;
  bool callOfTry = false;
  for (size_t i = records_.size(); i-- > 0;) {
    const tRXSCallStackRecord &r = records_[i];
    // A try block runs on its call's frame: the call stands where its try block stands.
    const bool skip = callOfTry && !r.InTry;
    callOfTry = r.InTry;
    // A record pushed for a call that has not started running still has null Code and Ip, so it
    // has no position to name.
    if (skip || !r.Code || !r.Ip || !*r.Ip) continue;
    if (!text.IsEmpty()) text.Append(u" <-- ", 5);
    text.Append(r.Context->GetPositionText(int32_t(*r.Ip - r.Code)));
  }
  return text;
}

void PushCallStackTrace(tRXSCallStackTrace *list, tRXSCodeContextBase *context, bool inTry) {
  // Stored before AddRef, so a throwing push_back leaks no reference.
  list->Records().push_back({context, nullptr, nullptr, inTry});
  context->AddRef();
}

void PopCallStackTrace(tRXSCallStackTrace *list) noexcept {
  auto &records = list->Records();
  if (records.empty()) return;
  tRXSCodeContextBase *context = records.back().Context;
  // Removed before Release, so anything that runs finds the record already gone.
  records.pop_back();
  try {
    context->Release();
  } catch (...) {
    DropHandledError();
  }
}

}  // namespace RXS
