/*
 * Turns a parser's error or warning into output for the debug sink. Both kinds go through Report,
 * which adds the source path, line and column when a parser is given; errors are also sent as a
 * structured report before the text.
 */
#include "scene3d/composer/s3d_scene_debug_tracer.h"

#include "system/string/s_string.h"
#include "system/string/s_string_parser.h"

namespace MovenaGL {
namespace {

// Replaces a null conversion with an empty string, so the %s arguments are never null.
const wchar_t *Wide(SSystem::SString &text) {
  const wchar_t *wide = text.GetWideCharArray();
  return wide != nullptr ? wide : L"";
}

}  // namespace

void S3DSceneDebugTracer::ReportError(SSystem::SStringParser *parser, const wchar_t *message) {
  Report(parser, message, true);
}

void S3DSceneDebugTracer::ReportWarning(SSystem::SStringParser *parser, const wchar_t *message) {
  Report(parser, message, false);
}

void S3DSceneDebugTracer::Report(SSystem::SStringParser *parser, const wchar_t *message, bool error) {
  if (output_ == nullptr) return;
  if (message == nullptr) message = L"";
  SSystem::SString line;
  uint64_t column = 0;
  int64_t lineNumber = 0;
  const wchar_t *source = L"";
  if (parser != nullptr) {
    column = parser->GetPosition();
    lineNumber = parser->GetLineAt(line, column);
    if (parser->GetSourcePath() != nullptr) source = parser->GetSourcePath();
  }
  if (error) output_->ReportSceneError(message, source, lineNumber, Wide(line));
  // Game text goes in as arguments only, never as the format.
  SSystem::SString text;
  // Without a parser, or on an empty source line, the position is left out and only the message is
  // printed.
  if (!line.IsEmpty()) {
    text.Format(error ? L"error:%s\n%s(%d行 %d桁):%s\n" : L"%s\n%s(%d行 %d桁):%s\n", message, source,
                static_cast<int>(lineNumber), static_cast<int>(column), Wide(line));
  } else {
    text.Format(error ? L"error:%s\n" : L"%s\n", message);
  }
  output_->OutputText(Wide(text));
}

}  // namespace MovenaGL
