#include "media/olbinn_history.h"

#include <cstring>

namespace OLBIN {

void OLBINNHistory::Reset() {
  root.Initialize();
  nodeCount = 0;
  for (int16_t &link : rootLinks) link = -1;
  std::memset(ring, 0, sizeof ring);
  ringIndex = 0;
  windowPosition = 0;
  std::memset(window, 0, sizeof window);
  std::memset(slots, 0, sizeof slots);
  std::memset(positions, 0, sizeof positions);
}

// Both keep the positions in locals: recording byte by byte through the members would make
// every byte wait for the previous one's stores.
uint32_t OLBINNHistory::CopyPhrase(uint32_t from, uint32_t n, uint8_t *out) {
  uint32_t position = windowPosition;
  uint32_t at = ringIndex;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t byte = window[from];
    from = (from + 1) & kWindowMask;
    out[i] = byte;
    ring[at] = byte;
    at = (at + 1) & 3;
    positions[byte][slots[byte]++] = position;
    window[position] = byte;
    position = (position + 1) & kWindowMask;
  }
  windowPosition = position;
  ringIndex = at;
  return from;
}

void OLBINNHistory::RepeatLast(uint32_t n, uint8_t *out) {
  const uint8_t byte = LastByte();
  std::memset(out, byte, n);
  for (uint32_t i = 0; i < n && i < 4; ++i) ring[(ringIndex + i) & 3] = byte;
  ringIndex = (ringIndex + n) & 3;
  uint8_t slot = slots[byte];
  uint32_t *row = positions[byte];
  uint32_t position = windowPosition;
  for (uint32_t i = 0; i < n; ++i) {
    row[slot++] = position;
    window[position] = byte;
    position = (position + 1) & kWindowMask;
  }
  slots[byte] = slot;
  windowPosition = position;
}

void OLBINNHistory::Grow(MGLSymbolModel *model, uint32_t depth, uint8_t byte) {
  static constexpr uint32_t kShift[kMaxDepth] = {1, 3, 4, 5};
  static constexpr uint32_t kTrigger[kMaxDepth] = {1, 8, 16, 32};
  if (nodeCount >= kMaxNodes || depth >= kMaxDepth) return;
  MGLSymbolModel::SubEntry &counter = model->sub[byte >> kShift[depth]];
  counter.counter = static_cast<uint16_t>(counter.counter + 1);
  if (counter.counter != kTrigger[depth]) return;
  // Walk the new context (the byte is now the latest) through levels 1 to depth + 1.
  MGLSymbolModel *node = &root;
  for (uint32_t level = 0; level <= depth; ++level) {
    const uint8_t previous = ring[(ringIndex - 1 - level) & 3];
    const uint32_t slot = previous >> kShift[level];
    MGLSymbolModel::SubEntry &link = node->sub[slot];
    if (link.link >= 0 && static_cast<uint32_t>(link.link) < nodeCount) {
      node = &nodes[link.link];
      continue;
    }
    const uint32_t created = nodeCount++;
    link.link = static_cast<int16_t>(created);
    if (node == &root) {
      rootLinks[slot] = static_cast<int16_t>(created);
    } else {
      nodeLinks[node - nodes][slot] = static_cast<int16_t>(created);
    }
    for (int16_t &next : nodeLinks[created]) next = -1;
    MGLSymbolModel &seeded = nodes[created];
    seeded.count = 0;
    seeded.total = 0;
    for (uint32_t i = 0; i < model->count; ++i) {
      const MGLSymbolModel::Entry &entry = model->entries[i];
      if (entry.symbol == MGLSymbolModel::kEscape || entry.occurrence < 16) continue;
      seeded.entries[seeded.count++] = {static_cast<uint16_t>(entry.occurrence >> 4), entry.symbol};
      seeded.total += entry.occurrence >> 4;
    }
    seeded.entries[seeded.count++] = {1, MGLSymbolModel::kEscape};
    seeded.total += 1;
    for (MGLSymbolModel::SubEntry &s : seeded.sub) s = {0, -1};
    seeded.RebuildBlocks();
    return;
  }
}

}  // namespace OLBIN
