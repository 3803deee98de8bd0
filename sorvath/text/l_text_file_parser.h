// A parser over a loaded text file that remembers the file's name and folder, against which
// relative paths met in the file are resolved.
#pragma once

#include <memory>

#include "sorvath/text/l_directory.h"
#include "sorvath/text/l_string_parser.h"

namespace Sorvath {

class LTextFileParser : public LStringParser {
 public:
  using LStringParser::LStringParser;
  using LStringParser::operator=;

  // The global opener first; then `dir` when given. The folder of the path becomes the
  // parser's directory.
  bool LoadTextFile(const char32_t *path, LDirectory *dir);

  LString GetFileName() const override { return m_strFileName; }
  std::shared_ptr<LDirectory> GetDirectory() const override { return m_pDirectory; }

  std::shared_ptr<LDirectory> m_pDirectory;
  LString m_strFileName;
};

}  // namespace Sorvath
