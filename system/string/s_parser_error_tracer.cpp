/*
 * Converts the message to UTF-8 in a local array and traces it after GetParserName; a null message
 * prints as empty text.
 */
#include "system/string/s_parser_error_tracer.h"

#include "system/platform/trace.h"
#include "system/string/s_string.h"

namespace SSystem {

void SParserErrorTracer::ReportError(SStringParser *, const wchar_t *message) {
  SByteArray utf8;
  SString(message).GetUTF8(utf8);
  const char *text = utf8.GetLength() != 0 ? reinterpret_cast<const char *>(utf8.GetData()) : "";
  Trace("%s error: %s\n", GetParserName(), text);
}

}  // namespace SSystem
