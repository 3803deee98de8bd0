#include "script/vm/natives/family_support.h"

#include "script/vm/processor/context_shell.h"

namespace BVSMovena2 {

bool IsContextRunning(ProcessorContext *context) {
  return context != nullptr && context->runState.load() == BVSMovena2Processor::kRunning;
}

}  // namespace BVSMovena2
