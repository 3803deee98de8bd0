// Dereference.
#include "script/compiler/expressions/expression_common.h"
#include "script/compiler/front/bvs_compiler.h"

using namespace BVSExpressions;

const char* BVSCompiler::CompileDereference(BVSTypeInfo&, const BVSTypeInfo&) { return kFormNotAvailable; }

const char* BVSCompiler::CompilePointerToMember(BVSTypeInfo&, const BVSTypeInfo&, std::int32_t, BVSSourceStream&, std::int32_t, const wchar_t*) { return kFormNotAvailable; }

