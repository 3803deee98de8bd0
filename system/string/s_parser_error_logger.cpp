/*
 * Stores each reported error or warning as a heap record of message, tag and place, and traces it
 * if the matching flag is set. Both reports build the record through Record and hand it to their
 * list, which owns it from then on until ClearMessages or the destructor deletes it.
 */
#include "system/string/s_parser_error_logger.h"

#include "system/platform/trace.h"
#include "system/string/s_string_parser.h"

namespace SSystem {

namespace {

// The UTF-8 bytes of a string, terminated; "" for a null string.
struct Utf8 {
  explicit Utf8(const SString &text) { text.GetUTF8(bytes); }
  // The pointer lives as long as this object; a temporary in a Trace call lasts until that call
  // has returned.
  const char *c_str() const {
    return bytes.GetLength() != 0 ? reinterpret_cast<const char *>(bytes.GetData()) : "";
  }
  SByteArray bytes;
};

}  // namespace

SParserErrorLogger::~SParserErrorLogger() {
  ClearMessages(warnings);
  ClearMessages(errors);
}

void SParserErrorLogger::ClearMessages(MessageList &list) { list.DeleteAll(); }

SParserErrorLogger::Message *SParserErrorLogger::Record(SStringParser *parser,
                                                        const wchar_t *message) {
  auto *record = new Message;
  // Without a parser the place keeps its defaults: null file and line text, line and column 0.
  if (parser != nullptr) {
    if (parser->GetSourcePath() != nullptr) record->file.AssignWide(parser->GetSourcePath());
    uint64_t column = parser->GetPosition();
    record->line = parser->GetLineAt(record->lineText, column);
    record->column = static_cast<int64_t>(column);
  }
  if (message != nullptr) record->message.AssignWide(message);
  record->tag = tag;
  return record;
}

void SParserErrorLogger::ReportError(SStringParser *parser, const wchar_t *message) {
  Message *record = Record(parser, message);
  // A record the list did not take still belongs to this method, so it is deleted here and nothing
  // is traced.
  if (errors.Add(record) < 0) {
    delete record;
    return;
  }
  if (traceErrors) {
    Trace("%s error: %s\n", GetParserName(), Utf8(record->message).c_str());
    Trace("(%d行 %d桁):%s\n", static_cast<int>(record->line), static_cast<int>(record->column),
          Utf8(record->lineText).c_str());
  }
}

void SParserErrorLogger::ReportWarning(SStringParser *parser, const wchar_t *message) {
  Message *record = Record(parser, message);
  if (warnings.Add(record) < 0) {
    delete record;
    return;
  }
  if (traceWarnings) {
    Trace("%s warning: %s\n", GetParserName(), Utf8(record->message).c_str());
  }
}

}  // namespace SSystem
