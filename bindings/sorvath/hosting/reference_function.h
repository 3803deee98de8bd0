// A text made into a function that gives what the text designates rather than its value now:
// for a variable held by value, a pointer to its storage, so that whoever keeps the result
// reads the variable's present value without running code again.
#pragma once

#include "sorvath/text/l_string.h"

namespace Sorvath {

class LFunctionObj;
class LVirtualMachine;

// One reference for the caller, or null after an error (the compiler's lines go to output).
// Values that are not memory (a constant, an object, a call's result) are returned as they are.
LFunctionObj *CompileReferenceAsFunc(LVirtualMachine &vm, const char32_t *text, LString *output);

}  // namespace Sorvath
