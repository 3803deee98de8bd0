// The parser operations the script class StringParser offers beside the tokenizer's.
#include "sorvath/text/l_string_parser.h"

namespace Sorvath {

LStringParser::LineRecord LStringParser::FindLineContainingIndexAt(uint64_t index,
                                                                   char32_t lineChar) const {
  LineRecord record{0, 0, 0};
  const uint64_t n = m_str.size();
  if (index >= n) return record;
  record.iLine = 1;
  for (uint64_t i = 0; i < index; ++i) {
    if (m_str[i] == lineChar) {
      ++record.iLine;
      record.iStart = static_cast<int64_t>(i + 1);
    }
  }
  record.iEnd = static_cast<int64_t>(n);
  for (uint64_t i = index; i < n; ++i) {
    if (m_str[i] == lineChar) {
      record.iEnd = static_cast<int64_t>(i + 1);
      break;
    }
  }
  return record;
}

uint64_t LStringParser::SkipIndex(int64_t count) {
  if (count < 0) {
    // Negated as unsigned, since the lowest int64_t has no positive counterpart.
    const uint64_t back = 0 - static_cast<uint64_t>(count);
    m_index = back > m_index ? 0 : m_index - back;
  } else {
    const uint64_t ahead = static_cast<uint64_t>(count);
    // Stops at the maximum instead of wrapping; the index may pass m_end.
    m_index = ahead > UINT64_MAX - m_index ? UINT64_MAX : m_index + ahead;
  }
  return m_index;
}

char32_t LStringParser::CurrentAt(uint32_t offset) const {
  // The first test keeps the subtraction from wrapping.
  if (m_index >= m_end || offset >= m_end - m_index) return 0;
  return m_str[m_index + offset];
}

char32_t LStringParser::NextChar() {
  if (m_index >= m_end) return 0;
  return m_str[m_index++];
}


}  // namespace Sorvath
