// Recorded statements fed back through the statement handlers under a phase mask.
#include "script/compiler/front/bvs_compiler.h"

void BVSCompiler::ReplayStatements(ERecordedBlock& block, const char* label, std::int32_t mask) {
  (void)block;
  (void)label;
  (void)mask;
}
