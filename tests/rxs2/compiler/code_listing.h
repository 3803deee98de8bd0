// A short listing of a context's code for tests: one instruction a line, registers as %n,
// data operands as the constant's value, jumps as their target's code index.
#pragma once

#include <fmt/format.h>

#include <string>

#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/vm/rxs_code_format.h"
#include "rxs_test_support.h"

namespace rxs2test {

inline std::string ConstantText(const RXS::tRXSVariant &v) {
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
    if (length == 0) return out + "<bad code>";
    const tRXSOpcodeInfo &info = OpcodeInfo(code[at]);
    std::string line = info.mnemonic;
    size_t word = at + 1;
    for (const char *k = info.operands; *k && word < at + length; ++k) {
      int32_t w = code[word];
      switch (*k) {
        case kOperandRegister: line += fmt::format(" %{}", w / kOperandScale); ++word; break;
        case kOperandData: {
          int32_t index = w / kOperandScale;
          line += " " + (index >= 0 && index < c.ConstantCount() ? ConstantText(c.ConstantAt(index)) : "?");
          ++word;
          break;
        }
        case kOperandJump:
          line += fmt::format(" @{}", int64_t(at) + (finished ? w / kCodeWordBytes : w));
          ++word;
          break;
        case kOperandCount: line += fmt::format(" {}", w); ++word; break;
        case kOperandArguments:
          for (; word < at + length; ++word) line += fmt::format(" {}", code[word]);
          break;
      }
    }
    out += (out.empty() ? "" : "; ") + line;
    at += length;
  }
  return out;
}

}  // namespace rxs2test
