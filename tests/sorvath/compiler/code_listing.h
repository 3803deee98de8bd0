// A compiler whose diagnostics a test reads back, a function context with a code buffer, and
// words compared as listings.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "sorvath/compiler/l_compiler.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/vm/l_code_buffer.h"
#include "sorvath/vm/word_fusion.h"

namespace sorvath_test {

struct Diagnostic {
  int code;
  int level;  // 0 for an error
  std::u32string text0 = U"";
  std::u32string text1 = U"";
  bool operator==(const Diagnostic &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const Diagnostic &d) {
  out << (d.level == 0 ? "error " : "warning ") << d.code;
  if (d.level != 0) out << " (level " << d.level << ")";
  if (!d.text0.empty()) out << " '" << d.text0.size() << " chars'";
  return out;
}

// Records every diagnostic, not only a statement's first; the first still marks the statement.
class RecordingCompiler : public Sorvath::LCompiler {
 public:
  void OnError(uint32_t code, const char32_t *text0, const char32_t *text1) override {
    m_diagnostics.push_back({static_cast<int>(code), 0, Text(text0), Text(text1)});
    ++m_nErrorCount;
    if (m_nPendingError == 0) m_nPendingError = code;
  }
  void OnWarning(uint32_t code, int level, const char32_t *text0, const char32_t *text1) override {
    m_diagnostics.push_back({static_cast<int>(code), level, Text(text0), Text(text1)});
  }
  static std::u32string Text(const char32_t *text) { return text != nullptr ? text : U""; }
  std::vector<Diagnostic> m_diagnostics;
};

struct Line {
  int opcode;
  int op1 = 0;
  int op2 = 0;
  int op3 = 0;
  int32_t imm32 = 0;
  int64_t imm64 = 0;
  bool operator==(const Line &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const Line &l) {
  return out << "{" << l.opcode << ", " << l.op1 << ", " << l.op2 << ", " << l.op3 << ", "
             << l.imm32 << ", " << l.imm64 << "}";
}

// The words as the compiler wrote them, before finished code was fused.
inline std::vector<Line> Listing(const Sorvath::LCodeBuffer &code) {
  std::vector<Line> out;
  for (const auto &fused : code.m_code) {
    const Sorvath::LCodeBuffer::Word w = Sorvath::UnfusedWord(fused);
    out.push_back({w.opcode, w.op1, w.op2, w.op3, w.imm32, w.imm64});
  }
  return out;
}

// A function context with a code buffer and no prologue.
class CodegenTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void Reset() {
    m_compiler.m_diagnostics.clear();
    m_compiler.m_nPendingError = 0;
    m_compiler.m_spContext = std::make_shared<Sorvath::LCompiler::Context>();
    m_compiler.m_spContext->m_spCode = std::make_shared<Sorvath::LCodeBuffer>();
  }

  Sorvath::LCompiler::Context &Ctx() { return *m_compiler.m_spContext; }
  std::vector<Sorvath::LCodeBuffer::Word> &Code() { return Ctx().m_spCode->m_code; }
  std::vector<Line> Words() { return Listing(*Ctx().m_spCode); }
  std::vector<Diagnostic> &Diagnostics() { return m_compiler.m_diagnostics; }
  // A stack entry of the type that the caller keeps (or, with keep false, only the stack holds).
  std::shared_ptr<Sorvath::LExprValue> Push(bool keep = true,
                                            int32_t type = Sorvath::LType::typeInt32) {
    auto value = std::make_shared<Sorvath::LExprValue>();
    value->m_type = Sorvath::LType(type);
    Ctx().m_vecStack.push_back(value);
    return keep ? value : nullptr;
  }

  RecordingCompiler m_compiler;
};

}  // namespace sorvath_test
