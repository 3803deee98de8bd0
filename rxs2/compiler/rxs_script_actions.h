// What the script grammar's actions do beyond calling the current context: open and end
// contexts, make name and value nodes, build literals, and the parse's own limits.
#pragma once

#include <cstdint>

#include "rxs2/compiler/rxs_compile_diagnostics.h"
#include "rxs2/compiler/rxs_constant_literals.h"
#include "rxs2/compiler/rxs_expression_node.h"
#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/compiler/rxs_token_codes.h"
#include "rxs2/compiler/rxs_tokenizer.h"
#include "rxs2/core/rxs_hooks.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs2/vm/rxs_code_format.h"

namespace RXS {

// Past this many counted errors the next recovery abandons the parse.
inline constexpr int32_t kMaxCompileErrors = 21;

inline tRXSInterCodeContext *CurrentContext(tRXSScriptBlock *block) {
  return static_cast<tRXSInterCodeContext *>(block->CurrentContext());
}

// The text of an identifier token's value.
const char16_t *Name(const tRXSTokenizer &lexer, int32_t index);

void OpenContext(tRXSScriptBlock *block, const char16_t *name, int32_t kind);
// Finishes the current context's code and drops the block's hold on it.
void EndContext(tRXSScriptBlock *block);
// Ends a function expression; its node holds the finished context.
tRXSExpressionNode *EndFunctionExpression(tRXSScriptBlock *block);
// A for statement's nest with the block of its head.
void OpenFor(tRXSScriptBlock *block);

tRXSExpressionNode *ValueNode(tRXSScriptBlock *block, int32_t kind, const tRXSVariant &value);
// A constant node of an identifier token's name (members, dictionary keys).
tRXSExpressionNode *NameNode(tRXSScriptBlock *block, const tRXSTokenizer &lexer, int32_t index);

void OpenLiteral(tRXSScriptBlock *block, tRXSExpressionNode *node);
tRXSExpressionNode *TopLiteral(tRXSScriptBlock *block);
tRXSExpressionNode *CloseLiteral(tRXSScriptBlock *block);
// A constant literal's node holding a new Array or Dictionary made at parse time.
void OpenConstantLiteral(tRXSScriptBlock *block, BuiltinClass which);
void AddConstantDictionaryElement(tRXSScriptBlock *block, const tRXSTokenizer &lexer, int32_t nameIndex,
                                  int32_t valueIndex);

void EmitThrow(tRXSScriptBlock *block, tRXSExpressionNode *value);

}  // namespace RXS
