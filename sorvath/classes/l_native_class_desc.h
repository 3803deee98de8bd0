// The static records a built-in class declares its script-visible members with: texts in
// Sorvath syntax beside the native functions that implement them. Every array ends with a
// record whose first field is null; nothing here is ever freed.
#pragma once

#include <cstdint>

#include "sorvath/classes/l_operator_desc.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

class LValue;

struct LNativeFuncDesc {
  const char32_t *pwszName;  // "<init>" is a constructor
  LNativeFunction pfnNative;
  uint8_t bPure;  // the compiler may call it with constant arguments
  const char32_t *pwszModifiers;
  const char32_t *pwszReturnType;
  const char32_t *pwszArguments;
  const char32_t *pwszComment;
  // When given, the function takes the slot of the one with these argument types.
  const char32_t *pwszVirtualArguments;
};

struct LNativeVarDesc {
  const char32_t *pwszName;
  const char32_t *pwszModifiers;
  const char32_t *pwszType;
  const char32_t *pwszInitText;
  const LValue *pInitValue;  // used when there is no initial text
  const char32_t *pwszComment;
};

struct LNativeOperatorDesc {
  const char32_t *pwszOperator;
  LBinaryOperatorFunction pfnNative;
  uint8_t bConstant;
  uint8_t bKeeps;  // leaves the left operand unchanged
  const char32_t *pwszResultType;
  const char32_t *pwszRightType;  // a parameter name may follow the type
  const char32_t *pwszComment;
  // The right type of the inherited record this one replaces; null: the right type itself.
  const char32_t *pwszReplaceKey;
};

struct LNativeClassDesc {
  const LNativeFuncDesc *pFunctions;
  const LNativeFuncDesc *pStaticFunctions;
  const LNativeVarDesc *pVariables;
  const LNativeOperatorDesc *pOperators;
  const char32_t *pwszComment;
};

}  // namespace Sorvath
