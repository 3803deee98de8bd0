// The cursor over Calmeth source: the system's text cursor with the language's own token
// classes.
#pragma once

#include <cstdint>

#include "system/string/s_string_parser.h"

namespace Calmeth {

class CMSourceParser : public SSystem::SStringParser {
  BSL_DECLARE_RUNTIME_CLASS(CMSourceParser)

 public:
  using SStringParser::SStringParser;

  // Steps over one token: 0 a word, 1 an operator run or one of the few fixed multi-unit
  // operators, 2 a single-unit mark; -1 without moving at white space or the end.
  int32_t PassToken() override;

  static bool IsOperatorUnit(uint32_t u);
  static bool IsSingleMarkUnit(uint32_t u);
};

}  // namespace Calmeth
