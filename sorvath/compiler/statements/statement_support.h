// What the keyword statements share: their diagnostics, the code-context test, and the guard
// that closes a statement's nest on every path.
#pragma once

#include <cstdint>
#include <memory>

#include "sorvath/compiler/l_compiler.h"

namespace Sorvath::statements {

inline constexpr uint32_t kLabelTwice = 29;
inline constexpr uint32_t kTooComplex = 38;
inline constexpr uint32_t kBadName = 57;
inline constexpr uint32_t kParenNotClosed = 60;
inline constexpr uint32_t kBraceNotClosed = 62;
inline constexpr uint32_t kFetchAddrResult = 117;
inline constexpr uint32_t kNoSemicolon = 127;
inline constexpr uint32_t kNoVoidSemicolon = 128;
inline constexpr uint32_t kNotFound = 129;
inline constexpr uint32_t kNoProcedureHere = 139;
inline constexpr uint32_t kCaseOutside = 141;
inline constexpr uint32_t kDefaultOutside = 142;
inline constexpr uint32_t kCannotBreak = 143;
inline constexpr uint32_t kCannotContinue = 144;
inline constexpr uint32_t kCannotThrow = 145;
inline constexpr uint32_t kCannotCatch = 146;
inline constexpr uint32_t kCannotLock = 147;
inline constexpr uint32_t kEmptyBody = 169;

// Operator rows the statements build with.
inline constexpr int32_t kEqualsOperator = 11;
inline constexpr int32_t kLessOperator = 14;

// Compound statements open inside one another at most this deep.
inline constexpr uint32_t kMaxCompoundDepth = 256;

// A function context with a code buffer and a current nest.
bool HasCodeContext(const LCompiler &compiler);

// Consumes `c` after blanks; false (nothing consumed) when another character follows.
bool TakeChar(LStringParser &source, char32_t c);

// Holds the nest of one compound statement; closes it once, at Close or when the handler
// leaves. Counts the statement against the nesting bound: a refused one opens no nest.
class NestGuard {
 public:
  NestGuard(LCompiler &compiler, int32_t type);
  ~NestGuard();
  NestGuard(const NestGuard &) = delete;
  NestGuard &operator=(const NestGuard &) = delete;

  // False when the statement is nested too deep (reported); no nest is open then.
  bool IsOpen() const { return m_spNest != nullptr; }
  LCompiler::CodeNest &operator*() const { return *m_spNest; }
  LCompiler::CodeNest *operator->() const { return m_spNest.get(); }
  const std::shared_ptr<LCompiler::CodeNest> &Get() const { return m_spNest; }
  void Close();

 private:
  LCompiler &m_compiler;
  std::shared_ptr<LCompiler::CodeNest> m_spNest;
  bool m_bCounted = false;
};

}  // namespace Sorvath::statements
