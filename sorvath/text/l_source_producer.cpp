/*
 * Keeps source files under a normalised path key, so different spellings of one path can share an
 * entry. Finding and loading both build that key by opening the file and asking for its full path,
 * then look in the map. Texts with no registered file are wrapped in a new source file, remembered
 * by the parser's serial.
 */
#include "sorvath/text/l_source_producer.h"

namespace Sorvath {

LString LSourceProducer::MakeSourceKey(const char32_t *path, LDirectory *dir) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return MakeSourceKeyLocked(path, dir);
}

// Needs m_mutex held by the caller: a std::mutex cannot be locked twice by one thread, so the
// locked operations call this and not MakeSourceKey.
LString LSourceProducer::MakeSourceKeyLocked(const char32_t *path, LDirectory *dir) {
  std::shared_ptr<LPureFile> file;
  if (dir != nullptr) file = dir->OpenFile(path, LPureFile::modeRead);
  if (!file) file = OpenFileGlobal(path, LPureFile::modeRead);
  if (!file) file = m_dirs.OpenFile(path, LPureFile::modeRead);
  std::u32string key;
  if (file) key = file->GetFullPath().Text();
  // A path that nothing opens still gets a key, from its own text.
  if (key.empty() && path != nullptr) key = path;
  for (char32_t &c : key) {
    // Folds ASCII letters only: "Src\A.txt" becomes "src/a.txt".
    if (c >= U'A' && c <= U'Z') c += 32;
    else if (c == U'\\') c = U'/';
  }
  return LString(std::move(key));
}

std::shared_ptr<LSourceFile> LSourceProducer::FindSourceFile(const char32_t *path, LDirectory *dir) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto found = m_mapFiles.find(MakeSourceKeyLocked(path, dir).Text());
  return found != m_mapFiles.end() ? found->second : nullptr;
}

std::shared_ptr<LSourceFile> LSourceProducer::LoadSourceFile(const char32_t *path, LDirectory *dir) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::u32string key = MakeSourceKeyLocked(path, dir).Text();
  auto found = m_mapFiles.find(key);
  if (found != m_mapFiles.end()) return found->second;
  auto file = std::make_shared<LSourceFile>();
  bool loaded = dir != nullptr && file->LoadTextFile(path, dir);
  if (!loaded) loaded = file->LoadTextFile(path, &m_dirs);
  // A failure leaves no entry behind, so the next request tries to load again.
  if (!loaded) return nullptr;
  return m_mapFiles.emplace(key, file).first->second;
}

std::shared_ptr<LSourceFile> LSourceProducer::GetSourceFileOf(LStringParser *parser, bool noRegister) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (parser != nullptr) {
    for (const auto &[key, file] : m_mapFiles) {
      // The parser may itself be a registered file, which is then returned as the shared object
      // instead of being copied.
      if (file.get() == parser) return file;
    }
    auto found = m_mapAnonymous.find(parser->GetSerial());
    if (found != m_mapAnonymous.end()) return found->second;
  }
  auto file = std::make_shared<LSourceFile>(parser != nullptr ? LString(parser->Text()) : LString());
  // A text read from a file outside the registry (a script the tool compiles) keeps its file's
  // name, so an error raised in its code names the file; a text given as such has none.
  if (parser != nullptr) file->m_strFileName = parser->GetFileName();
  if (!noRegister && parser != nullptr) m_mapAnonymous.emplace(parser->GetSerial(), file);
  return file;
}

}  // namespace Sorvath
