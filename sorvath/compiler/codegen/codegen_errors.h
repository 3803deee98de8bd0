// The diagnostics the code generator raises, by code.
#pragma once

#include <cstdint>

namespace Sorvath::codegen_errors {

inline constexpr uint32_t kFunctionReference = 36;
inline constexpr uint32_t kCannotEvaluate = 37;
inline constexpr uint32_t kTooComplex = 38;
inline constexpr uint32_t kNotConstant = 88;
inline constexpr uint32_t kConstEvalException = 97;
inline constexpr uint32_t kNoLabel = 126;
inline constexpr uint32_t kNotSingleValue = 150;
inline constexpr uint32_t kNotStackTop = 151;
inline constexpr uint32_t kNotOnStack = 152;
inline constexpr uint32_t kStackMismatch = 153;
inline constexpr uint32_t kJumpMismatch = 155;
inline constexpr uint32_t kLocalsAtDestination = 156;
inline constexpr uint32_t kCannotJump = 157;
inline constexpr uint32_t kNoContext = 158;

}  // namespace Sorvath::codegen_errors
