#include "sorvath/objects/l_exception_obj.h"

#include "sorvath/classes/l_class.h"
#include "sorvath/text/l_string_parser.h"

namespace Sorvath {

bool LExceptionObj::ToString(LString &text) {
  text = m_message;
  return true;
}

bool LExceptionObj::ToExpression(LString &text, uint64_t) {
  LString out(U"new ");
  if (m_pClass != nullptr) out.Append(m_pClass->GetFullName());
  out.Append(LString(U"(\""));
  if (!m_message.IsEmpty()) {
    out.Append(LStringParser::EscapeString(m_message.c_str(), m_message.GetLength()));
  }
  out.Append(LString(U"\")"));
  text = std::move(out);
  return true;
}

LObject *LExceptionObj::Clone() {
  LSpinLocker names(m_lockNames);
  LSpinLocker elements(m_lockElements);
  return new LExceptionObj(*this);
}

LObject *LExceptionObj::Duplicate() { return Clone(); }

}  // namespace Sorvath
