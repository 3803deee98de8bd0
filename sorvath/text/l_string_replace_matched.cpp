#include <stdexcept>

#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/text/l_string.h"
#include "sorvath/text/l_string_parser.h"

namespace Sorvath {

LString LString::ReplaceMatched(const std::function<bool(LStringParser &)> &test,
                                const std::function<LString(const LString &)> &convert) const {
  LStringParser parser(*this);
  std::u32string out;
  uint64_t s = 0;
  auto append = [&out](const LString &piece) {
    if (static_cast<uint64_t>(out.size()) + piece.GetLength() > MaxSorvathTextUnits()) {
      throw std::length_error("text too long");
    }
    out += piece.Text();
  };
  while (parser.m_index < parser.m_end) {
    const uint64_t m = parser.m_index;
    // A match that takes nothing (an empty key) or a test that steps back would be tried at
    // the same place for ever: both count as no match.
    if (!test(parser) || parser.m_index <= m) {
      if (parser.m_index < m) parser.m_index = m;
      ++parser.m_index;
      continue;
    }
    append(parser.Substring(s, m));
    append(convert(parser.Substring(m, parser.m_index)));
    s = parser.m_index;
  }
  append(parser.Substring(s, parser.m_index));
  return LString(std::move(out));
}

}  // namespace Sorvath
