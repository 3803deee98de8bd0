/*
 * Raises script and compile errors tied to a place in the script, and builds the script-side
 * exception object. An error holds a count on its script block, so the block outlives the
 * unwinding of the code that ran it. The throw helpers supply the block and source position, two
 * of them by asking a code context, and AppendTrace later lengthens the error's trace.
 * CreateExceptionObject works through the engine's global object instead.
 */
#include <mutex>

#include "rxs2/core/rxs_code_context.h"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_message.h"
#include "rxs2/core/rxs_script_block.h"

namespace RXS {

namespace {
constexpr size_t kTraceFull = 1499;

const tRXSString &ExceptionName() {
  static const tRXSString name = tRXSString(u"Exception").MadeProcessWide();  // every thread's
  return name;
}
const tRXSString &TraceName() {
  static const tRXSString name = tRXSString(u"trace").MadeProcessWide();  // every thread's
  return name;
}
}  // namespace

eRXSScriptError::eRXSScriptError(tRXSString message, tRXSScriptBlock *block, int32_t position)
    : eRXSError(std::move(message)), block_(block), position_(position) {
  if (block_) block_->AddRef();
}

// Each copy of an error releases the block once when destroyed, so each takes its own count here.
eRXSScriptError::eRXSScriptError(const eRXSScriptError &o)
    : eRXSError(o), block_(o.block_), position_(o.position_), trace_(o.trace_) {
  if (block_) block_->AddRef();
}

eRXSScriptError::~eRXSScriptError() {
  trace_.Reset();
  if (block_) block_->Release();
}

// False means the trace was already full and nothing was added. The length is tested before
// appending: at 1499 units one more entry still goes in and may pass the limit, at 1500 it is
// refused.
bool eRXSScriptError::AppendTrace(tRXSCodeContextBase *context, int32_t codePosition) {
  if (trace_.Length() > kTraceFull) return false;
  if (!trace_.IsEmpty()) trace_.Append(u" <-- ", 5);
  if (context) {
    tRXSString text = context->GetPositionText(codePosition);
    if (text.Record()) trace_.Append(text);
  }
  return true;
}

void ThrowScriptError(const tRXSString &message, tRXSScriptBlock *block, int32_t position) {
  throw eRXSScriptError(message, block, position);
}

void ThrowScriptErrorText(const char16_t *text, tRXSScriptBlock *block, int32_t position) {
  throw eRXSScriptError(tRXSString(text), block, position);
}

void ThrowScriptErrorAtCode(const tRXSString &message, tRXSCodeContextBase *context, int32_t codePosition) {
  tRXSScriptBlock *block = context ? context->GetBlock() : nullptr;
  int32_t position = context ? context->SourcePositionOf(codePosition) : 0;
  throw eRXSScriptError(message, block, position);
}

void ThrowScriptExceptionAtCode(const tRXSString &message, tRXSCodeContextBase *context, int32_t codePosition,
                                const tRXSVariant &value) {
  tRXSScriptBlock *block = context ? context->GetBlock() : nullptr;
  int32_t position = context ? context->SourcePositionOf(codePosition) : 0;
  throw eRXSScriptException(message, block, position, value);
}

void ThrowCompileError(const char16_t *text, tRXSScriptBlock *block, int32_t position) {
  throw eRXSCompileError(tRXSString(text), block, position);
}

// Finds the class by name in the global object and constructs it with the message as sole
// argument. The result is assigned last, so it keeps its old value when a step before that throws.
void CreateExceptionObject(tRXS *engine, tRXSVariant *result, const tRXSVariant &message, const tRXSVariant *trace) {
  if (!result) return;
  tRXSCustomObject *global = engine ? engine->GetGlobal() : nullptr;
  if (!global) ThrowError(RXSExceptionNotFound().GetText());
  const tRXSString &exceptionName = ExceptionName();
  tRXSVariant cls;
  if (global->PropGet(0, exceptionName.c_str(), &exceptionName.Record()->HashHint, &cls, global) < 0)
    ThrowError(RXSExceptionNotFound().GetText());
  iRXSDispatch2 *object, *context;
  cls.AsObject(object, context);
  if (!object) ThrowError(RXSNullAccess().GetText());
  tRXSVariant arg(message);
  tRXSVariant *argv[1] = {&arg};
  iRXSDispatch2 *made = nullptr;
  if (object->CreateNew(0, nullptr, nullptr, &made, 1, argv, context ? context : object) < 0 || !made)
    ThrowError(RXSExceptionNotFound().GetText());
  tRXSVariant value;
  value.SetObject(made, made);
  // Drops the reference CreateNew gave; made is still used below through the hold that value has.
  made->Release();
  if (trace) {
    const tRXSString &traceName = TraceName();
    made->PropSet(MemberFlag::MemberEnsure, traceName.c_str(), &traceName.Record()->HashHint, trace, made);
  }
  result->Assign(value);
}

}  // namespace RXS
