// Pointer arithmetic.
#include "script/compiler/expressions/expression_common.h"
#include "script/compiler/front/bvs_compiler.h"

using namespace BVSExpressions;

const char* BVSCompiler::EmitPointerArithmetic(BVSTypeInfo&, const BVSTypeInfo&, const BVSTypeInfo&, std::int32_t, std::uint8_t) { return kFormNotAvailable; }

void BVSCompiler::EmitNakedPointerOffset(BVSTypeInfo&, const BVSTypeInfo&, const BVSTypeInfo&, std::int32_t) {}

const char* BVSCompiler::EmitPointerCompare(BVSTypeInfo&, const BVSTypeInfo&, const BVSTypeInfo&, std::int32_t) { return kFormNotAvailable; }

