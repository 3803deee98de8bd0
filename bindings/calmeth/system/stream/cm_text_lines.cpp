/*
 * Reads lines and length-prefixed texts for the stream classes and decodes them. ReadTextLine
 * works on a buffered file in that file's encoding, while ReadFileLine works on an unbuffered one
 * by reading blocks and seeking back over what it did not use.
 */
#include "bindings/calmeth/system/stream/cm_text_lines.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "system/file/s_buffered_file.h"
#include "system/file/s_file_interface.h"
#include "system/string/text_encoding.h"

namespace Calmeth {

namespace {

// Drops a final CR LF, LF or CR.
void CutLineEnd(SSystem::SString &line) {
  int64_t n = line.GetLength();
  const char16_t *units = line.GetText();
  // LF is tested before CR so that a pair goes as one line end: "ab" CR LF shrinks from 4 units to
  // 3 and then 2. Just one line end is cut.
  if (n > 0 && units[n - 1] == u'\n') --n;
  if (n > 0 && units[n - 1] == u'\r') --n;
  if (n != static_cast<int64_t>(line.GetLength())) line = line.Left(n);
}

bool ReadUtf16Line(SSystem::SBufferedFile &file, SSystem::SString &line) {
  std::vector<uint8_t> bytes;
  for (;;) {
    uint8_t unit[2];
    const uint64_t got = file.Read(unit, 2);
    bytes.insert(bytes.end(), unit, unit + got);
    // Compares whole units, since a lone 0x0A byte can be half of another character. A short read
    // ends the line too, keeping what arrived.
    if (got < 2 || (unit[0] == 0x0A && unit[1] == 0x00)) break;
  }
  if (bytes.empty()) return false;
  line.DecodeText(SSystem::kEncodingUTF16, bytes.data(), static_cast<int64_t>(bytes.size()));
  return true;
}

}  // namespace

bool ReadTextLine(SSystem::SBufferedFile &file, SSystem::SString &line) {
  if (file.GetTextEncoding() == SSystem::kEncodingUTF16) {
    if (!ReadUtf16Line(file, line)) return false;
  } else if (file.ReadLine(line) == 0) {
    return false;
  }
  CutLineEnd(line);
  return true;
}

bool ReadLengthPrefixedUTF8(SSystem::SInputStream &stream, SSystem::SString &text) {
  uint8_t head[4];
  if (stream.Read(head, 4) != 4) return false;
  uint32_t n;
  std::memcpy(&n, head, 4);
  // Grown as the bytes arrive: a length field alone never sizes the block.
  std::vector<uint8_t> bytes;
  while (bytes.size() < n) {
    const size_t old = bytes.size();
    // At most 64 KB a step: a length of 70000 is read as 65536 and then 4464 bytes. A short read
    // returns false and leaves text unchanged.
    const size_t want = std::min<size_t>(65536, n - old);
    bytes.resize(old + want);
    const uint64_t got = stream.Read(bytes.data() + old, want);
    if (got != want) return false;
  }
  text.AssignUTF16(u"", 0);
  if (n > 0) text.DecodeText(SSystem::kEncodingUTF8, bytes.data(), static_cast<int64_t>(n));
  return true;
}

void ReadFileLine(SSystem::SFileInterface &file, SSystem::SString &line) {
  const bool canSeek = file.IsOpen();
  // Without seeking, bytes read past an LF could not be given back, so the file is read one byte
  // at a time.
  const uint64_t size = canSeek ? 256 : 1;
  // Bytes are gathered over all blocks and decoded once, because a UTF-8 character may be split
  // between two blocks.
  std::vector<uint8_t> collected;
  uint8_t block[256];
  for (;;) {
    const uint64_t got = file.Read(block, size);
    if (got == 0) break;
    uint64_t end = got;  // index of the line end in the block
    uint64_t after = got;  // first byte after the line end
    bool ended = false;
    for (uint64_t i = 0; i < got; ++i) {
      if (block[i] == 0x0A || block[i] == 0x0D) {
        end = i;
        after = i + 1;
        ended = true;
        if (block[i] == 0x0D) {
          if (i + 1 < got) {
            if (block[i + 1] == 0x0A) after = i + 2;
          } else {
            // The CR was the last byte of the block, so its LF may still be unread; left there, it
            // would appear as an empty line on the next call.
            uint8_t next = 0;
            if (file.Read(&next, 1) == 1 && next != 0x0A) {
              // Not part of the line end: given back below with the rest.
              if (canSeek) file.Seek(-1, SSystem::SeekCurrent);
            }
          }
        }
        break;
      }
    }
    collected.insert(collected.end(), block, block + end);
    if (ended) {
      // For "ab" CR LF "cd" read as 6 bytes, after is 4, so the position moves back by 2 to "c".
      if (after < got && canSeek) file.Seek(-static_cast<int64_t>(got - after), SSystem::SeekCurrent);
      break;
    }
  }
  line.AssignUTF16(u"", 0);
  if (!collected.empty()) {
    line.DecodeText(SSystem::kEncodingUTF8, collected.data(), static_cast<int64_t>(collected.size()));
  }
}

}  // namespace Calmeth
