// A statement that is an expression: an assignment, a call, an increment. Its value is
// dropped and the temporaries start again with the next statement.
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/statements/flow/flow_codes.h"

const char* BVSCompiler::CompileExpressionStatement(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, -1)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  BVSTypeInfo value;
  const char* result = ParseExpression(value, statement, 0, nullptr);
  if (result == nullptr) DropStatementValue(value);
  EndFlowExpression();
  TempRegisterCount = 0;
  // Text the expression left unread would otherwise be dropped without a word.
  if (result == nullptr) result = TrailingCheck(statement);
  return result;
}
