// The end of a class-like block: naked layout and checks, the generated destructor,
// constructor and "<delete>", the run-time cast vector, the virtual-function vector and the
// instance image; then the instantiations and member bodies that waited for the class.
#include "script/compiler/expressions/expression_common.h"
#include "script/compiler/front/bvs_compiler.h"

const char* BVSCompiler::CompleteClass(BVSClassInfo* info) {
  (void)info;
  return BVSExpressions::kFormNotAvailable;
}
