#include "rxs2/compiler/rxs_script_compiler.h"

#include "rxs2/compiler/rxs_compile_diagnostics.h"
#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/compiler/rxs_tokenizer.h"
#include "rxs2/core/rxs_hooks.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs_script_parser.hh"

namespace RXS {

void CompileScript(tRXSScriptBlock *block, const char16_t *text, bool isExpression, bool resultWanted) {
  tRXSTokenizer lexer(block, text, isExpression, resultWanted);
  parser p(block, lexer);
  // An abandoned parse has counted its errors; the block raises the first.
  if (p.parse() != 0 && block->ErrorCount() == 0) ReportCompileError(tRXSString(u"syntax error"), block, -1);
}

void InstallCompilerHooks() {
  tRXSHooks hooks = Hooks();
  hooks.Compile = CompileScript;
  hooks.MakeContext = MakeInterCodeContext;
  hooks.CodeContextType = &typeid(tRXSInterCodeContext);
  InstallHooks(hooks);
}

}  // namespace RXS
