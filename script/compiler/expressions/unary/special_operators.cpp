// Special operators.
#include "script/compiler/expressions/expression_common.h"
#include "script/compiler/front/bvs_compiler.h"

using namespace BVSExpressions;

const char* BVSCompiler::CompileSpecialOperator(BVSTypeInfo&, const BVSTypeInfo&, std::int32_t) { return kFormNotAvailable; }

