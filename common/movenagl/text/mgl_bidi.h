// The bidirectional algorithm for one line of letters: each character's Bidi_Class from
// Unicode's tables, the weak types (numbers with their separators and terminators), bracket
// pairs, neutrals and implicit levels, and the reset of trailing white space. Explicit
// embeddings, overrides and isolates are not honoured: their controls count as boundary
// neutrals, which take the level of what precedes them.
#pragma once

#include <cstdint>

namespace MovenaGL {

// Unicode's Bidi_Class values, in the order of the generated table.
enum class MGLBidiClass : uint8_t {
  kL, kR, kAL, kEN, kES, kET, kAN, kCS, kNSM, kBN, kB, kS, kWS, kON,
  kLRE, kLRO, kRLE, kRLO, kPDF, kLRI, kRLI, kFSI, kPDI
};

MGLBidiClass mglBidiClassOf(uint32_t code);

// Whether a line holding the code must be reordered: right-to-left letters and Arabic digits.
bool mglIsBidiRightToLeft(uint32_t code);

// Resolves the embedding level of each of the `count` codes into `levels` (0 to 3) and answers
// the line's paragraph level: 1 when its first strong letter is right-to-left, else 0.
int mglResolveBidiLevels(const uint32_t *codes, uint32_t count, uint8_t *levels);

}  // namespace MovenaGL
