// Member access.
#include "script/compiler/expressions/expression_common.h"
#include "script/compiler/front/bvs_compiler.h"

using namespace BVSExpressions;

const char* BVSCompiler::CompileMemberReference(BVSTypeInfo&, const BVSTypeInfo&, const wchar_t*) { return kFormNotAvailable; }

const char* BVSCompiler::CompileArrowMemberReference(BVSTypeInfo&, const BVSTypeInfo&, const wchar_t*) { return kFormNotAvailable; }

bool BVSCompiler::IsMemberAccessible(BVSClassInfo*, std::uint32_t, std::uint32_t) { return false; }

