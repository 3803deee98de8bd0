#include "sorvath/objects/l_exception_obj.h"

#include "sorvath/classes/l_class.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/vm/l_code_buffer.h"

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

bool LExceptionObj::GetSourceLocation(LString &file, SourceLocation &where) const {
  return LocateThrow(m_pThrownCode, m_iThrownPos, file, where);
}

bool LExceptionObj::LocateThrow(const LCodeBuffer *code, uint64_t at, LString &file,
                                SourceLocation &where) {
  where = SourceLocation();
  if (code == nullptr || code->m_spSource == nullptr) return false;
  const auto &ranges = code->m_debugRanges;
  if (ranges.empty()) return false;
  const LCodeBuffer::DebugRange *chosen = nullptr;
  for (const auto &range : ranges) {
    if (range.first <= at && range.end > at) {
      chosen = &range;
      break;
    }
  }
  // Else the range ending last before the place, else the one starting first after it.
  if (chosen == nullptr) {
    for (const auto &range : ranges) {
      if (range.end <= at && (chosen == nullptr || range.end > chosen->end)) chosen = &range;
    }
  }
  if (chosen == nullptr) {
    for (const auto &range : ranges) {
      if (range.first > at && (chosen == nullptr || range.first < chosen->first)) chosen = &range;
    }
  }
  const std::u32string &text = code->m_spSource->Text();
  const uint64_t p = chosen->sourceFirst;
  if (!text.empty() && p < text.size()) {
    int64_t line = 1;
    uint64_t start = 0;
    for (uint64_t i = 0; i < p; ++i) {
      if (text[i] == U'\n') {
        ++line;
        start = i + 1;
      }
    }
    const size_t feed = text.find(U'\n', static_cast<size_t>(p));
    where.line = line;
    where.lineStart = static_cast<int64_t>(start);
    where.lineEnd = static_cast<int64_t>(feed == std::u32string::npos ? text.size() : feed + 1);
  }
  file = code->m_spSource->GetFileName();
  return where.line != 0;
}

}  // namespace Sorvath
