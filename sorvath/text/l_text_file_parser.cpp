/*
 * Name, folder and cursor range are replaced only after a read has succeeded.
 */
#include "sorvath/text/l_text_file_parser.h"

namespace Sorvath {

bool LTextFileParser::LoadTextFile(const char32_t *path, LDirectory *dir) {
  std::shared_ptr<LDirectory> parent;
  if (!LStringParser::LoadTextFile(path, nullptr)) {
    if (dir == nullptr || !LStringParser::LoadTextFile(path, dir)) return false;
    // Only a file found through `dir` gets a parent directory; a globally opened one leaves it
    // null.
    parent = dir->Duplicate();
  }
  m_end = m_str.size();
  m_index = 0;
  m_begin = 0;
  const LString fileName(path);
  m_pDirectory = std::make_shared<LSubDirectory>(std::move(parent), FolderOfPath(fileName));
  m_strFileName = fileName;
  return true;
}

}  // namespace Sorvath
