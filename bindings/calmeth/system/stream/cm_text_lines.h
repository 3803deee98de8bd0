// Text read from engine streams: lines in a buffered file's encoding, and the length-prefixed
// UTF-8 of "writeUTF". Both take only the bytes that really arrive, whatever a length claims.
#pragma once

#include "system/string/s_string.h"

namespace SSystem {
class SBufferedFile;
class SFileInterface;
class SInputStream;
}  // namespace SSystem

namespace Calmeth {

// One line without its line end (CR LF, LF or CR); false at the end of the stream. UTF-16 text
// is split at the 16-bit unit 0x000A, never inside a unit.
bool ReadTextLine(SSystem::SBufferedFile &file, SSystem::SString &line);

// A 32-bit little-endian byte count, then that many bytes of UTF-8; false when either is short.
bool ReadLengthPrefixedUTF8(SSystem::SInputStream &stream, SSystem::SString &text);

// The unbuffered line of a random-access file: CR, LF or CR LF end it, UTF-8; bytes read past
// the end are sought back when the file can seek. The empty text at the end of the file.
void ReadFileLine(SSystem::SFileInterface &file, SSystem::SString &line);

}  // namespace Calmeth
