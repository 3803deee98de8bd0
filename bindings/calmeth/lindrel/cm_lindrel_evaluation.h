// String.Execute's Calmeth side: a game script runs the text of a String as one Calmeth
// expression on a private machine with every class library, sees its own globals and data
// through two Lindrel wrappers, and gets the value back as a Lindrel value. Nothing of the
// machine outlives the call: its threads stop and every wrapper is given back first.
#pragma once

class BVSContextServices;
class BVSObject;
class BVSString;

namespace Calmeth {

// Evaluates source's whole text in the calling context; the value to push (never null: a
// reference to nothing when there is no Lindrel form). errorText, when given, receives the
// text of an exception the evaluation left.
BVSObject *EvaluateCalmethSource(BVSString *source, BVSContextServices *context, BVSString *errorText);

// Installs EvaluateCalmethSource as the runtime's String.Execute.
void InstallLindrelEvaluationHook();

}  // namespace Calmeth
