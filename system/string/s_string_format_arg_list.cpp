#include "system/string/s_string_format_arg_list.h"

#include <cmath>

namespace SSystem {

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

}  // namespace

void SStringFormatArgList::Capture(const wchar_t *format, va_list args) {
  if (format == nullptr) return;
  va_list list;
  va_copy(list, args);
  const wchar_t *p = format;
  while (*p != 0) {
    if (*p++ != L'%') continue;
    wchar_t c = *p;
    if (c == 0) break;
    ++p;
    if (c == L'%') continue;
    // The directive grammar of the formatting engine: flags, width, precision, length letters.
    while (c == L' ' || c == L'#' || c == L'+' || c == L'-' || c == L'0') c = *p != 0 ? *p++ : 0;
    while (IsDigit(c)) c = *p != 0 ? *p++ : 0;
    if (c == L'.') {
      c = *p != 0 ? *p++ : 0;
      while (IsDigit(c)) c = *p != 0 ? *p++ : 0;
    }
    bool wide = false;
    while (c == L'L' || c == L'h' || c == L'l') {
      if (c != L'h') wide = true;
      c = *p != 0 ? *p++ : 0;
    }
    auto *argument = new Argument;
    switch (c) {
      case L'e': case L'f': case L'g': case L'E': case L'G':
        argument->type = argReal;
        argument->real = va_arg(list, double);
        break;
      case L'd': case L'i': case L'o': case L'x': case L'X':
        argument->integer = wide ? static_cast<int64_t>(va_arg(list, long long)) : va_arg(list, int);
        break;
      case L'c': case L'C':
        argument->integer = va_arg(list, int);
        break;
      case L's': case L'S': {
        argument->type = argText;
        const wchar_t *text = va_arg(list, const wchar_t *);
        if (text != nullptr) argument->text.AssignWide(text);
        break;
      }
      default:
        delete argument;
        argument = nullptr;
        break;
    }
    if (argument != nullptr && arguments_.Add(argument) < 0) delete argument;
    if (c == 0) break;
  }
  va_end(list);
}

const SStringFormatArgList::Argument *SStringFormatArgList::Next() {
  const uint64_t index = next_++;
  return index < arguments_.GetLength() ? arguments_[static_cast<uint32_t>(index)] : nullptr;
}

int64_t SStringFormatArgList::NextInteger() {
  const Argument *argument = Next();
  if (argument == nullptr) return 0;
  switch (argument->type) {
    case argInteger:
      return argument->integer;
    case argReal: {
      const double rounded = std::round(argument->real);  // halves away from zero
      if (!(rounded > -9223372036854775808.0)) return INT64_MIN;
      if (!(rounded < 9223372036854775808.0)) return INT64_MAX;
      return static_cast<int64_t>(rounded);
    }
    default: {
      // A decimal number anywhere in the text; white space is ignored throughout.
      const SString &text = argument->text;
      bool negative = false;
      bool signSeen = false;
      bool digitSeen = false;
      uint64_t value = 0;
      for (uint32_t i = 0; i < text.GetLength(); ++i) {
        const char16_t u = text.GetText()[i];
        if (u <= 0x20) continue;
        if ((u == u'-' || u == u'+') && !signSeen && !digitSeen) {
          negative = u == u'-';
          signSeen = true;
        } else if (u >= u'0' && u <= u'9') {
          value = value * 10 + static_cast<uint64_t>(u - u'0');
          digitSeen = true;
        } else {
          break;
        }
      }
      if (!digitSeen) return INT64_MIN;
      return static_cast<int64_t>(negative ? 0 - value : value);
    }
  }
}

double SStringFormatArgList::NextReal() {
  const Argument *argument = Next();
  if (argument == nullptr) return 0.0;
  switch (argument->type) {
    case argInteger:
      return static_cast<double>(argument->integer);
    case argReal:
      return argument->real;
    default:
      return argument->text.AsReal(10);
  }
}

uint32_t SStringFormatArgList::NextCharacter() {
  const Argument *argument = Next();
  if (argument == nullptr) return 0;
  switch (argument->type) {
    case argInteger:
      return static_cast<uint32_t>(argument->integer);
    case argReal: {
      const double r = std::trunc(argument->real);
      if (!(r > -2147483649.0 && r < 4294967296.0)) return 0;
      return r < 0 ? static_cast<uint32_t>(static_cast<int64_t>(r)) : static_cast<uint32_t>(r);
    }
    default:
      return argument->text.GetLength() != 0 ? argument->text.GetText()[0] : 0;
  }
}

const wchar_t *SStringFormatArgList::NextString(SString &string) {
  const Argument *argument = Next();
  if (argument == nullptr) return nullptr;
  switch (argument->type) {
    case argText:
      string = argument->text;
      break;
    case argReal:
      string.SetRealNumber(argument->real, 0);
      break;
    default:
      string.SetInteger(argument->integer, 0, 10);
      break;
  }
  return string.GetWideCharArray();
}

}  // namespace SSystem
