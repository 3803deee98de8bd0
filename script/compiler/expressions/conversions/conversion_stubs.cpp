// Temporary: bodies that follow.
#include "script/compiler/expressions/expression_common.h"
#include "script/compiler/front/bvs_compiler.h"

using namespace BVSExpressions;

const char* BVSCompiler::CompileCast(BVSTypeInfo&, const BVSTypeInfo&, const BVSTypeInfo&, std::uint32_t, std::uint32_t) { return kFormNotAvailable; }
void BVSCompiler::MakeNakedReference(BVSTypeInfo&) {}
void BVSCompiler::TakeNakedView(BVSTypeInfo&, const BVSTypeInfo&) {}
const char* BVSCompiler::FormatConversionError(const BVSTypeInfo&, const BVSTypeInfo&) { return kFormNotAvailable; }
const char* BVSCompiler::ConvertNakedBasicType(bool*, const char*, BVSTypeInfo&, const BVSTypeInfo&, const BVSTypeInfo&, std::uint32_t) { return kFormNotAvailable; }
const char* BVSCompiler::NarrowNakedInteger(BVSTypeInfo&, std::uint32_t, BVSObject*) { return kFormNotAvailable; }
void BVSCompiler::PropagateConstant(BVSTypeInfo&, std::uint32_t, BVSObject*) {}
const char* BVSCompiler::ConvertImmediate(BVSObject**, const BVSTypeInfo&, BVSObject*) { return kFormNotAvailable; }
const char* BVSCompiler::CheckBooleanOperand(BVSTypeInfo&, bool) { return kFormNotAvailable; }
void BVSCompiler::ResolveNakedPointerOperand(BVSTypeInfo&) {}
