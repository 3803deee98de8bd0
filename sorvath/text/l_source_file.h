// A source file: its white-space skips also step over comments, keeping the text of the
// comments just read as documentation for the next declaration.
#pragma once

#include <cstdint>
#include <vector>

#include "sorvath/text/l_text_file_parser.h"

namespace Sorvath {

class LCodeBuffer;

class LSourceFile : public LTextFileParser {
 public:
  struct CodeRange {
    LCodeBuffer *pCode;
    uint64_t iBegin;
    uint64_t iEnd;
  };

  using LTextFileParser::LTextFileParser;
  using LTextFileParser::operator=;

  bool PassSpace() override;
  bool PassSpaceInLine() override;

  LString m_strComment;
  std::vector<CodeRange> m_vecCodeRanges;

 private:
  enum class Step { kToken, kComment, kLineComment, kSpace };
  // Reads what is at the position: a comment (collected), white space, or the start of a
  // token (nothing consumed).
  Step ReadStep(bool &read, bool inLine);
  void AppendComment(uint64_t from, uint64_t to);
};

}  // namespace Sorvath
