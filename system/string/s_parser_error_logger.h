// A parser-error sink that keeps every error and warning with its file, line, column and
// line text, for the caller to show or report after the read.
#pragma once

#include <cstdint>

#include "system/object/s_array.h"
#include "system/string/s_parser_error_tracer.h"
#include "system/string/s_string.h"

namespace SSystem {

class SParserErrorLogger : public SParserErrorTracer {
 public:
  struct Message {
    SString file;      // the parser's source path; null when it has none
    int64_t line = 0;  // 1-based
    int64_t column = 0;
    SString lineText;  // the line holding the position, with its break
    SString message;
    uint64_t tag = 0;
  };
  using MessageList = SObjectArray<Message>;

  SParserErrorLogger() = default;
  ~SParserErrorLogger() override;
  SParserErrorLogger(const SParserErrorLogger &) = delete;
  SParserErrorLogger &operator=(const SParserErrorLogger &) = delete;

  void ReportError(SStringParser *parser, const wchar_t *message) override;
  void ReportWarning(SStringParser *parser, const wchar_t *message) override;

  // Deletes every record of the list and frees its storage.
  static void ClearMessages(MessageList &list);

  MessageList errors;
  MessageList warnings;
  uint64_t tag = 0;  // copied into each new record
  bool traceErrors = false;
  bool traceWarnings = false;

 private:
  Message *Record(SStringParser *parser, const wchar_t *message);
};

}  // namespace SSystem
