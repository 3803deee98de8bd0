// The registry of a machine's source files: every file it loaded, read once, and the source
// files made for texts compiled without a file. Two threads may compile on one machine, so
// every operation takes the registry's lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "sorvath/objects/object.h"
#include "sorvath/text/l_directory.h"
#include "sorvath/text/l_source_file.h"

namespace Sorvath {

class LSourceProducer : public Object {
 public:
  LString MakeSourceKey(const char32_t *path, LDirectory *dir);
  std::shared_ptr<LSourceFile> FindSourceFile(const char32_t *path, LDirectory *dir);
  std::shared_ptr<LSourceFile> LoadSourceFile(const char32_t *path, LDirectory *dir);
  std::shared_ptr<LSourceFile> GetSourceFileOf(LStringParser *parser, bool noRegister);

  std::map<std::u32string, std::shared_ptr<LSourceFile>> m_mapFiles;
  // By the parser's serial, not its address: a later parser at the same address is another.
  std::map<uint64_t, std::shared_ptr<LSourceFile>> m_mapAnonymous;
  LDirectories m_dirs;

 private:
  LString MakeSourceKeyLocked(const char32_t *path, LDirectory *dir);
  std::mutex m_mutex;
};

}  // namespace Sorvath
