/*
 * Turns a context's code words into readable text, handed line by line to a callback. Disassemble
 * walks from one instruction to the next, maps each position back to a source line and emits the
 * source lines reached before the instruction itself. InstructionText picks the layout by opcode
 * and reports which word names a constant, so that the caller can append its value. Registers and
 * constant indexes go through N before printing; counts, kinds and jump distances are read in
 * their own units.
 */
#include "rxs2/vm/rxs_disassembler.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs2/vm/rxs_code_format.h"

namespace RXS {

namespace {

int32_t N(int32_t word) { return word / kOperandScale; }

// Expects `words` at the argument count, and closes the parenthesis the caller's format opened. A
// plain count is followed by that many registers; the expanded form has a count of its own and
// then (kind, register) pairs, pair i at words 2 + 2i and 3 + 2i.
std::string ArgumentList(const int32_t *words) {
  std::string s;
  const int32_t a = words[0];
  if (a == kArgumentsOmitted) {
    s = "...";
  } else if (a == kArgumentsExpanded) {
    for (int32_t i = 0; i < words[1]; ++i) {
      if (i) s += ", ";
      const int32_t kind = words[2 + 2 * i], reg = N(words[3 + 2 * i]);
      if (kind == kArgumentPlain) s += fmt::format("%{}", reg);
      else if (kind == kArgumentExpandArray) s += fmt::format("%{}*", reg);
      else if (kind == kArgumentExpandUnnamed) s += "*";
    }
  } else {
    for (int32_t i = 0; i < a; ++i) s += (i ? ", " : "") + fmt::format("%{}", N(words[1 + i]));
  }
  return s + ")";
}

// The instruction's text, and the word naming its data constant (0 for none).
std::string InstructionText(const int32_t *w, int32_t position, int &dataWord) {
  const int32_t op = w[0];
  dataWord = 0;
  if (!IsValidOpcode(op)) return fmt::sprintf("unknown instruction %d", op);
  const char *m = OpcodeMnemonic(op);
  // Each operator here has four consecutive opcodes, so the remainder is the form and `op - form`
  // the opcode that names the family: VM_INC + 6 is form 2 of the family at VM_INC + 4.
  if (op >= VM_INC && op <= VM_MULP) {
    const int32_t form = (op - VM_INC) % 4;
    const bool step = op < VM_LOR;
    const std::string base = OpcodeMnemonic(op - form);
    switch (form) {
      case kFamilyRegister:
        return step ? fmt::sprintf("%s %%%d", base, N(w[1])) : fmt::sprintf("%s %%%d, %%%d", base, N(w[1]), N(w[2]));
      case kFamilyByName:
        dataWord = 3;
        return step ? fmt::sprintf("%spd %%%d, %%%d.*%d", base, N(w[1]), N(w[2]), N(w[3]))
                    : fmt::sprintf("%spd %%%d, %%%d.*%d, %%%d", base, N(w[1]), N(w[2]), N(w[3]), N(w[4]));
      case kFamilyByKey:
        return step ? fmt::sprintf("%spi %%%d, %%%d.%%%d", base, N(w[1]), N(w[2]), N(w[3]))
                    : fmt::sprintf("%spi %%%d, %%%d.%%%d, %%%d", base, N(w[1]), N(w[2]), N(w[3]), N(w[4]));
      default:
        return step ? fmt::sprintf("%sp %%%d, %%%d", base, N(w[1]), N(w[2]))
                    : fmt::sprintf("%sp %%%d, %%%d, %%%d", base, N(w[1]), N(w[2]), N(w[3]));
    }
  }
  switch (op) {
    case VM_NOP: case VM_NF: case VM_RET: case VM_EXTRY: case VM_REGMEMBER: case VM_DEBUGGER: return m;
    case VM_CONST: dataWord = 2; return fmt::sprintf("const %%%d, *%d", N(w[1]), N(w[2]));
    // The second operand is a plain count, not scaled: first register -5 with count 3 prints
    // %-5-%-3.
    case VM_CCL: return fmt::sprintf("ccl %%%d-%%%d", N(w[1]), N(w[1]) + w[2] - 1);
    case VM_CP: case VM_CEQ: case VM_CDEQ: case VM_CLT: case VM_CGT: case VM_CHKINS: case VM_SETP: case VM_GETP:
    case VM_CHGTHIS: case VM_ADDCI:
      return fmt::sprintf("%s %%%d, %%%d", m, N(w[1]), N(w[2]));
    // The distance is in bytes from the jump's own first word: at position 40, one of -12 code
    // words prints 000000028.
    case VM_JF: case VM_JNF: case VM_JMP: return fmt::sprintf("%s %09d", m, position + w[1] / kCodeWordBytes);
    case VM_TYPEOFD: case VM_GPD: case VM_GPDS: case VM_DELD:
      dataWord = 3;
      return fmt::sprintf("%s %%%d, %%%d.*%d", m, N(w[1]), N(w[2]), N(w[3]));
    case VM_TYPEOFI: case VM_GPI: case VM_GPIS: case VM_DELI:
      return fmt::sprintf("%s %%%d, %%%d.%%%d", m, N(w[1]), N(w[2]), N(w[3]));
    case VM_SPD: case VM_SPDE: case VM_SPDEH: case VM_SPDS:
      dataWord = 2;
      return fmt::sprintf("%s %%%d.*%d, %%%d", m, N(w[1]), N(w[2]), N(w[3]));
    case VM_SPI: case VM_SPIE: case VM_SPIS: return fmt::sprintf("%s %%%d.%%%d, %%%d", m, N(w[1]), N(w[2]), N(w[3]));
    case VM_CALL: case VM_NEW: return fmt::sprintf("%s %%%d, %%%d(", m, N(w[1]), N(w[2])) + ArgumentList(w + 3);
    case VM_CALLD:
      dataWord = 3;
      return fmt::sprintf("calld %%%d, %%%d.*%d(", N(w[1]), N(w[2]), N(w[3])) + ArgumentList(w + 4);
    case VM_CALLI: return fmt::sprintf("calli %%%d, %%%d.%%%d(", N(w[1]), N(w[2]), N(w[3])) + ArgumentList(w + 4);
    // The second operand is the exception's register; 0 there means the catch keeps no value.
    case VM_ENTRY: return fmt::sprintf("entry %09d, %%%d", position + w[1] / kCodeWordBytes, N(w[2]));
    default: return fmt::sprintf("%s %%%d", m, N(w[1]));
  }
}

std::u16string Wide(const std::string &s) { return tRXSString(s).ToU16(); }

}  // namespace

// `start` must be the first word of an instruction, as nothing realigns the walk after it.
void Disassemble(tRXSInterCodeContext &c, int32_t start, int32_t end,
                 const std::function<void(const std::u16string &)> &output) {
  const int32_t length = c.CodeLength();
  if (end <= 0 || end > length) end = length;
  tRXSScriptBlock *block = c.OwnerBlock;
  // `current` is the next source line to show, -1 before the first; `previous` is the last
  // instruction's line.
  int32_t current = -1, previous = -1;
  auto sourceLine = [&](int32_t line) {
    std::u16string text = u"Bytecode.";
    if (block && !block->Text().empty()) {
      // A line before the block's offset wraps to a huge index, fails the bounds test and leaves
      // the text empty.
      const size_t index = size_t(line - block->LineOffset());
      text.clear();
      if (index < block->LineStarts().size() && index < block->LineLengths().size()) {
        const size_t from = size_t(block->LineStarts()[index]);
        const size_t count = size_t(block->LineLengths()[index]);
        const std::u16string &all = block->Text();
        if (from < all.size()) text = all.substr(from, count);
        text = text.substr(0, text.find(u'\0'));
      }
    }
    const std::string narrow = Utf16ToUtf8(text.c_str());
    output(Wide(line < 0 ? fmt::format("#{} {}", "", narrow) : fmt::format("#{}({}) {}", "", line + 1, narrow)));
  };
  for (int32_t p = start; p < end;) {
    // The block counts lines from 1; the listing works with indexes from 0.
    const int32_t line = block ? block->SourcePositionToLine(c.CodePositionToSourcePosition(p)) - 1 : 0;
    if (current == -1 || current <= line) {
      if (current == -1) current = line;
      const int32_t gap = line - current;
      // A gap of three or more shows only the last three lines: from 10 to 20, `current` skips to
      // 18 and ends at 21.
      while (current <= line) {
        if (gap < 3 || line - current <= 2) sourceLine(current++);
        else current = line - 2;
      }
    } else if (line != previous) {
      // Code going back to an earlier line repeats that line alone and leaves `current` as it was.
      sourceLine(line);
    }
    previous = line;
    // CodeWords, not RunWords: those hold fused opcodes and operands scaled to bytes, which N
    // would misread.
    const int32_t *w = c.CodeWords.data() + p;
    int dataWord = 0;
    std::string text = InstructionText(w, p, dataWord);
    std::string out = fmt::format("{} {}", p, text);
    if (dataWord && !c.Constants.empty()) {
      const int32_t index = N(w[dataWord]);
      if (index >= 0 && size_t(index) < c.Constants.size())
        out += fmt::format("\t// *{} = {}", index,
                           Utf16ToUtf8(c.Constants[size_t(index)].AsReadableText(512).c_str()));
    }
    output(Wide(out));
    // Measured against the whole code, not `end`, so an instruction that starts before `end` is
    // stepped over whole.
    const size_t words = InstructionLength(w, size_t(length - p));
    // A length of 0 still moves one word on, so the walk ends.
    p += words ? int32_t(words) : 1;
  }
}

}  // namespace RXS
