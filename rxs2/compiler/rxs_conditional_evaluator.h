// The integer expressions of "@set" and "@if": read by a small generated parser whose
// assignments write the engine's conditional-compiling variables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rxs2/core/rxs_string.h"

namespace RXS {

class tRXS;
class tRXSScriptBlock;

class tRXSConditionalEvaluator {
 public:
  // The directive parser's own token codes.
  enum Token : int32_t {
    kEnd = 0,
    kLeftParen = 258,
    kRightParen = 259,
    kInvalid = 260,
    kComma = 261,
    kAssign = 262,
    kNotEqual = 263,
    kEqual = 264,
    kLogicalOr = 265,
    kLogicalAnd = 266,
    kBitOr = 267,
    kBitXor = 268,
    kBitAnd = 269,
    kLess = 270,
    kGreater = 271,
    kLessEqual = 272,
    kGreaterEqual = 273,
    kPlus = 274,
    kMinus = 275,
    kMultiply = 276,
    kDivide = 277,
    kModulo = 278,
    kNot = 279,
    kUnused = 280,
    kIdentifier = 281,
    kNumber = 282,
  };

  tRXSConditionalEvaluator(tRXS *engine, const char16_t *text, size_t length);

  // The expression's value; raises the conditional-compiling error when it cannot be read.
  int32_t Evaluate();
  int32_t NextToken(int32_t *value);

  // For the parser's actions.
  int32_t Variable(int32_t nameIndex) const;
  int32_t Assign(int32_t nameIndex, int32_t value);

  tRXS *Engine;
  int32_t Result = 0;
  std::vector<tRXSString> Names;

 private:
  std::u16string text_;
  const char16_t *cursor_ = nullptr;
};

// The value of a directive's expression on the block's engine.
int32_t EvaluateConditionalExpression(tRXSScriptBlock *block, const char16_t *text, size_t length);

}  // namespace RXS
