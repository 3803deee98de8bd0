// Operations other branches define, so that this one builds until their work is merged.
#include "script/compiler/expressions/expression_common.h"
#include "script/compiler/front/bvs_compiler.h"

using namespace BVSExpressions;

const char* BVSCompiler::EmitDestructorCall(BVSClassInfo*, std::uint32_t) { return kFormNotAvailable; }
void BVSCompiler::EmitObjectDelete() {}
const char* BVSCompiler::CompileMemberFunctionCall(BVSSourceStream&, BVSClassInfo*, BVSTypeInfo&, const wchar_t*, bool,
                                                   BVSPrototypeInfo** chosen, std::uint32_t) {
  if (chosen != nullptr) *chosen = nullptr;
  return kFormNotAvailable;
}
const char* BVSCompiler::EmitMemberFunctionCall(BVSClassInfo*, const BVSTypeInfo&, const BVSPrototypeInfo*,
                                                EObjArray<BVSTypeInfo>&, std::int32_t, std::uint32_t, bool) {
  return kFormNotAvailable;
}
const char* BVSCompiler::CompileCast(BVSTypeInfo& result, const BVSTypeInfo&, const BVSTypeInfo& source, std::uint32_t,
                                     std::uint32_t) {
  result = source;
  return nullptr;
}
void BVSCompiler::LoadIntoRegister(std::int32_t, const BVSTypeInfo&) {}
void BVSCompiler::ReadPointerSuffix(BVSTypeInfo& record, BVSSourceStream& stream) { ParsePointerSuffix(record, stream); }
const char* BVSCompiler::ReadArrayDimensions(BVSTypeInfo& record, BVSSourceStream& stream) {
  return ParseArraySuffix(record, stream);
}
