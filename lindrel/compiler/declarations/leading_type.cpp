// A line that starts with a type and has no statement word is read twice: the statement
// reads its type to tell a declaration from an expression, and the declaration reads it again
// from the same place. The first reading's record is handed on when reading those words again
// can only give the same record: plain names, "::" and pointer marks. Anything that could
// instantiate a template, evaluate an array size, read a function type or warn about a
// reference is read again as before.
#include "lindrel/compiler/front/bvs_compiler.h"

bool BVSCompiler::IsPlainLeadingType(const BVSSourceStream& statement, std::uint32_t start, std::uint32_t end) {
  const wchar_t* text = statement.GetText();
  if (text == nullptr || end <= start || end > statement.GetLength()) return false;
  for (std::uint32_t i = start; i < end; ++i) {
    const wchar_t c = text[i];
    const bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                       c == L'_' || c == L'@' || c == L':' || c == L'*' || c == L' ' || c == L'\t' ||
                       static_cast<std::uint32_t>(c) >= 0x80;
    if (!plain) return false;
  }
  return true;
}

const char* BVSCompiler::ReadLeadingType(BVSTypeInfo& record, BVSSourceStream& statement, ELeadingType& handed) {
  if (handed.statement == &statement && handed.start == statement.GetPosition()) {
    record = std::move(handed.type);
    statement.SetPosition(handed.end);
    handed.statement = nullptr;
    return nullptr;
  }
  return ParseTypeDescription(record, statement);
}
