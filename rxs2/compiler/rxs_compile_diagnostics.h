// Compile errors and warnings: counted by the block, printed on the engine's console with
// their line; the generated parsers' syntax messages also go to the "rxs2" log.
#pragma once

#include <cstdint>

#include "rxs2/core/rxs_string.h"

namespace RXS {

class tRXSScriptBlock;

// Records one compile error (the first is the one the block raises) and prints it with
// " at line N". A text starting with "syntax error" is wrapped in the syntax-error message.
// A position of -1 is the lexer's current one. Never throws for the error itself.
int32_t ReportCompileError(const tRXSString &message, tRXSScriptBlock *block, int32_t position);

// The generated parsers' messages: a critical line on the "rxs2" logger when the host made it.
void LogParserMessage(const char *utf8);

}  // namespace RXS
