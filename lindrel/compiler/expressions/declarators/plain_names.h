// The test that tells an expression's name that the declarator reader would leave as it is,
// shared by that reader and by the primary-word reader, which skips the call for it.
#pragma once

#include <cstdint>

#include "lindrel/compiler/front/bvs_compiler.h"

// Whether "::" (and not the start of "::=") comes next after spaces, the characters up to 32
// as the source stream passes them; the position does not move.
inline bool ScopeColonsFollow(const BVSSourceStream& stream) {
  const wchar_t* const text = stream.GetText();
  const std::uint32_t length = stream.GetLength();
  std::uint32_t at = stream.GetPosition();
  while (at < length && static_cast<std::uint32_t>(text[at]) <= 32) ++at;
  if (at + 1 >= length || text[at] != L':' || text[at + 1] != L':') return false;
  return !(at + 2 < length && text[at + 2] == L'=');
}

inline bool BVSCompiler::IsPlainExpressionName(const EQualifiedName& name, const BVSSourceStream& stream) const {
  return (Options & kCStyleBasicType) == 0 && TemplateDefinitions.GetLength() == 0 &&
         !(name.Name.GetLength() == 8 && name.Name == L"typename") && !ScopeColonsFollow(stream);
}
