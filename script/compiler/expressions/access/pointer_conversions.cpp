// Pointer conversions.
#include "script/compiler/expressions/expression_common.h"
#include "script/compiler/front/bvs_compiler.h"

using namespace BVSExpressions;

const char* BVSCompiler::ConvertByOperator(BVSTypeInfo&, const BVSTypeInfo&, const BVSTypeInfo&, std::uint32_t, std::uint32_t) { return kFormNotAvailable; }

const char* BVSCompiler::ConvertFromPointer(BVSTypeInfo&, const BVSTypeInfo&, const BVSTypeInfo&, std::uint32_t, std::uint32_t) { return kFormNotAvailable; }

