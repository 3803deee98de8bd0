#include "common/movenagl/text/mgl_bidi.h"

#include <algorithm>
#include <vector>

namespace MovenaGL {

namespace {

struct BidiRange {
  uint32_t first, last;
  MGLBidiClass cls;
};

constexpr BidiRange kBidiRanges[] = {
#include "common/movenagl/text/mgl_bidi_classes.inc"
};

using C = MGLBidiClass;

bool IsStrong(C c) { return c == C::kL || c == C::kR || c == C::kAL; }

// Neutrals and isolates for the neutral rules; boundary neutrals are skipped before them.
bool IsNeutral(C c) { return c == C::kB || c == C::kS || c == C::kWS || c == C::kON; }

bool IsRemovedControl(C c) {
  return c == C::kBN || (c >= C::kLRE && c <= C::kPDI);
}

// The strong direction a type stands for in the neutral and bracket rules: numbers count as
// right-to-left.
C StrongDirection(C c) {
  if (c == C::kL) return C::kL;
  if (c == C::kR || c == C::kAL || c == C::kEN || c == C::kAN) return C::kR;
  return C::kON;
}

// Opening and closing brackets of the bracket-pair rule, each with its partner.
uint32_t OpeningPartner(uint32_t c) {
  switch (c) {
    case ')': return '(';
    case ']': return '[';
    case '}': return '{';
    case 0x2309: return 0x2308;
    case 0x230B: return 0x230A;
    case 0x3009: return 0x3008;
    case 0x300B: return 0x300A;
    case 0x300D: return 0x300C;
    case 0x300F: return 0x300E;
    case 0x3011: return 0x3010;
    case 0xFF09: return 0xFF08;
    case 0xFF3D: return 0xFF3B;
    case 0xFF5D: return 0xFF5B;
    default: return 0;
  }
}

bool IsOpeningBracket(uint32_t c) {
  switch (c) {
    case '(': case '[': case '{': case 0x2308: case 0x230A: case 0x3008: case 0x300A:
    case 0x300C: case 0x300E: case 0x3010: case 0xFF08: case 0xFF3B: case 0xFF5B:
      return true;
    default:
      return false;
  }
}

// The bracket pairs of the line (indices into the kept characters), in the order of their
// opening brackets; a stack deeper than 63 ends the search, as the algorithm asks.
std::vector<std::pair<uint32_t, uint32_t>> FindBracketPairs(const std::vector<uint32_t> &codes,
                                                           const std::vector<C> &types) {
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  std::vector<std::pair<uint32_t, uint32_t>> stack;  // {opening code, index}
  for (uint32_t i = 0; i < codes.size(); ++i) {
    if (types[i] != C::kON) continue;
    const uint32_t c = codes[i];
    if (IsOpeningBracket(c)) {
      if (stack.size() == 63) break;
      stack.push_back({c, i});
    } else if (const uint32_t open = OpeningPartner(c)) {
      for (size_t k = stack.size(); k-- > 0;) {
        if (stack[k].first == open) {
          pairs.push_back({stack[k].second, i});
          stack.resize(k);
          break;
        }
      }
    }
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

}  // namespace

MGLBidiClass mglBidiClassOf(uint32_t code) {
  const BidiRange *end = kBidiRanges + sizeof kBidiRanges / sizeof kBidiRanges[0];
  const BidiRange *range =
      std::upper_bound(kBidiRanges, end, code, [](uint32_t c, const BidiRange &r) { return c < r.first; });
  if (range == kBidiRanges) return C::kL;
  --range;
  return code <= range->last ? range->cls : C::kL;
}

bool mglIsBidiRightToLeft(uint32_t code) {
  const C c = mglBidiClassOf(code);
  return c == C::kR || c == C::kAL || c == C::kAN;
}

int mglResolveBidiLevels(const uint32_t *codes, uint32_t count, uint8_t *levels) {
  // The paragraph level from the first strong letter.
  int paragraph = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const C c = mglBidiClassOf(codes[i]);
    if (IsStrong(c)) {
      paragraph = c == C::kL ? 0 : 1;
      break;
    }
  }
  const C embedding = paragraph == 1 ? C::kR : C::kL;

  // The characters the rules see: boundary neutrals and explicit controls are set aside.
  std::vector<uint32_t> kept, keptCodes;
  std::vector<C> types;
  std::vector<C> original(count);
  for (uint32_t i = 0; i < count; ++i) {
    original[i] = mglBidiClassOf(codes[i]);
    if (IsRemovedControl(original[i])) continue;
    kept.push_back(i);
    keptCodes.push_back(codes[i]);
    types.push_back(original[i]);
  }
  const size_t n = types.size();

  // Weak types. Non-spacing marks take the type before them.
  for (size_t i = 0; i < n; ++i) {
    if (types[i] == C::kNSM) types[i] = i == 0 ? embedding : types[i - 1];
  }
  // European digits after Arabic letters are Arabic digits; Arabic letters are then R.
  C lastStrong = embedding;
  for (size_t i = 0; i < n; ++i) {
    if (IsStrong(types[i])) lastStrong = types[i];
    if (types[i] == C::kEN && lastStrong == C::kAL) types[i] = C::kAN;
  }
  for (C &t : types) {
    if (t == C::kAL) t = C::kR;
  }
  // A single separator between two numbers of one kind joins them.
  for (size_t i = 1; i + 1 < n; ++i) {
    const C before = types[i - 1], after = types[i + 1];
    if (types[i] == C::kES && before == C::kEN && after == C::kEN) types[i] = C::kEN;
    if (types[i] == C::kCS && before == after && (before == C::kEN || before == C::kAN)) types[i] = before;
  }
  // Terminators next to European digits belong to them.
  for (size_t i = 0; i < n;) {
    if (types[i] != C::kET) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < n && types[end] == C::kET) ++end;
    const bool touches = (i > 0 && types[i - 1] == C::kEN) || (end < n && types[end] == C::kEN);
    if (touches) std::fill(types.begin() + i, types.begin() + end, C::kEN);
    i = end;
  }
  for (C &t : types) {
    if (t == C::kES || t == C::kET || t == C::kCS) t = C::kON;
  }
  // European digits after left-to-right text are left-to-right.
  lastStrong = embedding;
  for (size_t i = 0; i < n; ++i) {
    if (types[i] == C::kL || types[i] == C::kR) lastStrong = types[i];
    if (types[i] == C::kEN && lastStrong == C::kL) types[i] = C::kL;
  }

  // Bracket pairs take the direction of what they enclose, or of what precedes them.
  for (const auto &[open, close] : FindBracketPairs(keptCodes, types)) {
    bool matches = false, opposite = false;
    for (size_t i = open + 1; i < close; ++i) {
      const C d = StrongDirection(types[i]);
      if (d == embedding) matches = true;
      else if (d != C::kON) opposite = true;
    }
    C chosen = C::kON;
    if (matches) {
      chosen = embedding;
    } else if (opposite) {
      C before = embedding;
      for (size_t i = open; i-- > 0;) {
        const C d = StrongDirection(types[i]);
        if (d != C::kON) {
          before = d;
          break;
        }
      }
      chosen = before != embedding ? before : embedding;
    }
    if (chosen == C::kON) continue;
    for (size_t at : {static_cast<size_t>(open), static_cast<size_t>(close)}) {
      types[at] = chosen;
      // Marks on a bracket follow it.
      for (size_t i = at + 1; i < n && original[kept[i]] == C::kNSM; ++i) types[i] = chosen;
    }
  }

  // Neutrals between two letters of one direction take it; the others the paragraph's.
  for (size_t i = 0; i < n;) {
    if (!IsNeutral(types[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < n && IsNeutral(types[end])) ++end;
    const C before = i == 0 ? embedding : StrongDirection(types[i - 1]);
    const C after = end == n ? embedding : StrongDirection(types[end]);
    std::fill(types.begin() + i, types.begin() + end, before == after ? before : embedding);
    i = end;
  }

  // Implicit levels.
  for (uint32_t i = 0; i < count; ++i) levels[i] = static_cast<uint8_t>(paragraph);
  for (size_t i = 0; i < n; ++i) {
    const C t = types[i];
    int level = paragraph;
    if (paragraph == 0) {
      if (t == C::kR) level = 1;
      else if (t == C::kAN || t == C::kEN) level = 2;
    } else if (t == C::kL || t == C::kEN || t == C::kAN) {
      level = 2;
    }
    levels[kept[i]] = static_cast<uint8_t>(level);
  }
  // Set-aside characters take the level before them.
  for (uint32_t i = 1; i < count; ++i) {
    if (IsRemovedControl(original[i])) levels[i] = levels[i - 1];
  }
  // Separators, and the white space before them and at the end of the line, return to the
  // paragraph level.
  bool trailing = true;
  for (uint32_t i = count; i-- > 0;) {
    const C c = original[i];
    if (c == C::kS || c == C::kB) {
      levels[i] = static_cast<uint8_t>(paragraph);
      trailing = true;
    } else if (trailing && (c == C::kWS || IsRemovedControl(c))) {
      levels[i] = static_cast<uint8_t>(paragraph);
    } else {
      trailing = false;
    }
  }
  return paragraph;
}

}  // namespace MovenaGL
