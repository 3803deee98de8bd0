// A parser-error sink that prints each error to the trace output under the reader's name;
// warnings are dropped.
#pragma once

#include "system/string/s_parser_error_interface.h"

namespace SSystem {

class SParserErrorTracer : public SParserErrorInterface {
 public:
  // Traces "<name> error: <message>".
  void ReportError(SStringParser *parser, const wchar_t *message) override;
  // The name printed before each message; readers return their own.
  virtual const char *GetParserName() const { return "parser"; }
};

}  // namespace SSystem
