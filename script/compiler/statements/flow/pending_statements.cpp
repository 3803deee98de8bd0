// Statements whose compilers are still to come in this folder.
#include "script/compiler/front/bvs_compiler.h"

namespace { constexpr char kNotYet[] = "このステートメントはまだ使用できません。"; }
const char* BVSCompiler::StatementAssembler(BVSSourceStream&) { return kNotYet; }
const char* BVSCompiler::StatementEndAssembler(BVSSourceStream&) { return kNotYet; }
const char* BVSCompiler::CompileAssemblerLine(BVSSourceStream&) { return kNotYet; }
