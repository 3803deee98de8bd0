// What the compiled forms of functions, methods and loops share while they read a body: the
// codes they look for and the tests of a node's sort.
#pragma once

#include <cstdint>

#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/values/class/cm_class.h"

namespace Calmeth::CompiledCode {

constexpr uint32_t kIncrement = 12;
constexpr uint32_t kDecrement = 13;
constexpr uint32_t kMaxParseDepth = 32;
// The evaluator's own nesting bound, whatever the configured call depth.
constexpr uint32_t kMaxEvaluationDepth = 1024;
// Calls, or loop rounds, between two looks at the stop.
constexpr uint32_t kStopInterval = 256;
// How many constructors a compiled super call chain runs, the first included, at most.
constexpr uint32_t kMaxSuperDepth = 4;

using Calmeth::IsOperator;

// A class a script declared (or a plain library one): its values are instances of it.
inline bool IsPlainClass(CMClass *cls) {
  return cls != nullptr && static_cast<CMObject *>(cls)->GetRuntimeClass() == &CMClass::kClassRecord;
}

}  // namespace Calmeth::CompiledCode
