// A short listing of a context's code for tests: one instruction a line, registers as %n,
// data operands as the constant's value, jumps as their target's code index.
#pragma once

#include <fmt/format.h>

#include <string>
#include <vector>

#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/vm/rxs_code_format.h"
#include "rxs_test_support.h"

namespace rxs2test {

inline std::string ConstantText(const RXS::tRXSVariant &v) {
  // The r after a real keeps it apart from an integer that prints with the same digits, and the
  // quotes keep the text '1' apart from both. An object constant with no object behind it prints
  // as null.
  switch (v.Type()) {
    case RXS::tRXSVariant::kInteger: return fmt::format("{}", v.Integer());
    case RXS::tRXSVariant::kReal: return fmt::format("{}r", v.Real());
    case RXS::tRXSVariant::kString: return "'" + U8(v.AsStringValue()) + "'";
    case RXS::tRXSVariant::kObject: return v.Object() ? "object" : "null";
    case RXS::tRXSVariant::kOctet: return "octet";
    default: return "void";
  }
}

// Jumps are read as finished (byte distances) when `finished`, else as word distances.
inline std::string Listing(const RXS::tRXSInterCodeContext &c, bool finished = true) {
  using namespace RXS;
  std::string out;
  const int32_t *code = c.CodeWords.data();
  size_t n = c.CodeWords.size();
  for (size_t at = 0; at < n;) {
    size_t length = InstructionLength(code + at, n - at);
    // A length of 0 means that the next instruction cannot be found, so the listing ends here and
    // keeps what was read so far.
    if (length == 0) return out + "<bad code>";
    const tRXSOpcodeInfo &info = OpcodeInfo(code[at]);
    std::string line = info.mnemonic;
    size_t word = at + 1;
    // The operand string names the kind of each operand in order; the bound on word keeps the loop
    // inside this instruction.
    for (const char *k = info.operands; *k && word < at + length; ++k) {
      int32_t w = code[word];
      switch (*k) {
        case kOperandRegister: line += fmt::format(" %{}", w / kOperandScale); ++word; break;
        case kOperandData: {
          int32_t index = w / kOperandScale;
          // An index outside the constants prints as "?" and is not looked up, so faulty code can
          // still be listed.
          line += " " + (index >= 0 && index < c.ConstantCount() ? ConstantText(c.ConstantAt(index)) : "?");
          ++word;
          break;
        }
        case kOperandJump:
          // Distances count from the first word of the jump itself, not from the instruction after
          // it: a jump at word 3 with a distance of 8 words prints @11.
          line += fmt::format(" @{}", int64_t(at) + (finished ? w / kCodeWordBytes : w));
          ++word;
          break;
        case kOperandCount: line += fmt::format(" {}", w); ++word; break;
        case kOperandArguments:
          // The list is printed as raw words, markers and unscaled registers included; CodeLines
          // below spells it out.
          for (; word < at + length; ++word) line += fmt::format(" {}", code[word]);
          break;
      }
    }
    out += (out.empty() ? "" : "; ") + line;
    at += length;
  }
  return out;
}

// The same code one instruction a string, constants by index ("*n") and argument lists
// spelled out ("args 2 %1 %2", "...", "expand 1 2:%0"), for `from`..`to` (words) of the code; jump operands are word distances until the finishing
// pass, byte distances after it.
inline std::vector<std::string> CodeLines(const RXS::tRXSInterCodeContext &c, bool finished, int32_t from = 0,
                                        int32_t to = -1) {
  using namespace RXS;
  const std::vector<int32_t> &code = c.CodeWords;
  // A negative end stands for the end of the code. The start must be the first word of an
  // instruction, as nothing here can tell an operand from an opcode.
  if (to < 0) to = int32_t(code.size());
  std::vector<std::string> lines;
  int32_t at = from;
  while (at < to) {
    // Measured against `to` and not the end of the code, so an instruction that the range cuts
    // through is reported as a bad word.
    size_t length = InstructionLength(code.data() + at, size_t(to - at));
    if (length == 0) {
      lines.push_back("bad word " + std::to_string(code[size_t(at)]));
      break;
    }
    const tRXSOpcodeInfo &info = OpcodeInfo(code[size_t(at)]);
    std::string line = info.mnemonic;
    // w walks over the operands while `at` stays on the opcode, because jump targets are reckoned
    // from there.
    int32_t w = at + 1;
    const char *separator = " ";
    for (const char *k = info.operands; *k; ++k) {
      line += separator;
      separator = ", ";
      if (*k == kOperandArguments) {
        // The first word of the list is either one of the two markers or the plain number of
        // arguments.
        int32_t a = code[size_t(w++)];
        if (a == kArgumentsOmitted) {
          line += "...";
        } else if (a == kArgumentsExpanded) {
          int32_t n = code[size_t(w++)];
          line += "expand " + std::to_string(n);
          // A pair is a word printed as it stands and then a register, so w moves on by 2: the
          // words 1 and register 2 print as "1:%2".
          for (int32_t i = 0; i < n; ++i, w += 2)
            line += " " + std::to_string(code[size_t(w)]) + ":%" + std::to_string(OperandNumber(code[size_t(w) + 1]));
        } else {
          line += "args " + std::to_string(a);
          for (int32_t i = 0; i < a; ++i) line += " %" + std::to_string(OperandNumber(code[size_t(w++)]));
        }
        // The list has already consumed its words; going on would take one word more as an
        // ordinary operand.
        continue;
      }
      int32_t word = code[size_t(w++)];
      switch (*k) {
        case kOperandRegister: line += "%" + std::to_string(OperandNumber(word)); break;
        case kOperandData: line += "*" + std::to_string(OperandNumber(word)); break;
        case kOperandJump: line += "@" + std::to_string(at + (finished ? word / kCodeWordBytes : word)); break;
        default: line += std::to_string(word); break;
      }
    }
    lines.push_back(line);
    // The step uses the measured length and not w, so both listings find instruction starts in the
    // same way.
    at += int32_t(length);
  }
  return lines;
}

inline std::string Joined(const std::vector<std::string> &lines) {
  std::string s;
  for (const std::string &l : lines) s += (s.empty() ? "" : "; ") + l;
  return s;
}

}  // namespace rxs2test
