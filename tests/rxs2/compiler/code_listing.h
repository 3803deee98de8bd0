// Compiled code as text for the compiler tests: one line per instruction, mnemonic and
// operands ("%n" registers, "*n" constants, jump targets as code indexes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/vm/rxs_code_format.h"

namespace rxs2test {

// `from`..`to` (words) of the code; jump operands are word distances until the finishing
// pass, byte distances after it.
inline std::vector<std::string> Listing(const RXS::tRXSInterCodeContext &c, bool finished, int32_t from = 0,
                                        int32_t to = -1) {
  using namespace RXS;
  const std::vector<int32_t> &code = c.CodeWords;
  if (to < 0) to = int32_t(code.size());
  std::vector<std::string> lines;
  int32_t at = from;
  while (at < to) {
    size_t length = InstructionLength(code.data() + at, size_t(to - at));
    if (length == 0) {
      lines.push_back("bad word " + std::to_string(code[size_t(at)]));
      break;
    }
    const tRXSOpcodeInfo &info = OpcodeInfo(code[size_t(at)]);
    std::string line = info.mnemonic;
    int32_t w = at + 1;
    const char *separator = " ";
    for (const char *k = info.operands; *k; ++k) {
      line += separator;
      separator = ", ";
      if (*k == kOperandArguments) {
        int32_t a = code[size_t(w++)];
        if (a == kArgumentsOmitted) {
          line += "...";
        } else if (a == kArgumentsExpanded) {
          int32_t n = code[size_t(w++)];
          line += "expand " + std::to_string(n);
          for (int32_t i = 0; i < n; ++i, w += 2)
            line += " " + std::to_string(code[size_t(w)]) + ":%" + std::to_string(OperandNumber(code[size_t(w) + 1]));
        } else {
          line += "args " + std::to_string(a);
          for (int32_t i = 0; i < a; ++i) line += " %" + std::to_string(OperandNumber(code[size_t(w++)]));
        }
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
