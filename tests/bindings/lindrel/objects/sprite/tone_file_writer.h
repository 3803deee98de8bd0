// Our writer of tone filter files: the 64-byte header, then chunks of an 8-byte space-padded
// identifier, a 64-bit little-endian length (the data's own unless one is declared) and the data.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace spritetest {

struct ToneFile {
  std::vector<uint8_t> bytes;
  ToneFile() {
    const uint8_t signature[8] = {'R', 'u', 'x', 'a', 'l', 0x1A, 0, 0};
    bytes.assign(signature, signature + 8);
    bytes.resize(64, 0);
  }
  ToneFile &Chunk(const char *id, std::vector<uint8_t> data, uint64_t declared = UINT64_MAX) {
    char name[8];
    std::memset(name, ' ', 8);
    std::memcpy(name, id, std::strlen(id));
    bytes.insert(bytes.end(), name, name + 8);
    const uint64_t length = declared != UINT64_MAX ? declared : data.size();
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(length >> (8 * i)));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
  }
};

}  // namespace spritetest
