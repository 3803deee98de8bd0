// Naked arithmetic.
#include "script/compiler/expressions/expression_common.h"
#include "script/compiler/front/bvs_compiler.h"

using namespace BVSExpressions;

const char* BVSCompiler::EmitNakedArithmetic(BVSTypeInfo&, const BVSTypeInfo&, const BVSTypeInfo&, std::int32_t) { return kFormNotAvailable; }

const char* BVSCompiler::EmitNakedCompare(BVSTypeInfo&, const BVSTypeInfo&, const BVSTypeInfo&, std::int32_t) { return kFormNotAvailable; }

