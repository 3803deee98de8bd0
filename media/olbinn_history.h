// What the two directions of the OLBINN coder keep in step: the tree of context models grown
// while coding, the ring of the last four bytes, the 64 KiB window of recent output and, per
// byte value, the window positions where it was last written. Both sides record every byte
// produced and grow the tree after every literal in exactly the same way.
#pragma once

#include <cstdint>

#include "media/mgl_symbol_model.h"

namespace OLBIN {

struct OLBINNHistory {
  static constexpr uint32_t kMaxNodes = 2048;
  static constexpr uint32_t kWindowSize = 65536;
  static constexpr uint32_t kWindowMask = kWindowSize - 1;
  static constexpr uint32_t kMaxDepth = 4;

  MGLSymbolModel nodes[kMaxNodes];
  uint32_t nodeCount;
  MGLSymbolModel root;
  // The tree's links again, packed small: the walk touches 128 KiB instead of the models'
  // sub-entries spread over 3 MiB. Nodes below the root use at most 32 sub-entries.
  int16_t rootLinks[MGLSymbolModel::kSubEntries];
  int16_t nodeLinks[kMaxNodes][32];
  uint8_t ring[4];
  uint32_t ringIndex;
  uint32_t windowPosition;
  uint8_t window[kWindowSize];
  // Per byte value, the window positions of its last 256 writes and the next slot to fill
  // (the newest is slot - 1). The slots are kept apart from the positions: 256 bytes that stay
  // cached, so recording a byte touches one line of positions instead of two.
  uint8_t slots[256];
  uint32_t positions[256][256];

  // The window position of the t-th latest write of `byte` (t = 1: the latest).
  uint32_t PositionOf(uint8_t byte, uint32_t t) const { return positions[byte][(slots[byte] - t) & 255]; }

  // A new block: a fresh root, no nodes, an empty window and table.
  void Reset();

  // The byte before the current window position.
  uint8_t LastByte() const { return window[(windowPosition - 1) & kWindowMask]; }

  // Records one byte produced, literal or copied.
  void Record(uint8_t byte) {
    ring[ringIndex] = byte;
    ringIndex = (ringIndex + 1) & 3;
    positions[byte][slots[byte]++] = windowPosition;
    window[windowPosition] = byte;
    windowPosition = (windowPosition + 1) & kWindowMask;
  }

  // Produces and records `n` bytes copied from window position `from` on (a copy may reach
  // into the bytes it produces); returns the position after the last byte copied.
  uint32_t CopyPhrase(uint32_t from, uint32_t n, uint8_t *out);
  // Produces and records `n` copies of the last byte.
  void RepeatLast(uint32_t n, uint8_t *out);

  // The model of the context the ring names, following the links of up to four previous
  // bytes; `depth` receives the number of links followed.
  MGLSymbolModel *Select(const uint8_t *ringBytes, uint32_t index, uint32_t *depth) {
    int32_t node = rootLinks[ringBytes[(index - 1) & 3] >> 1];
    if (node < 0) {
      *depth = 0;
      return &root;
    }
    uint32_t d = 1;
    for (; d < kMaxDepth; ++d) {
      static constexpr uint32_t kShift[kMaxDepth] = {1, 3, 4, 5};
      const int32_t next = nodeLinks[node][ringBytes[(index - 1 - d) & 3] >> kShift[d]];
      if (next < 0) break;
      node = next;
    }
    *depth = d;
    return &nodes[node];
  }
  MGLSymbolModel *Select(uint32_t *depth) { return Select(ring, ringIndex, depth); }

  // After literal `byte` (already recorded) coded with `model` at `depth`: counts it and, when
  // its counter reaches the depth's trigger, adds the first missing node on the new context's
  // path, seeded from `model`.
  void Grow(MGLSymbolModel *model, uint32_t depth, uint8_t byte);
};

}  // namespace OLBIN
