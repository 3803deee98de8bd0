// Builds small PSD documents byte by byte for the reader tests: layer records with their
// channel data, extra data (mask, name, tagged blocks) and a merged image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace psd_test {

using Bytes = std::vector<uint8_t>;

// Writes big-endian, as PSD stores its numbers, and drops everything above the low 16 bits. BE32
// relies on that for its second half: 0x00010203 goes out as 00 01, then 02 03.
inline void BE16(Bytes &b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
inline void BE32(Bytes &b, uint32_t v) {
  BE16(b, v >> 16);
  BE16(b, v);
}
inline void Text(Bytes &b, const std::string &t) { b.insert(b.end(), t.begin(), t.end()); }

struct Channel {
  int16_t id;
  Bytes data;  // compression word and the rows
};

// Raw rows of one byte value.
inline Channel RawChannel(int16_t id, uint32_t width, uint32_t height, uint8_t value) {
  // The two leading zero bytes are compression word 0, which marks raw rows. One factor is widened
  // to size_t so the byte count is not computed in 32 bits.
  Channel c{id, {0, 0}};
  c.data.insert(c.data.end(), size_t{width} * height, value);
  return c;
}

struct Layer {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  std::vector<Channel> channels;
  std::string blend = "norm";
  uint8_t opacity = 255, flags = 0;
  Bytes mask;        // mask data without its length
  std::string name;  // Pascal name bytes
  Bytes blocks;      // tagged blocks, each "8BIM" key length data
};

// The length field is the size of the data as passed and nothing is appended, so any padding has
// to be part of the data.
inline void Block(Bytes &blocks, const std::string &key, const Bytes &data) {
  Text(blocks, "8BIM");
  Text(blocks, key);
  BE32(blocks, static_cast<uint32_t>(data.size()));
  blocks.insert(blocks.end(), data.begin(), data.end());
}

// Gives 20 bytes: four 32-bit edges, the colour, a zero flags byte and two zero bytes of padding.
// Negative edges go out in two's complement through the unsigned cast.
inline Bytes MaskData(int32_t top, int32_t left, int32_t bottom, int32_t right, uint8_t defaultColor) {
  Bytes m;
  BE32(m, uint32_t(top));
  BE32(m, uint32_t(left));
  BE32(m, uint32_t(bottom));
  BE32(m, uint32_t(right));
  m.push_back(defaultColor);
  m.push_back(0);
  BE16(m, 0);
  return m;
}

struct Document {
  uint16_t version = 1;
  uint16_t channels = 3;
  uint32_t width = 4, height = 4;
  uint16_t depth = 8, mode = 3;
  // A negative count tells a reader that the merged image's first alpha channel holds its
  // transparency. Two layers with -1 here are written as 0xFFFE.
  int16_t layerCountSign = 1;  // -1 writes the count negated
  std::vector<Layer> layers;
  Bytes merged;  // compression word and data
};

inline Bytes Build(const Document &d) {
  Bytes b;
  Text(b, "8BPS");
  BE16(b, d.version);
  // Six reserved bytes, zero by definition of the header.
  b.insert(b.end(), 6, 0);
  BE16(b, d.channels);
  // The header holds the height before the width.
  BE32(b, d.height);
  BE32(b, d.width);
  BE16(b, d.depth);
  BE16(b, d.mode);
  BE32(b, 0);  // colour-mode data
  BE32(b, 0);  // resources
  // Each length comes before its content, so the nested parts are built in buffers of their own
  // and appended once their size is known. Without layers the section stays empty and its length
  // is 0.
  Bytes section;
  if (!d.layers.empty()) {
    Bytes info;
    BE16(info, static_cast<uint16_t>(int16_t(d.layers.size()) * d.layerCountSign));
    for (const Layer &l : d.layers) {
      BE32(info, uint32_t(l.top));
      BE32(info, uint32_t(l.left));
      BE32(info, uint32_t(l.bottom));
      BE32(info, uint32_t(l.right));
      BE16(info, static_cast<uint16_t>(l.channels.size()));
      for (const Channel &c : l.channels) {
        BE16(info, uint16_t(c.id));
        // The length covers the compression word as well as the rows.
        BE32(info, static_cast<uint32_t>(c.data.size()));
      }
      Text(info, "8BIM");
      Text(info, l.blend);
      info.push_back(l.opacity);
      info.push_back(0);
      info.push_back(l.flags);
      info.push_back(0);
      Bytes extra;
      BE32(extra, static_cast<uint32_t>(l.mask.size()));
      extra.insert(extra.end(), l.mask.begin(), l.mask.end());
      // An empty blending-ranges part: a length of 0 and no data.
      BE32(extra, 0);
      extra.push_back(static_cast<uint8_t>(l.name.size()));
      Text(extra, l.name);
      // The length byte and the name together fill a multiple of four. A name of two characters
      // takes 3 bytes and gets one zero; one of three takes 4 and gets none.
      for (size_t pad = (4 - (l.name.size() + 1) % 4) % 4; pad > 0; --pad) extra.push_back(0);
      extra.insert(extra.end(), l.blocks.begin(), l.blocks.end());
      BE32(info, static_cast<uint32_t>(extra.size()));
      info.insert(info.end(), extra.begin(), extra.end());
    }
    // Channel data follows after the records of all layers, in the same layer and channel order.
    // It carries no lengths here, so a reader splits it by those in the records.
    for (const Layer &l : d.layers)
      for (const Channel &c : l.channels) info.insert(info.end(), c.data.begin(), c.data.end());
    BE32(section, static_cast<uint32_t>(info.size()));
    section.insert(section.end(), info.begin(), info.end());
  }
  BE32(b, static_cast<uint32_t>(section.size()));
  b.insert(b.end(), section.begin(), section.end());
  b.insert(b.end(), d.merged.begin(), d.merged.end());
  return b;
}

}  // namespace psd_test
