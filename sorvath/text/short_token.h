// A token copied out of a source with its terminating zero, for the lookups that take C strings:
// on the stack when short (nearly every name and word), in a string only when long, so reading
// a token makes no allocation.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sorvath/text/l_string.h"

namespace Sorvath {

class ShortToken {
 public:
  ShortToken() { m_short[0] = 0; }
  ShortToken(const ShortToken &) = delete;
  ShortToken &operator=(const ShortToken &) = delete;

  void Set(std::u32string_view text) {
    m_length = text.size();
    if (m_length < kShort) {
      for (size_t i = 0; i < m_length; ++i) m_short[i] = text[i];
      m_short[m_length] = 0;
      m_text = m_short;
    } else {
      m_long.assign(text);
      m_text = m_long.c_str();
    }
  }
  const char32_t *c_str() const { return m_text; }
  std::u32string_view View() const { return std::u32string_view(m_text, m_length); }
  bool IsEmpty() const { return m_length == 0; }
  LString ToString() const { return LString(std::u32string(View())); }

 private:
  static constexpr size_t kShort = 32;
  char32_t m_short[kShort];
  std::u32string m_long;
  const char32_t *m_text = m_short;
  size_t m_length = 0;
};

}  // namespace Sorvath
