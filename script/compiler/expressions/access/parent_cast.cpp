// Parent casts.
#include "script/compiler/expressions/expression_common.h"
#include "script/compiler/front/bvs_compiler.h"

using namespace BVSExpressions;

const char* BVSCompiler::CastToParentClass(BVSTypeInfo&, const BVSClassInfo::CastInfo&, BVSClassInfo*, const BVSTypeInfo&, std::uint32_t) { return kFormNotAvailable; }

