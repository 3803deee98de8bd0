/*
 * Turns a file's bytes into the parser's text: the file comes from the given directory or the
 * global opener, is read under a size cap, and its leading bytes choose the decoder.
 */
#include <atomic>

#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/text/l_directory.h"
#include "sorvath/text/l_string_parser.h"

namespace Sorvath {

uint64_t LStringParser::NextSerial() {
  // Relaxed order is enough: the atomic add alone keeps the numbers distinct across threads.
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

LStringParser::LStringParser(const LStringParser &other)
    : LString(other), m_index(other.m_index), m_begin(other.m_begin), m_end(other.m_end) {}

bool LStringParser::LoadTextFile(const char32_t *path, LDirectory *dir) {
  std::shared_ptr<LPureFile> file =
      dir != nullptr ? dir->OpenFile(path, LPureFile::modeRead) : OpenFileGlobal(path, LPureFile::modeRead);
  return file != nullptr && ReadTextFile(file);
}

bool LStringParser::ReadTextFile(const std::shared_ptr<LPureFile> &file) {
  LArrayBufStorage bytes;
  if (!file || !file->ReadAll(bytes, MaxSorvathSourceBytes())) return false;
  SetTextOfFileBytes(bytes.data(), bytes.size());
  return true;
}

void LStringParser::SetTextOfFileBytes(const uint8_t *data, size_t n) {
  if (n > 2 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
    FromUtf8(data + 3, n - 3);
  } else if (n >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    // An odd last byte is dropped: n = 7 gives (7 - 2) / 2 = 2 units, from bytes 2 to 5.
    std::vector<uint16_t> units((n - 2) / 2);
    for (size_t i = 0; i < units.size(); ++i) {
      units[i] = static_cast<uint16_t>(data[2 + 2 * i] | data[3 + 2 * i] << 8);
    }
    FromUtf16(units);
  } else {
    FromUtf8(data, n);
  }
}

}  // namespace Sorvath
