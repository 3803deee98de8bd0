// Where readers built on the string parser report what they cannot read. Both reports are
// empty here, so a sink that wants only one kind overrides only that one.
#pragma once

namespace SSystem {

class SStringParser;

class SParserErrorInterface {
 public:
  virtual ~SParserErrorInterface() = default;

  // The parser's position locates the problem; the message is a zero-terminated wide text.
  virtual void ReportError(SStringParser *parser, const wchar_t *message) {
    (void)parser;
    (void)message;
  }
  virtual void ReportWarning(SStringParser *parser, const wchar_t *message) {
    (void)parser;
    (void)message;
  }
};

}  // namespace SSystem
