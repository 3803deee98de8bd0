// Compiles one expression text on a fresh module and hands back the message, the operand and
// the code the expression wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/recording_compiler.h"

namespace compilertest {

struct Compiled {
  std::string message;  // empty on success
  BVSTypeInfo operand;
  std::vector<std::uint8_t> code;
  std::uint32_t stopped = 0;  // stream position afterwards
};

inline std::vector<std::uint8_t> CodeFrom(BVSExecutionImageCompiler& out, std::uint32_t from) {
  const std::uint8_t* data = out.GetCode().GetData();
  if (data == nullptr || out.GetCodeLength() <= from) return {};
  return std::vector<std::uint8_t>(data + from, data + out.GetCodeLength());
}

inline Compiled CompileExpression(RecordingCompiler& c, const wchar_t* text, const wchar_t* terminators = nullptr) {
  Compiled out;
  BVSSourceStream stream(text);
  const std::uint32_t before = c.Output->GetCodeLength();
  const char* m = c.ParseExpression(out.operand, stream, 0, terminators);
  if (m != nullptr) out.message = m;
  out.code = CodeFrom(*c.Output, before);
  out.stopped = stream.GetPosition();
  return out;
}

}  // namespace compilertest
