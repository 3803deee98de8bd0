// Encoder of the Huffman coder: each byte in the adaptive tree of the previous byte (or one
// shared tree), a symbol new to its tree sent after the escape code as 8 raw bits, and the
// length of every zero run in a tree of its own whose new lengths are gamma codes.
#pragma once

#include <cstdint>

#include "media/mgl_gamma_encode_context.h"
#include "media/mgl_huffman_tree.h"

namespace OLBIN {

class MGLHuffmanEncodeContext : public MGLGammaEncodeContext {
  BSL_DECLARE_RUNTIME_CLASS(MGLHuffmanEncodeContext)

 public:
  // Longer zero runs are sent as several runs, each after its own zero symbol.
  static constexpr uint64_t kMaxZeroRun = 0x40000000;

  explicit MGLHuffmanEncodeContext(MGLEncodeBitStream *bitStream);
  ~MGLHuffmanEncodeContext() override;

  // As the decoder's: before each block, with the decoder's mode. 0, or 1 when memory is
  // short.
  int32_t PrepareHuffmanTrees(uint32_t mode);

  // 0, or 1 on a failed write.
  int32_t EncodeHuffmanSymbol(MGLHuffmanTree *tree, uint32_t value);
  int32_t EncodeHuffmanLength(MGLHuffmanTree *tree, uint32_t length);

  // Bytes consumed; at a failed write the count includes the byte or zero run whose code
  // failed.
  uint64_t Write(const void *buffer, uint64_t count) override;
  uint64_t EncodeHuffmanBytes(const void *buffer, uint64_t count) { return MGLHuffmanEncodeContext::Write(buffer, count); }

  MGLHuffmanTreeStore &GetTreeStore() { return store_; }

 private:
  // Writes the path from the root to the node, root first.
  int32_t WriteNodeCode(const MGLHuffmanTree &tree, int32_t node);

  MGLHuffmanTreeStore store_;
  MGLHuffmanTree *current_ = nullptr;
};

}  // namespace OLBIN
