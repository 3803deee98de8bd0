// What the run-time compiler lends the script runtime. The runtime cannot name the compiler, so
// the String member Calculate reaches the constant evaluator through a hook of the runtime; the
// game runner installs it when it sets the runtime up.
#pragma once

class BVSContextServices;
class BVSString;

namespace BVSCompilerHooks {

// Installs the compiler's services into the runtime's hooks (String.Calculate).
void InstallRuntimeHooks();

// String.Calculate's work: evaluates the text from its read position as a constant expression
// against the calling context's image and pushes the value (a Reference to nothing when the
// evaluation fails; its message then goes into `errorText` when given). Null, or the message
// when the context has no image or its evaluation context cannot be bound.
const char *CalculateText(BVSString *self, BVSContextServices *context, BVSString *errorText);

}  // namespace BVSCompilerHooks
