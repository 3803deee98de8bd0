// A class body that only names the class, takes the class's members and declares fields of
// constant values does the same few things to every new instance: those things, done without a
// frame or the dispatch loop.
#pragma once

#include <cstdint>

namespace RXS {

class tRXSInterCodeContext;
class tRXSClassInstance;
class tRXSVariant;

// Reads the class's checked code once (BodySteps, BodyStepsKnown); true where the body is of
// that shape, so that RunClassBodySteps may stand for running it.
bool HasClassBodySteps(tRXSInterCodeContext &klass);

// What running the body on the new instance does, step by step: the class name added, the
// members taken, each field stored as the body stores it; an error stands at its instruction,
// with the fault report and trace that run would give. Where the steps ran nothing and left
// the instance of the kind an image holds, the next instance is given that image instead.
void RunClassBody(tRXSInterCodeContext &klass, tRXSClassInstance &instance);

// A constructor whose code only stores its arguments and constants into members of this, each
// member once, run on a new instance where every member it names is there already and holds no
// object (so no property stands behind it and nothing it lets go of is an object): the stores
// done in order, with no frame. False, with nothing stored, where the constructor is of another
// shape or an instance or engine state asks for its own run (a member missing or holding an
// object, calls traced, the nesting at its limit); a stop asked for is raised as its run would.
bool RunConstructorAsStores(tRXSInterCodeContext &constructor, tRXSClassInstance &instance, int32_t numparams,
                            tRXSVariant **params);

}  // namespace RXS
