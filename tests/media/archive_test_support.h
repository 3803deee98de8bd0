// Archives made by hand, byte by byte, for the reader's tests: a flat root directory whose
// records can say anything, followed by the entries' "filedata" chunks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/s_chunk_file.h"
#include "media_test_support.h"

namespace archive_test {

using media_test::Bytes;

struct RawEntry {
  RawEntry(std::string n = std::string()) : name(std::move(n)) {}  // NOLINT: names convert
  std::string name;  // stored bytes, without the terminator
  uint32_t code = 0;
  uint32_t attribute = 0;
  Bytes data;               // the "filedata" chunk's contents
  uint64_t nBytes = 0;      // stated size; data.size() when left 0 and the code is 0
  Bytes extra;              // the extra block as stored
  uint8_t time[8] = {};
};

inline void Put32(Bytes &b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Put64(Bytes &b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The "DirEntry" data for the entries, their offsets given; `count` as stated.
inline Bytes DirEntryData(const std::vector<RawEntry> &entries, const std::vector<uint64_t> &offsets, uint32_t count) {
  Bytes b;
  Put32(b, count);
  for (size_t i = 0; i < entries.size(); ++i) {
    const RawEntry &e = entries[i];
    Put64(b, e.nBytes != 0 || e.code != 0 ? e.nBytes : e.data.size());
    Put32(b, e.attribute);
    Put32(b, e.code);
    Put64(b, offsets[i]);
    b.insert(b.end(), e.time, e.time + 8);
    Put32(b, static_cast<uint32_t>(e.extra.size()));
    b.insert(b.end(), e.extra.begin(), e.extra.end());
    Put32(b, static_cast<uint32_t>(e.name.size() + 1));
    b.insert(b.end(), e.name.begin(), e.name.end());
    b.push_back(0);
  }
  return b;
}

// A whole archive: header, root "DirEntry" (stating `count` entries, all of them by
// default), then one "filedata" chunk per entry in the given order.
inline Bytes FlatArchive(const std::vector<RawEntry> &entries, int64_t count = -1) {
  const uint32_t stated = count < 0 ? static_cast<uint32_t>(entries.size()) : static_cast<uint32_t>(count);
  std::vector<uint64_t> offsets(entries.size(), 0);
  const uint64_t directorySize = DirEntryData(entries, offsets, stated).size();
  uint64_t at = 16 + directorySize;
  for (size_t i = 0; i < entries.size(); ++i) {
    offsets[i] = at;
    at += 16 + entries[i].data.size();
  }
  SSystem::SChunkFile::FileHeader header;
  SSystem::SChunkFile::MakeFileHeader(header, 0x02000400, "OLBIN archive file");
  const auto *h = reinterpret_cast<const uint8_t *>(&header);
  Bytes b(h, h + 64);
  const Bytes directory = DirEntryData(entries, offsets, stated);
  b.insert(b.end(), {'D', 'i', 'r', 'E', 'n', 't', 'r', 'y'});
  Put64(b, directory.size());
  b.insert(b.end(), directory.begin(), directory.end());
  for (const RawEntry &e : entries) {
    b.insert(b.end(), {'f', 'i', 'l', 'e', 'd', 'a', 't', 'a'});
    Put64(b, e.data.size());
    b.insert(b.end(), e.data.begin(), e.data.end());
  }
  return b;
}

}  // namespace archive_test
