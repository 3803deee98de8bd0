/*
 * Builds the one-line report text of a script exception from its place, class and message, leaving
 * out the parts it cannot get; null gives an empty text.
 */
#include "bindings/sorvath/hosting/script_error_text.h"

#include "sorvath/classes/l_class.h"
#include "sorvath/objects/l_exception_obj.h"

namespace Sorvath {

LString ExceptionReportText(LObject *exception) {
  if (exception == nullptr) return LString();
  LString text;
  auto *thrown = dynamic_cast<LExceptionObj *>(exception);
  LString file;
  LExceptionObj::SourceLocation where;
  if (thrown != nullptr && thrown->GetSourceLocation(file, where)) {
    text.Append(file);
    text.Append(LString(U"("));
    text.Append(LString::IntegerOf(where.line, 0, 10));
    text.Append(LString(U"): "));
  }
  if (LClass *cls = exception->GetClass()) {
    text.Append(cls->GetFullName());
    text.Append(LString(U": "));
  }
  if (thrown != nullptr) {
    text.Append(thrown->m_message);
  } else {
    LString own;
    if (exception->ToString(own)) text.Append(own);
  }
  return text;
}

}  // namespace Sorvath
