// The preprocessor lines of a tokenizer run: conditionals, directive variables and imports.
#pragma once

#include <cstdint>

namespace SSystem {
class SParserErrorInterface;
}

namespace Calmeth {

class CMContext;
class CMParenthesis;
class CMScript;
class CMSourceParser;

// Runs the directive whose "#" stands at the cursor, which is left after its last line.
// Imported files are tokenised into group by nested runs of the running script.
void ProcessDirective(CMScript *script, CMParenthesis *group, CMContext *ctx, uint32_t flags,
                      CMSourceParser &parser, SSystem::SParserErrorInterface *tracer);

}  // namespace Calmeth
