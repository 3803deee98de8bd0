// The language's two word tables: their indexes are the codes that control and operator
// nodes carry and that the statement table and the evaluator are indexed by.
#pragma once

#include <cstdint>

namespace Calmeth {

constexpr uint32_t kReservedWordCount = 43;
constexpr uint32_t kOperatorCount = 47;
// The control code of a line marker; it has no word.
constexpr uint32_t kLineMarkerCode = 43;
// Operator codes the front end itself needs.
constexpr uint32_t kOperatorSemicolon = 45;

extern const wchar_t *const kReservedWords[kReservedWordCount];
extern const wchar_t *const kOperatorTexts[kOperatorCount];

// The code of a text that equals an entry exactly, or -1.
int32_t FindReservedWord(const char16_t *text, uint32_t length);
int32_t FindOperator(const char16_t *text, uint32_t length);

}  // namespace Calmeth
