/*
 * Turns the zero-ended texts of a chunk into string objects and back. The reader gathers the whole
 * body as 16-bit units before splitting it, so a text may straddle two slices.
 */
#include "scene3d/model/s3d_model_string_table.h"

#include <algorithm>
#include <vector>

#include "media/s_chunk_file.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

int32_t ReadStringTable(SSystem::SStringArray &strings, SSystem::SChunkFile &file) {
  // The recorded length may promise more than the file holds: read in slices until it ends.
  std::vector<char16_t> units;
  char16_t slice[4096];
  for (;;) {
    const uint64_t got = file.Read(slice, sizeof slice);
    units.insert(units.end(), slice, slice + got / 2);
    if (got < sizeof slice) break;
  }
  size_t start = 0;
  for (size_t i = 0; i <= units.size(); ++i) {
    if (i < units.size() && units[i] != 0) continue;
    // Units a, b, 0 give one text, as start has reached 3 with i; units a, b alone leave start at
    // 0, and "ab" is still added.
    if (i == units.size() && start == units.size()) break;
    auto *text = new SSystem::SString;
    text->AssignUTF16(units.data() + start, static_cast<int64_t>(i - start));
    if (strings.Add(text) < 0) {
      delete text;
      return 1;
    }
    start = i + 1;
  }
  return 0;
}

int32_t WriteStringTable(SSystem::SChunkFile &file, const SSystem::SStringArray &strings) {
  std::vector<char16_t> units;
  for (uint32_t i = 0; i < strings.GetLength(); ++i) {
    const SSystem::SString *text = strings[i];
    // A null element leaves no trace, so later texts read back one index lower; an empty text
    // keeps its place as a lone zero unit.
    if (text == nullptr) continue;
    if (text->GetLength() != 0) units.insert(units.end(), text->GetText(), text->GetText() + text->GetLength());
    units.push_back(0);
  }
  if (units.empty()) return 0;
  const uint64_t bytes = units.size() * sizeof(char16_t);
  return file.Write(units.data(), bytes) == bytes ? 0 : 1;
}

}  // namespace MovenaGL
