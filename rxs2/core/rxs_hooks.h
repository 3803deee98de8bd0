// The calls the core makes upward into the compiler and the built-in classes, installed by
// them at start-up. A slot left null is skipped (or, where the core cannot go on without it,
// reported as an internal error).
#pragma once

#include <cstdint>
#include <typeinfo>

namespace RXS {

class iRXSDispatch2;
class tRXSScriptBlock;
class tRXSCodeContextBase;

enum BuiltinClass : int { kArrayClass, kDictionaryClass, kDateClass, kMathClass, kRandomGeneratorClass,
                          kExceptionClass, kRegExpClass, kBuiltinClassCount };

struct tRXSHooks {
  // Each makes a new class object with one reference.
  iRXSDispatch2 *(*CreateClass[kBuiltinClassCount])() = {};
  iRXSDispatch2 *(*CreateArrayObject)() = nullptr;
  iRXSDispatch2 *(*CreateDictionaryObject)() = nullptr;
  // Ends the regular-expression library's global state.
  void (*EndRegularExpressions)() = nullptr;
  // Runs the lexer and the parser over the block's text; contexts open through BeginContext.
  void (*Compile)(tRXSScriptBlock *block, const char16_t *text, bool isExpression, bool resultWanted) = nullptr;
  // A new code context with one reference that has added itself to the block's context list.
  tRXSCodeContextBase *(*MakeContext)(tRXSCodeContextBase *parent, const char16_t *name, tRXSScriptBlock *block,
                                      int32_t kind) = nullptr;
  // The type of the compiler's code contexts: custom objects, whose counts the core may take
  // inline where it knows an object is one (a method bound to its instance).
  const std::type_info *CodeContextType = nullptr;
};

void InstallHooks(const tRXSHooks &hooks);
const tRXSHooks &Hooks();

}  // namespace RXS
