/*
 * Turns bytes into adaptive Huffman codes on the bit stream, with each zero followed by the length
 * of its run. Write picks the tree and drives the symbol and length encoders, which send a leaf's
 * path through WriteNodeCode and then update the tree. A code is written before its leaf is
 * counted, because counting can rearrange the tree and the code must match the tree as it stood.
 * PrepareHuffmanTrees has to succeed first.
 */
#include "media/mgl_huffman_encode_context.h"

BSL_IMPLEMENT_RUNTIME_CLASS(OLBIN::MGLHuffmanEncodeContext, "OLBIN::MGLHuffmanEncodeContext",
                            OLBIN::MGLGammaEncodeContext)

namespace OLBIN {

MGLHuffmanEncodeContext::MGLHuffmanEncodeContext(MGLEncodeBitStream *bitStream)
    : MGLGammaEncodeContext(bitStream) {}

MGLHuffmanEncodeContext::~MGLHuffmanEncodeContext() = default;

int32_t MGLHuffmanEncodeContext::PrepareHuffmanTrees(uint32_t mode) {
  if (!store_.Prepare(mode)) {
    // With no current tree, Write consumes nothing and returns 0.
    current_ = nullptr;
    return 1;
  }
  current_ = store_.GetTree(0);
  return 0;
}

int32_t MGLHuffmanEncodeContext::WriteNodeCode(const MGLHuffmanTree &tree, int32_t node) {
  // Bits gathered from the leaf upwards; a tree kept in order is far shallower than 32
  // levels, the spill words only guard against the impossible.
  uint32_t words[MGLHuffmanTree::kRoot / 32 + 1] = {};
  uint32_t depth = 0;
  while (node != MGLHuffmanTree::kRoot && depth < MGLHuffmanTree::kRoot) {
    const int32_t parent = tree.nodes[node].parent;
    // Parents sit at higher indexes than their children, so the climb must end; a link that breaks
    // this fails the write.
    if (parent <= node || parent > MGLHuffmanTree::kRoot) return 1;
    const uint32_t bit = static_cast<uint32_t>(node - tree.nodes[parent].child) & 1;
    words[depth / 32] |= bit << (depth % 32);
    ++depth;
    node = parent;
  }
  if (depth <= 32) {
    uint32_t code = 0;
    for (uint32_t d = depth; d-- > 0;) code = (code << 1) | ((words[0] >> d) & 1);
    // WriteBits takes its bits from the top of the word: a right child under the root's left child
    // gives 01, sent as 0x40000000 with 2 bits. Depth 0 is kept out because a shift by 32 is
    // undefined.
    return depth == 0 ? 0 : bitStream_->WriteBits(code << (32 - depth), depth);
  }
  int32_t result = 0;
  for (uint32_t d = depth; d-- > 0;) result |= bitStream_->WriteBits(((words[d / 32] >> (d % 32)) & 1) << 31, 1);
  return result;
}

int32_t MGLHuffmanEncodeContext::EncodeHuffmanSymbol(MGLHuffmanTree *tree, uint32_t value) {
  value &= 0xFF;
  const int32_t leaf = tree->lookup[value];
  if (leaf != MGLHuffmanTree::kNone) {
    if (WriteNodeCode(*tree, leaf) != 0) return 1;
    tree->CountLeaf(leaf, store_.GetMode());
    return 0;
  }
  // An empty tree has no escape code to send, so its first value goes out raw.
  if (!tree->IsEmpty()) {
    if (WriteNodeCode(*tree, tree->escape) != 0) return 1;
    tree->CountLeaf(tree->escape, store_.GetMode());
  }
  if (bitStream_->WriteBits(value << 24, 8) != 0) return 1;
  tree->AddLeaf(value);
  return 0;
}

int32_t MGLHuffmanEncodeContext::EncodeHuffmanLength(MGLHuffmanTree *tree, uint32_t length) {
  const int32_t wanted = static_cast<int32_t>(MGLHuffmanTree::kLeafFlag | length);
  int32_t leaf = tree->lookup[length & 0xFF];
  // Lengths 3 and 259 share slot 3, so the slot's leaf serves only if it holds this exact length;
  // otherwise the nodes in use are searched.
  if (leaf == MGLHuffmanTree::kNone || leaf == tree->escape || tree->nodes[leaf].child != wanted) {
    leaf = MGLHuffmanTree::kNone;
    for (int32_t i = MGLHuffmanTree::kRoot - 1; i >= tree->free && i >= 0; --i) {
      if (i != tree->escape && tree->nodes[i].child == wanted) {
        leaf = i;
        break;
      }
    }
  }
  if (leaf != MGLHuffmanTree::kNone) {
    if (WriteNodeCode(*tree, leaf) != 0) return 1;
    tree->CountLeaf(leaf, store_.GetMode());
    return 0;
  }
  if (!tree->IsEmpty()) {
    if (WriteNodeCode(*tree, tree->escape) != 0) return 1;
    tree->CountLeaf(tree->escape, store_.GetMode());
  }
  if (bitStream_->WriteGammaCode(length) != 0) return 1;
  tree->AddLeaf(length);
  return 0;
}

uint64_t MGLHuffmanEncodeContext::Write(const void *buffer, uint64_t count) {
  if (current_ == nullptr || bitStream_ == nullptr) return 0;
  const auto *bytes = static_cast<const uint8_t *>(buffer);
  uint64_t i = 0;
  while (i < count) {
    const uint8_t b = bytes[i];
    if (EncodeHuffmanSymbol(current_, b) != 0) return i + 1;
    if (b == 0) {
      // The bytes 5 0 0 0 7 become symbol 5, symbol 0, length 3, symbol 7. A run cut by the end of
      // the buffer continues in the next call as a new zero symbol with its own length.
      uint64_t end = i + 1;
      while (end < count && bytes[end] == 0 && end - i < kMaxZeroRun) ++end;
      if (EncodeHuffmanLength(store_.GetRunTree(), static_cast<uint32_t>(end - i)) != 0) return end;
      i = end;
    } else {
      ++i;
    }
    current_ = store_.GetTree(b);
  }
  return count;
}

}  // namespace OLBIN
