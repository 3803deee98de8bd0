/*
 * Connects the built-in classes to the core by filling a hook record with factories and installing
 * it. Nothing is created here: each class object is made when its factory is called. The same
 * record carries the shutdown step, which releases the private classes before ending regular
 * expressions.
 */
#include "rxs2/classes/rxs_class_hooks.h"

#include "rxs2/classes/rxs_array.h"
#include "rxs2/classes/rxs_date.h"
#include "rxs2/classes/rxs_dictionary.h"
#include "rxs2/classes/rxs_exception_class.h"
#include "rxs2/classes/rxs_math_class.h"
#include "rxs2/classes/rxs_private_classes.h"
#include "rxs2/classes/rxs_random_generator.h"
#include "rxs2/classes/rxs_regexp.h"
#include "rxs2/core/rxs_hooks.h"

namespace RXS {

namespace {

// The private classes hold Arrays and Dictionaries that may hold RegExp objects, so they go
// before the regular-expression library ends.
void EndClasses() {
  ReleasePrivateClasses();
  EndRegExp();
}

}  // namespace

void InstallClassHooks() {
  // Starts from the hooks already in place, so entries not set below keep their values when the
  // record is installed.
  tRXSHooks hooks = Hooks();
  hooks.CreateClass[kArrayClass] = []() -> iRXSDispatch2 * { return new tRXSArrayClass; };
  hooks.CreateClass[kDictionaryClass] = []() -> iRXSDispatch2 * { return new tRXSDictionaryClass; };
  hooks.CreateClass[kDateClass] = []() -> iRXSDispatch2 * { return new tRXSNC_Date; };
  hooks.CreateClass[kRandomGeneratorClass] = []() -> iRXSDispatch2 * { return new tRXSNC_RandomGenerator; };
  hooks.CreateClass[kExceptionClass] = []() -> iRXSDispatch2 * { return new tRXSNC_Exception; };
  hooks.CreateClass[kMathClass] = []() -> iRXSDispatch2 * { return new tRXSNC_Math; };
  hooks.CreateClass[kRegExpClass] = []() -> iRXSDispatch2 * { return new tRXSNC_RegExp; };
  hooks.CreateArrayObject = []() { return CreateArrayObject(nullptr); };
  hooks.CreateDictionaryObject = []() { return CreateDictionaryObject(nullptr); };
  // Replaces a plain EndRegExp with the ordered pair in EndClasses.
  hooks.EndRegularExpressions = EndClasses;
  InstallHooks(hooks);
}

}  // namespace RXS
