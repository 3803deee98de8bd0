#include "test_assembler.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "vm/core/processor_context.h"
#include "system/string/s_string.h"
#include "system/string/s_string_parser.h"

namespace ruxal_test {

namespace {

using BVSMovena2::InstructionOperand;

std::string Trim(const std::string &s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

std::wstring Widen(const std::string &s) { return std::wstring(s.begin(), s.end()); }

// A register when the whole text is one.
int32_t WholeRegister(const std::string &text) {
  const std::wstring wide = Widen(text);
  SSystem::SStringParser parser(wide.c_str());
  const int32_t r = BVSMovena2::ReadRegisterName(parser);
  if (r < 0) return -1;
  parser.PassSpace();
  return parser.IsEnd() ? r : -1;
}

bool ParseInteger(const std::string &text, int64_t &value) {
  if (text.empty()) return false;
  char *end = nullptr;
  errno = 0;
  const bool negative = text[0] == '-';
  const std::string digits = negative || text[0] == '+' ? Trim(text.substr(1)) : text;
  if (digits.empty() || !std::isdigit(static_cast<unsigned char>(digits[0]))) return false;
  const unsigned long long magnitude = std::strtoull(digits.c_str(), &end, 0);
  if (*end != 0 || errno != 0) return false;
  value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

bool ParseReal(const std::string &text, double &value) {
  if (text.find_first_of(".eE") == std::string::npos || text.rfind("0x", 0) == 0) return false;
  char *end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == 0;
}

bool IsIdentifier(const std::string &text) {
  if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) return false;
  for (char c : text) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) return false;
  }
  return true;
}

// [base + index << scale + disp], terms joined by + or - (a minus belongs to a number).
bool ParseMemory(const std::string &inside, InstructionOperand &o, std::string &error) {
  o.kind = BVSMovena2::kOperandMemory;
  std::string spaced;
  for (char c : inside) {
    if (c == '-') spaced += '+';
    spaced += c;
  }
  bool haveBase = false, haveIndex = false, haveDisplacement = false;
  int64_t displacement = 0;
  size_t at = 0;
  while (true) {
    const size_t next = spaced.find('+', at);
    std::string term = Trim(spaced.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next + 1;
    if (!term.empty()) {
      const size_t shift = term.find("<<");
      const int32_t r = WholeRegister(Trim(term.substr(0, shift)));
      int64_t number;
      if (r >= 0 && shift == std::string::npos && !haveBase) {
        o.baseRegister = r;
        haveBase = true;
      } else if (r >= 0 && !haveIndex) {
        o.indexRegister = r;
        haveIndex = true;
        int64_t s = 0;
        if (shift != std::string::npos && !ParseInteger(Trim(term.substr(shift + 2)), s)) {
          error = "bad scale";
          return false;
        }
        o.scale = static_cast<int32_t>(s);
      } else if (ParseInteger(term, number)) {
        displacement += number;
        haveDisplacement = true;
      } else {
        error = "bad memory term '" + term + "'";
        return false;
      }
    }
    if (next == std::string::npos) break;
  }
  if (!haveBase) {
    error = "memory operand without a base";
    return false;
  }
  o.displacement = static_cast<int32_t>(displacement);
  o.memoryForm = (haveIndex ? 2 : 0) + (haveDisplacement ? 1 : 0);
  return true;
}

bool ParseOperand(const std::string &text, InstructionOperand &o, std::string &label, std::string &error) {
  if (!text.empty() && text.front() == '[') {
    if (text.back() != ']') {
      error = "unclosed '['";
      return false;
    }
    return ParseMemory(text.substr(1, text.size() - 2), o, error);
  }
  const int32_t r = WholeRegister(text);
  int64_t integer;
  double real;
  if (r >= 0) {
    o.kind = BVSMovena2::kOperandRegister;
    o.reg = r;
  } else if (ParseInteger(text, integer)) {
    o.kind = BVSMovena2::kOperandInteger;
    o.integer = integer;
  } else if (ParseReal(text, real)) {
    o.kind = BVSMovena2::kOperandReal;
    o.real = real;
  } else if (text.size() > 1 && text[0] == '@' && IsIdentifier(text.substr(1))) {
    o.kind = BVSMovena2::kOperandSymbol;
    label = text;
  } else if (IsIdentifier(text)) {
    o.kind = BVSMovena2::kOperandLabel;
    label = text;
  } else {
    error = "bad operand '" + text + "'";
    return false;
  }
  return true;
}

}  // namespace

std::string ToUtf8(const std::wstring &text) {
  SSystem::SString s(text.c_str());
  SSystem::SByteArray bytes;
  const char *utf8 = s.GetUTF8(bytes);
  return utf8 != nullptr ? std::string(utf8) : std::string();
}

ParsedLine ParseLine(const std::string &line) {
  ParsedLine parsed;
  const std::string text = Trim(line);
  const size_t space = text.find_first_of(" \t");
  parsed.mnemonic = Widen(text.substr(0, space));
  if (space == std::string::npos) return parsed;
  const std::string rest = text.substr(space + 1);
  // Split at commas outside brackets.
  std::vector<std::string> pieces;
  int depth = 0;
  std::string piece;
  for (char c : rest) {
    if (c == '[') ++depth;
    if (c == ']') --depth;
    if (c == ',' && depth == 0) {
      pieces.push_back(Trim(piece));
      piece.clear();
    } else {
      piece += c;
    }
  }
  pieces.push_back(Trim(piece));
  for (const std::string &p : pieces) {
    InstructionOperand o;
    std::string label;
    if (!ParseOperand(p, o, label, parsed.error)) return parsed;
    parsed.operands.push_back(o);
    parsed.labelNames.push_back(label);
  }
  return parsed;
}

AssembledProgram Assemble(const std::string &source) {
  AssembledProgram program;
  struct Fixup {
    size_t at;          // where the value goes
    size_t start, end;  // the instruction
    std::string label;
    uint8_t opcode;
    int line;
  };
  std::vector<Fixup> fixups;
  size_t lineStart = 0;
  for (int lineNumber = 1; lineStart <= source.size(); ++lineNumber) {
    size_t lineEnd = source.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = source.size();
    std::string line = source.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    const size_t comment = line.find("//");
    if (comment != std::string::npos) line.resize(comment);
    line = Trim(line);
    const auto fail = [&](const std::string &message) {
      program.error = "line " + std::to_string(lineNumber) + ": " + message;
      return program;
    };
    // Labels, possibly followed by an instruction.
    while (true) {
      const size_t colon = line.find(':');
      if (colon == std::string::npos || !IsIdentifier(Trim(line.substr(0, colon)))) break;
      program.labels[Trim(line.substr(0, colon))] = static_cast<uint32_t>(program.code.size());
      line = Trim(line.substr(colon + 1));
    }
    if (line.empty()) continue;
    if (line.rfind("bytes ", 0) == 0) {
      size_t at = 6;
      while (at < line.size()) {
        const size_t end = line.find_first_of(" \t,", at);
        const std::string token = Trim(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        int64_t value;
        if (!token.empty()) {
          if (!ParseInteger(token, value) || value < 0 || value > 255) return fail("bad byte '" + token + "'");
          program.code.push_back(static_cast<uint8_t>(value));
        }
        if (end == std::string::npos) break;
        at = end + 1;
      }
      continue;
    }
    ParsedLine parsed = ParseLine(line);
    if (!parsed.error.empty()) return fail(parsed.error);
    BVSMovena2::EncodedInstruction encoded;
    SSystem::SString message;
    if (BVSMovena2::EncodeInstruction(encoded, message, parsed.mnemonic.c_str(), parsed.operands.data(),
                                      static_cast<int32_t>(parsed.operands.size())) != 0) {
      return fail(ToUtf8(message.GetWideCharArray()));
    }
    const size_t start = program.code.size();
    program.code.insert(program.code.end(), encoded.bytes, encoded.bytes + encoded.length);
    for (const std::string &label : parsed.labelNames) {
      if (!label.empty()) {
        fixups.push_back({start + encoded.tailOffset, start, program.code.size(), label, encoded.bytes[0], lineNumber});
      }
    }
  }
  for (const Fixup &f : fixups) {
    const bool code = f.label[0] == '@';
    const auto found = program.labels.find(code ? f.label.substr(1) : f.label);
    if (found == program.labels.end()) {
      program.error = "line " + std::to_string(f.line) + ": unknown label " + f.label;
      return program;
    }
    const uint32_t target = found->second;
    if (code) {
      const uint64_t address = (uint64_t{BVSMovena2Processor::kFirstCodeSelector} << 32) | target;
      for (int i = 0; i < 8; ++i) program.code[f.at + i] = static_cast<uint8_t>(address >> (8 * i));
      continue;
    }
    // Relative jumps count from the instruction's end; call takes the offset itself.
    const bool relative = f.opcode == 0xD0 || f.opcode == 0xD2 || f.opcode == 0xD3;
    const uint32_t value = relative ? target - static_cast<uint32_t>(f.end) : target;
    for (int i = 0; i < 4; ++i) program.code[f.at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  return program;
}

}  // namespace ruxal_test
