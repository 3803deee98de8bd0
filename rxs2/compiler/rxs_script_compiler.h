// The compile step the engine core calls: one lexer and one parser over a block's text.
#pragma once

namespace RXS {

class tRXSScriptBlock;

void CompileScript(tRXSScriptBlock *block, const char16_t *text, bool isExpression, bool resultWanted);

// Puts the compile step and the context maker into the core's hooks, keeping the others.
void InstallCompilerHooks();

}  // namespace RXS
