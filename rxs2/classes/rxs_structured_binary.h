// The binary form of structured data: an 8-byte magic, then one value record whose tag bytes
// borrow MessagePack's layout, with little-endian numbers and UTF-16LE strings.
#pragma once

#include <cstdint>
#include <vector>

#include "rxs2/core/rxs_variant.h"

namespace RXS {

class BinaryStream;

// "KBAD100" and a zero byte.
extern const uint8_t kStructuredMagic[8];

// The Arrays and Dictionaries being written or copied, outermost first; no references held.
using tRXSObjectStack = std::vector<iRXSDispatch2 *>;

// Records nest at most this deep; deeper data is refused as a read error.
inline constexpr int32_t kMaxStructuredNesting = 256;
// The rest of a file read into memory for one load, at most.
inline constexpr uint64_t kMaxStructuredBytes = 256u << 20;

// One read's working record.
struct StructuredReadContext {
  // The process's Dictionary class, found on first need (not counted).
  iRXSDispatch2 *DictionaryClass = nullptr;
  // The Dictionary or Array the first map or array record fills (not counted); cleared once used.
  iRXSDispatch2 *TopDictionary = nullptr;
  iRXSDispatch2 *TopArray = nullptr;
  int32_t Depth = 0;

  StructuredReadContext() = default;
  StructuredReadContext(const StructuredReadContext &) = delete;
  StructuredReadContext &operator=(const StructuredReadContext &) = delete;
  ~StructuredReadContext() = default;
};

// Writes one value that is not an object; an object writes nothing.
void WriteStructuredValue(BinaryStream *stream, const tRXSVariant &value);
// The header of an array (0x90, 0xDC, 0xDD) or a map (0x80, 0xDE, 0xDF) of `count` entries.
void WriteStructuredArrayHeader(BinaryStream *stream, uint32_t count);
void WriteStructuredMapHeader(BinaryStream *stream, uint32_t count);
void WriteStructuredNull(BinaryStream *stream);

// Reads the record at `position` and moves past it. False when there is no record there;
// damaged data raises "Read error".
bool ReadStructuredValue(StructuredReadContext &context, const uint8_t *buffer, uint32_t length, uint32_t &position,
                         tRXSVariant &value);
void ReadStructuredString(const uint8_t *buffer, uint32_t length, uint32_t count, uint32_t &position,
                          tRXSVariant &value);
void ReadStructuredOctet(const uint8_t *buffer, uint32_t length, uint32_t count, uint32_t &position,
                         tRXSVariant &value);
void ReadStructuredArray(StructuredReadContext &context, const uint8_t *buffer, uint32_t length, uint32_t count,
                         uint32_t &position, tRXSVariant &value);
void ReadStructuredDictionary(StructuredReadContext &context, const uint8_t *buffer, uint32_t length,
                              uint32_t count, uint32_t &position, tRXSVariant &value);

}  // namespace RXS
