/*
 * Turns a line that holds right-to-left text from typing order into display order.
 * ShapeAndReorderLine picks joined Arabic forms from the table, resolves direction levels, mirrors
 * brackets and then reverses runs in place. It edits letters_ directly: a letter may be remade or
 * blanked, but the number of letters stays the same. New glyphs come from MakeLetter with
 * layoutFont_ and scratch_, so it has to run inside a layout.
 */
#include <algorithm>
#include <vector>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/text/mgl_arabic_forms.h"
#include "common/movenagl/text/mgl_bidi.h"
#include "common/movenagl/text/mgl_letterer.h"

namespace MovenaGL {

namespace {

// Rows must stay in ascending letter order, because the lookup is a binary search. The columns are
// letter, isolated, final, initial and medial form, then joining type: 1 joins only the letter
// before, 2 joins both sides. A zero cell means there is no such form.
constexpr MGLArabicFormRow kArabicForms[] = {
    {0x0621, 0xFE80, 0x0000, 0x0000, 0x0000, 0},
    {0x0622, 0xFE81, 0xFE82, 0x0000, 0x0000, 1},
    {0x0623, 0xFE83, 0xFE84, 0x0000, 0x0000, 1},
    {0x0624, 0xFE85, 0xFE86, 0x0000, 0x0000, 1},
    {0x0625, 0xFE87, 0xFE88, 0x0000, 0x0000, 1},
    {0x0626, 0xFE89, 0xFE8A, 0xFE8B, 0xFE8C, 2},
    {0x0627, 0xFE8D, 0xFE8E, 0x0000, 0x0000, 1},
    {0x0628, 0xFE8F, 0xFE90, 0xFE91, 0xFE92, 2},
    {0x0629, 0xFE93, 0xFE94, 0x0000, 0x0000, 1},
    {0x062A, 0xFE95, 0xFE96, 0xFE97, 0xFE98, 2},
    {0x062B, 0xFE99, 0xFE9A, 0xFE9B, 0xFE9C, 2},
    {0x062C, 0xFE9D, 0xFE9E, 0xFE9F, 0xFEA0, 2},
    {0x062D, 0xFEA1, 0xFEA2, 0xFEA3, 0xFEA4, 2},
    {0x062E, 0xFEA5, 0xFEA6, 0xFEA7, 0xFEA8, 2},
    {0x062F, 0xFEA9, 0xFEAA, 0x0000, 0x0000, 1},
    {0x0630, 0xFEAB, 0xFEAC, 0x0000, 0x0000, 1},
    {0x0631, 0xFEAD, 0xFEAE, 0x0000, 0x0000, 1},
    {0x0632, 0xFEAF, 0xFEB0, 0x0000, 0x0000, 1},
    {0x0633, 0xFEB1, 0xFEB2, 0xFEB3, 0xFEB4, 2},
    {0x0634, 0xFEB5, 0xFEB6, 0xFEB7, 0xFEB8, 2},
    {0x0635, 0xFEB9, 0xFEBA, 0xFEBB, 0xFEBC, 2},
    {0x0636, 0xFEBD, 0xFEBE, 0xFEBF, 0xFEC0, 2},
    {0x0637, 0xFEC1, 0xFEC2, 0xFEC3, 0xFEC4, 2},
    {0x0638, 0xFEC5, 0xFEC6, 0xFEC7, 0xFEC8, 2},
    {0x0639, 0xFEC9, 0xFECA, 0xFECB, 0xFECC, 2},
    {0x063A, 0xFECD, 0xFECE, 0xFECF, 0xFED0, 2},
    {0x0640, 0x0640, 0x0640, 0x0640, 0x0640, 2},
    {0x0641, 0xFED1, 0xFED2, 0xFED3, 0xFED4, 2},
    {0x0642, 0xFED5, 0xFED6, 0xFED7, 0xFED8, 2},
    {0x0643, 0xFED9, 0xFEDA, 0xFEDB, 0xFEDC, 2},
    {0x0644, 0xFEDD, 0xFEDE, 0xFEDF, 0xFEE0, 2},
    {0x0645, 0xFEE1, 0xFEE2, 0xFEE3, 0xFEE4, 2},
    {0x0646, 0xFEE5, 0xFEE6, 0xFEE7, 0xFEE8, 2},
    {0x0647, 0xFEE9, 0xFEEA, 0xFEEB, 0xFEEC, 2},
    {0x0648, 0xFEED, 0xFEEE, 0x0000, 0x0000, 1},
    {0x0649, 0xFEEF, 0xFEF0, 0x0000, 0x0000, 1},
    {0x064A, 0xFEF1, 0xFEF2, 0xFEF3, 0xFEF4, 2},
};

// Marks that sit on a letter: the joining searches look past them, and reordering gives them the
// level of the letter before.
bool IsArabicTransparentMark(uint32_t c) {
  return (c >= 0x610 && c <= 0x61A) || (c >= 0x64B && c <= 0x65F) || c == 0x670 || (c >= 0x6D6 && c <= 0x6ED);
}

// Only a gate for the shaping pass. It covers whole blocks, so a code may pass here, have no table
// row and stay as it is.
bool NeedsArabicShaping(uint32_t c) {
  return (c >= 0x600 && c <= 0x6FF) || (c >= 0x750 && c <= 0x77F) || (c >= 0x8A0 && c <= 0x8FF) ||
         (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// Answers 0 for a character without a partner, which the caller reads as nothing to do.
uint32_t MirroredBracket(uint32_t c) {
  switch (c) {
    case '(': return ')';
    case ')': return '(';
    case '<': return '>';
    case '>': return '<';
    case '[': return ']';
    case ']': return '[';
    case '{': return '}';
    case '}': return '{';
    default: return 0;
  }
}

}  // namespace

const MGLArabicFormRow *mglArabicFormTable(size_t *count) {
  if (count != nullptr) *count = sizeof(kArabicForms) / sizeof(kArabicForms[0]);
  return kArabicForms;
}

const MGLArabicFormRow *mglFindArabicForm(uint32_t code) {
  const auto *end = kArabicForms + sizeof(kArabicForms) / sizeof(kArabicForms[0]);
  // The search lands on the first row not below the code, so the equality test is needed: 0x063B
  // falls in a gap and lands on the row for 0x0640.
  const auto *row = std::lower_bound(kArabicForms, end, code,
                                     [](const MGLArabicFormRow &r, uint32_t c) { return r.letter < c; });
  return row != end && row->letter == code ? row : nullptr;
}

uint32_t MGLLetterer::GetArabicJoiningType(uint32_t code) {
  // Type 3 is tested before the table and means the searches skip the code. Codes without a row
  // get 0 and break the joining.
  if (IsArabicTransparentMark(code) || code == 0x200D) return 3;
  if (const MGLArabicFormRow *row = mglFindArabicForm(code)) return row->joining;
  return 0;
}

// A false result does not mean the line is unchanged: left-to-right paragraphs with right-to-left
// words are shaped and reordered too. Letters move with their x and y, so visual positions have to
// be assigned after this call.
bool MGLLetterer::ShapeAndReorderLine(uint32_t first, uint32_t count) {
  if (count == 0 || first >= letters_.size()) return false;
  if (layoutContext_ != nullptr && (layoutContext_->flagVertical & 1) != 0) return false;
  count = static_cast<uint32_t>(std::min<uint64_t>(count, letters_.size() - first));
  // This pointer is used to the end, so nothing may be added to or removed from letters_
  // meanwhile.
  MGLLetter *line = letters_.data() + first;
  bool rtl = false, shaping = false;
  for (uint32_t j = 0; j < count; ++j) {
    rtl = rtl || mglIsBidiRightToLeft(line[j].code);
    shaping = shaping || NeedsArabicShaping(line[j].code);
  }
  if (!rtl) return false;

  // Makes a letter again with another code, keeping what it stood for.
  auto remake = [this](MGLLetter &letter, uint32_t code) {
    const uint32_t source = letter.sourceCode, joined = letter.joinedCode;
    MakeLetter(layoutFont_, &letter, &scratch_, code);
    letter.sourceCode = source;
    letter.joinedCode = joined;
  };

  if (shaping) {
    // Joining is judged on this copy of the unshaped codes. Remaking a letter puts a presentation
    // form into line[j].code, which has no table row and would seem to join nothing.
    std::vector<uint32_t> codes(count);
    for (uint32_t j = 0; j < count; ++j) codes[j] = line[j].code;
    auto joiningBefore = [&](uint32_t j) -> uint32_t {
      for (uint32_t p = j; p-- > 0;) {
        if (codes[p] != 0 && GetArabicJoiningType(codes[p]) != 3) return GetArabicJoiningType(codes[p]);
      }
      return 0;
    };
    auto nextLetter = [&](uint32_t j) -> int64_t {
      for (uint32_t p = j + 1; p < count; ++p) {
        if (codes[p] != 0 && GetArabicJoiningType(codes[p]) != 3) return p;
      }
      return -1;
    };
    for (uint32_t j = 0; j < count; ++j) {
      const uint32_t c = codes[j];
      if (c == 0) continue;
      // Only type 2 reaches forward; a preceding type 1 letter such as alef leaves this one
      // unjoined on that side.
      const bool previousJoins = joiningBefore(j) == 2;
      const int64_t next = nextLetter(j);
      // Lam followed by an alef, marks between them ignored, becomes one glyph. The cases hold the
      // final forms and the isolated form is one lower: lam and 0x627 give 0xFEFC after beh, but
      // 0xFEFB at the start of a line.
      if (c == 0x644 && next >= 0) {
        uint32_t ligature = 0;
        switch (codes[next]) {
          case 0x622: ligature = 0xFEF6; break;
          case 0x623: ligature = 0xFEF8; break;
          case 0x625: ligature = 0xFEFA; break;
          case 0x627: ligature = 0xFEFC; break;
          default: break;
        }
        if (ligature != 0) {
          if (!previousJoins) ligature -= 1;
          MGLLetter &alef = line[next];
          const uint32_t alefSource = alef.sourceCode;
          remake(line[j], ligature);
          // Must follow remake, which puts the old joinedCode back.
          line[j].joinedCode = alefSource;
          // The alef stays in the array as an empty letter with no advance, so indices and count
          // hold.
          MGLImageMemory::Release(alef.image);
          alef.image = nullptr;
          alef.code = alef.sourceCode = alef.joinedCode = 0;
          alef.advanceX = alef.advanceY = 0;
          codes[next] = 0;
          // The ligature ends in an alef, which joins nothing after it.
          codes[j] = ligature;
          continue;
        }
      }
      const MGLArabicFormRow *row = mglFindArabicForm(c);
      if (row == nullptr) continue;
      const bool nextJoins = next >= 0 && (GetArabicJoiningType(codes[next]) == 1 ||
                                           GetArabicJoiningType(codes[next]) == 2);
      // For beh, beh, alef (0x628, 0x628, 0x627) this gives initial 0xFE91, medial 0xFE92 and
      // final 0xFE8E.
      uint32_t form = row->isolated;
      if (row->joining == 1 && previousJoins) {
        form = row->final;
      } else if (row->joining == 2) {
        if (previousJoins && nextJoins) {
          form = row->medial;
        } else if (nextJoins) {
          form = row->initial;
        } else if (previousJoins) {
          form = row->final;
        }
      }
      if (form == 0) form = row->isolated;
      if (form != c) remake(line[j], form);
    }
  }

  std::vector<uint32_t> shapedCodes(count);
  for (uint32_t j = 0; j < count; ++j) shapedCodes[j] = line[j].code;
  std::vector<uint8_t> levels(count);
  const int paragraph = mglResolveBidiLevels(shapedCodes.data(), count, levels.data());
  for (uint32_t j = 0; j < count; ++j) {
    // A mark follows its base letter's level, or the reversal below could part the two.
    if (j > 0 && IsArabicTransparentMark(line[j].code)) {
      levels[j] = levels[j - 1];
      continue;
    }
    // Odd levels run right to left, so an opening bracket there has to be drawn as its mirror
    // image.
    if ((levels[j] & 1) != 0) {
      if (const uint32_t partner = MirroredBracket(line[j].code)) remake(line[j], partner);
    }
  }
  const int highest = *std::max_element(levels.begin(), levels.end());
  // From the highest level down, each run at that level or above is reversed. Letters A B 1 2 C
  // with levels 1 1 2 2 1 become A B 2 1 C, then C 1 2 B A, so the number still reads forwards.
  for (int level = highest; level >= 1; --level) {
    for (uint32_t j = 0; j < count;) {
      if (levels[j] < level) {
        ++j;
        continue;
      }
      uint32_t end = j;
      while (end < count && levels[end] >= level) ++end;
      if (end - j > 1) {
        std::reverse(line + j, line + end);
        std::reverse(levels.begin() + j, levels.begin() + end);
      }
      j = end;
    }
  }
  return paragraph == 1;
}

}  // namespace MovenaGL
