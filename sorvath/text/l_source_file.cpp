#include "sorvath/text/l_source_file.h"

#include <stdexcept>

#include "sorvath/objects/sorvath_limits.h"

namespace Sorvath {

void LSourceFile::AppendComment(uint64_t from, uint64_t to) {
  LString piece = Substring(from, to);
  // A file of nothing but comments may not grow the buffer without bound.
  if (m_strComment.GetLength() + piece.GetLength() > MaxSorvathTextUnits()) return;
  m_strComment.Append(piece);
}

LSourceFile::Step LSourceFile::ReadStep(bool &read, bool inLine) {
  const char32_t c = m_str[m_index];
  const char32_t next = m_index + 1 < m_end ? m_str[m_index + 1] : 0;
  if (c == U'/' && next == U'/') {
    m_index += 2;
    while (m_index < m_end && m_str[m_index] == U'/') ++m_index;
    if (m_index < m_end && (m_str[m_index] == U' ' || m_str[m_index] == U'\t')) ++m_index;
    const uint64_t start = m_index;
    const bool skipped = m_index >= m_end || m_str[m_index] == 13 || m_str[m_index] == 10;
    while (m_index < m_end && m_str[m_index] != 10) ++m_index;
    if (m_index < m_end) ++m_index;  // the line feed
    if (!skipped) {
      AppendComment(start, m_index);
      read = true;
    }
    return Step::kLineComment;
  }
  if (c == U'/' && next == U'*') {
    m_index += 2;
    while (m_index < m_end && m_str[m_index] == U'*' &&
           !(m_index + 1 < m_end && m_str[m_index + 1] == U'/')) {
      ++m_index;
    }
    const uint64_t start = m_index;
    uint64_t end = m_end;
    while (m_index < m_end) {
      if (m_str[m_index] == U'*' && m_index + 1 < m_end && m_str[m_index + 1] == U'/') {
        end = m_index;
        m_index += 2;
        break;
      }
      ++m_index;
    }
    if (end == m_end) m_index = m_end;
    std::u32string text = Substring(start, end).Text();
    while (!text.empty() && text.back() == U'*') text.pop_back();
    LString trimmed = LString(std::move(text)).Trim();
    if (m_strComment.GetLength() + trimmed.GetLength() <= MaxSorvathTextUnits()) {
      m_strComment.Append(trimmed);
    }
    read = true;
    return Step::kComment;
  }
  if (!IsCharSpace(c)) return Step::kToken;
  ++m_index;
  if (c == 10 && !read && !m_strComment.IsEmpty()) m_strComment = LString();
  (void)inLine;
  return Step::kSpace;
}

bool LSourceFile::PassSpace() {
  if (m_index >= m_end) {
    m_bReadComment = false;
    return false;
  }
  bool read = false;
  while (m_index < m_end) {
    // Blanks, line ends and the start of a token, the most of what is met, need none of the
    // comment steps.
    const char32_t c = m_str[m_index];
    if (c == U' ' || c == U'\t') {
      ++m_index;
      continue;
    }
    if (c != U'/') {
      if (!IsCharSpace(c)) {
        m_bReadComment = read;
        return true;
      }
      // Line ends and the other white space, as ReadStep takes them, without its comment tests.
      ++m_index;
      if (c == 10 && !read && !m_strComment.IsEmpty()) m_strComment = LString();
      continue;
    }
    if (ReadStep(read, false) == Step::kToken) {
      m_bReadComment = read;
      return true;
    }
  }
  m_bReadComment = read;
  return false;
}

bool LSourceFile::PassSpaceInLine() {
  if (m_index >= m_end) {
    m_bReadComment = false;
    return false;
  }
  bool read = false;
  while (m_index < m_end) {
    const char32_t c = m_str[m_index];
    const Step step = ReadStep(read, true);
    if (step == Step::kToken) {
      m_bReadComment = read;
      return true;
    }
    if (step == Step::kLineComment) {
      m_bReadComment = read;
      return false;
    }
    // A line feed ends the skip, the flag left as it was.
    if (step == Step::kSpace && c == 10) return false;
  }
  m_bReadComment = read;
  return false;
}

}  // namespace Sorvath
