// The "strings " record the binary model and pose files share: UTF-16 texts, each ended by a
// zero unit.
#pragma once

#include <cstdint>

namespace SSystem {
class SChunkFile;
class SStringArray;
}  // namespace SSystem

namespace MovenaGL {

// Appends the texts of the current chunk's body (as far as the file holds it); a last text
// without its zero unit is one more. 0, or 1 when a text cannot be stored.
int32_t ReadStringTable(SSystem::SStringArray &strings, SSystem::SChunkFile &file);
// Every non-null text with its zero unit, in one write. 0, or 1 when the write falls short.
int32_t WriteStringTable(SSystem::SChunkFile &file, const SSystem::SStringArray &strings);

}  // namespace MovenaGL
