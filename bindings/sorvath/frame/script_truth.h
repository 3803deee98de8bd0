// The yes or no the engine reads from a script method's result (a timer's "done", a listener's
// "handled"): numbers by value, objects by what they hold.
#pragma once

namespace Sorvath {

class LValue;

// Booleans by their low byte, integers and reals against zero, a null object false, a pointer
// by the integer it points at (false outside its bounds), a boxed integer by its value, any
// other object true.
bool IsTrueResult(const LValue &result);

}  // namespace Sorvath
