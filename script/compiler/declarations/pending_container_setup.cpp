// The shaping of new typed Array and Hash objects belongs to the expression compiler's
// construction code; until it is in, a constant container that needs it is refused.
#include "script/compiler/front/bvs_compiler.h"

namespace {
constexpr char kBadConstant[] = "不正な定数型です。";
}

const char* BVSCompiler::EmitArraySetup(BVSObject*) { return kBadConstant; }
const char* BVSCompiler::EmitHashSetup(BVSObject*) { return kBadConstant; }
