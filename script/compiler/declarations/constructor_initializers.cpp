// Constructor initialiser lists: parents first in declaration order, then own members in
// declaration order, each constructed from its initialiser text or by default.
#include "script/compiler/expressions/expression_common.h"
#include "script/compiler/front/bvs_compiler.h"

const char* BVSCompiler::CompileConstructorInitializers(BVSClassInfo* info, BVSSourceStream& stream) {
  (void)info;
  (void)stream;
  return BVSExpressions::kFormNotAvailable;
}
