// The member descriptions of the built-in value classes, by family; null for a family without.
#pragma once

#include "sorvath/classes/l_native_class_desc.h"

namespace Sorvath {

const LNativeClassDesc *BuiltinClassDesc(int family);
// The classes that only add functions (Integer, Double, pointers).
const LNativeFuncDesc *BuiltinClassFunctions(int family);

// The operands a built-in text operator (String's, StringBuf's) only reads: it neither keeps,
// changes nor hands back an object given there, so a text literal there needs no copy of its
// own. 0 for any other function.
inline constexpr int kLeftOperandOnlyRead = 1;
inline constexpr int kRightOperandOnlyRead = 2;
inline constexpr int kBothOperandsOnlyRead = kLeftOperandOnlyRead | kRightOperandOnlyRead;
int TextOperandsOnlyRead(LBinaryOperatorFunction fn);

// The joins a temporary left String may take in place: `String + String`, `String + long`.
struct TextJoinOperators {
  LBinaryOperatorFunction text;
  LBinaryOperatorFunction integer;
};
TextJoinOperators TextJoins();

}  // namespace Sorvath
