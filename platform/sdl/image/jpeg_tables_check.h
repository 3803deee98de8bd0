// A look at a JPEG stream's Huffman tables before the decoder builds them: the decoder we
// link (stb_image) writes one size entry per code into a table of 257 without checking how
// many codes a table declares, so a table of more than 256 codes would run past it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrin::platform::sdl {

// False when a Huffman table of the stream (any DHT segment, before or between scans) declares
// more than 256 codes; true otherwise, a damaged stream included (the decoder refuses that).
bool JPEGHuffmanTablesFit(const uint8_t *data, size_t size);

}  // namespace kestrin::platform::sdl
