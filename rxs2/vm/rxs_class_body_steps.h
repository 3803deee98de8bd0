// A class body that only names the class, takes the class's members and declares fields of
// constant values does the same few things to every new instance: those things, done without a
// frame or the dispatch loop.
#pragma once

namespace RXS {

class tRXSInterCodeContext;
class tRXSClassInstance;

// Reads the class's checked code once (BodySteps, BodyStepsKnown); true where the body is of
// that shape, so that RunClassBodySteps may stand for running it.
bool HasClassBodySteps(tRXSInterCodeContext &klass);

// What running the body on the new instance does, step by step: the class name added, the
// members taken, each field stored as the body stores it; an error stands at its instruction,
// with the fault report and trace that run would give.
void RunClassBodySteps(tRXSInterCodeContext &klass, tRXSClassInstance &instance);

}  // namespace RXS
