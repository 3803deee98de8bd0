// The sink of parser errors of scene-script expressions: each error goes to the debug output
// that the owner of the evaluating controller gives, as a structured report and as text.
#pragma once

#include <cstdint>

#include "system/string/s_parser_error_interface.h"

namespace MovenaGL {

// What a tracer writes to; the owner of a condition-evaluating controller provides it.
class S3DSceneDebugOutput {
 public:
  virtual ~S3DSceneDebugOutput() = default;
  virtual void ReportSceneError(const wchar_t *message, const wchar_t *source, int64_t line,
                                const wchar_t *lineText) = 0;
  virtual void OutputText(const wchar_t *text) = 0;
};

class S3DSceneDebugTracer : public SSystem::SParserErrorInterface {
 public:
  // The output is not owned and may be null (every report is then dropped).
  explicit S3DSceneDebugTracer(S3DSceneDebugOutput *output) : output_(output) {}

  void ReportError(SSystem::SStringParser *parser, const wchar_t *message) override;
  void ReportWarning(SSystem::SStringParser *parser, const wchar_t *message) override;

 private:
  void Report(SSystem::SStringParser *parser, const wchar_t *message, bool error);

  S3DSceneDebugOutput *output_;
};

}  // namespace MovenaGL
