// SString::Format: the engine's printf-like formatting over C variable arguments.
#include <cstdarg>

#include "system/string/s_string.h"
#include "system/string/s_string_format_arg_list.h"
#include "system/string/s_string_parser.h"

namespace SSystem {

const wchar_t *SString::Format(const wchar_t *format, ...) {
  va_list args;
  va_start(args, format);
  const wchar_t *result = FormatV(format, args);
  va_end(args);
  return result;
}

const wchar_t *SString::FormatV(const wchar_t *format, va_list args) {
  if (format == nullptr) return nullptr;
  SStringFormatArgList arguments;
  arguments.Capture(format, args);
  SStringParser parser(format);
  return parser.FormatString(*this, arguments);
}

}  // namespace SSystem
