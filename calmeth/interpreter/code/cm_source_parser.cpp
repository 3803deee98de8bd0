#include "calmeth/interpreter/code/cm_source_parser.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMSourceParser, "Calmeth::CMSourceParser", SSystem::SStringParser)

bool CMSourceParser::IsOperatorUnit(uint32_t u) {
  switch (u) {
    case '!': case '#': case '$': case '%': case '&': case '*': case '+': case '-': case '.':
    case '/': case ':': case '=': case '\\': case '^': case '`': case '|': case '~': case 127:
      return true;
    default:
      return false;
  }
}

bool CMSourceParser::IsSingleMarkUnit(uint32_t u) {
  switch (u) {
    case '"': case '\'': case '(': case ')': case ',': case ';': case '<': case '>': case '[':
    case ']': case '{': case '}':
      return true;
    default:
      return false;
  }
}

int32_t CMSourceParser::PassToken() {
  const char16_t *text = GetText();
  const uint64_t length = GetLength();
  uint64_t pos = GetPosition();
  if (pos >= length || IsSpaceUnit(text[pos])) return tokenInvalid;
  auto at = [&](uint64_t i) -> uint32_t { return i < length ? text[i] : 0; };

  // The fixed forms that the run rule would cut apart, longest first.
  static const char16_t *const kSpecial[] = {u">>>=", u"<<=", u">>>", u">>=", u"->", u".*",
                                             u"<<",   u"<=",  u">>",  u">="};
  for (const char16_t *form : kSpecial) {
    uint64_t n = 0;
    while (form[n] != 0 && at(pos + n) == form[n]) ++n;
    if (form[n] == 0) {
      SetPosition(pos + n);
      return tokenPunctuation;
    }
  }
  uint32_t c = text[pos];
  if (IsSingleMarkUnit(c)) {
    SetPosition(pos + 1);
    return tokenSpecialMark;
  }
  if (IsOperatorUnit(c)) {
    while (pos < length && IsOperatorUnit(text[pos])) ++pos;
    SetPosition(pos);
    return tokenPunctuation;
  }
  ++pos;  // a first U+00A0 or U+FEFF was white space; later ones belong to the word
  while (pos < length) {
    uint32_t u = text[pos];
    if (u <= 0x20 || IsSingleMarkUnit(u) || IsOperatorUnit(u)) break;
    ++pos;
  }
  SetPosition(pos);
  return tokenNormal;
}

}  // namespace Calmeth
