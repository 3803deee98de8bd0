/*
 * Helpers shared by statement handlers: a context test, a one-character match, and a guard pairing
 * OpenNest with CloseNest. The guard also raises the compiler's statement depth while it lives, so
 * recursion through nested statements stops at kMaxCompoundDepth.
 */
#include "sorvath/compiler/statements/statement_support.h"

#include "sorvath/text/l_string_parser.h"

namespace Sorvath::statements {

bool HasCodeContext(const LCompiler &compiler) {
  return compiler.m_spContext && compiler.m_spContext->m_spCode && compiler.m_spContext->m_spNest;
}

bool TakeChar(LStringParser &source, char32_t c) {
  if (!source.SkipSpace() || source.CurrentChar() != c) return false;
  source.SkipIndex(1);
  return true;
}

NestGuard::NestGuard(LCompiler &compiler, int32_t type) : m_compiler(compiler) {
  // Statements such as "if (a) if (a) ..." recurse once per level: bound them like blocks.
  if (compiler.m_nStatementDepth >= kMaxCompoundDepth) {
    compiler.OnError(kTooComplex, nullptr, nullptr);
    return;
  }
  ++compiler.m_nStatementDepth;
  m_bCounted = true;
  m_spNest = compiler.OpenNest(type);
}

NestGuard::~NestGuard() {
  Close();
  // A refused guard never raised the depth, so it must not lower it.
  if (m_bCounted) --m_compiler.m_nStatementDepth;
}

void NestGuard::Close() {
  if (!m_spNest) return;
  // Emptying the member before CloseNest makes a second Close, such as the destructor's, do
  // nothing.
  std::shared_ptr<LCompiler::CodeNest> nest = std::move(m_spNest);
  m_spNest.reset();
  m_compiler.CloseNest(nest);
}

}  // namespace Sorvath::statements
