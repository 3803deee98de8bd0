// Element access.
#include "script/compiler/expressions/expression_common.h"
#include "script/compiler/front/bvs_compiler.h"

using namespace BVSExpressions;

const char* BVSCompiler::CompileElementReference(BVSTypeInfo&, const BVSTypeInfo&, const BVSTypeInfo&) { return kFormNotAvailable; }

