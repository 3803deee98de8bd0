// Forms whose code is still to come in this build.
#include "script/compiler/expressions/expression_common.h"
#include "script/compiler/front/bvs_compiler.h"

using namespace BVSExpressions;

const char* BVSCompiler::CompileTemporaryObject(BVSTypeInfo&, BVSSourceStream&) { return kFormNotAvailable; }
bool BVSCompiler::HasDefaultConstructor(BVSClassInfo*) { return false; }
bool BVSCompiler::NeedsDefaultConstruction(BVSObject*) { return false; }
const char* BVSCompiler::CallDefaultConstructor(BVSClassInfo*, bool) { return kFormNotAvailable; }
const char* BVSCompiler::ConstructDefault(BVSTypeInfo&) { return kFormNotAvailable; }
void BVSCompiler::InitializeFromClassImage(BVSClassInfo*) {}
const char* BVSCompiler::ConvertByConstructor(BVSClassInfo*, const BVSTypeInfo&) { return kFormNotAvailable; }
const char* BVSCompiler::ConstructObject(BVSClassInfo*, EObjArray<BVSTypeInfo>&) { return kFormNotAvailable; }
const char* BVSCompiler::EmitNewVariable(std::uint8_t, const wchar_t*, BVSObject*) { return kFormNotAvailable; }
BVSTypeInfo* BVSCompiler::MakeTemporary(const BVSTypeInfo&) { return nullptr; }
BVSTypeInfo* BVSCompiler::AllocateFrameTemporary(EControlNest*, const BVSTypeInfo&, const wchar_t*) { return nullptr; }
void BVSCompiler::ConstructNakedObject(BVSTypeInfo&, const BVSTypeInfo&, bool) {}
const char* BVSCompiler::EmitDeleteCall(BVSClassInfo*, bool*) { return kFormNotAvailable; }
const char* BVSCompiler::EmitArrayDestruction(BVSClassInfo*) { return kFormNotAvailable; }
void BVSCompiler::RegisterNakedDestruction(const BVSTypeInfo&) {}
const char* BVSCompiler::CompileNew(BVSTypeInfo&, BVSSourceStream&) { return kFormNotAvailable; }
const char* BVSCompiler::ParseSizeofType(BVSSourceStream&, bool* isType, std::int32_t* size) {
  *isType = false;
  *size = 0;
  return nullptr;
}
