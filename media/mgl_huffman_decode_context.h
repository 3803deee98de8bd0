// Decoder of the Huffman coder: bytes through adaptive Huffman trees chosen by the previous
// byte (or one shared tree), a zero byte followed by the length of its zero run.
#pragma once

#include <cstdint>

#include "media/mgl_gamma_decode_context.h"
#include "media/mgl_huffman_frozen_table.h"
#include "media/mgl_huffman_pair_table.h"
#include "media/mgl_huffman_tree.h"

namespace OLBIN {

class MGLHuffmanDecodeContext : public MGLGammaDecodeContext {
  BSL_DECLARE_RUNTIME_CLASS(MGLHuffmanDecodeContext)

 public:
  // What the decoding primitives return when the input is exhausted.
  static constexpr uint32_t kEndOfInput = 0x7FFFFFFF;

  explicit MGLHuffmanDecodeContext(MGLDecodeBitStream *bitStream);
  ~MGLHuffmanDecodeContext() override;

  // Empties the trees (mode 0: one shared tree; else one per previous byte), drops pending
  // zeros and makes tree 0 current. Before each block. 0, or 1 when memory is short.
  int32_t PrepareHuffmanTrees(uint32_t mode);

  // A value 0 to 255, or kEndOfInput.
  uint32_t DecodeHuffmanSymbol(MGLHuffmanTree *tree);
  // A run length of at least 1, or kEndOfInput.
  uint32_t DecodeHuffmanLength(MGLHuffmanTree *tree);

  // Decoded bytes; pending zeros and the current tree carry over between calls. Fewer than
  // count when the input is exhausted.
  uint64_t Read(void *buffer, uint64_t count) override;
  uint64_t DecodeHuffmanBytes(void *buffer, uint64_t count) { return MGLHuffmanDecodeContext::Read(buffer, count); }
  // The same `count` bytes and the same state afterwards as DecodeHuffmanBytes, but only the
  // bytes that are not zero are given, in order, each as (its index from the start of this
  // call) << 8 | the byte, in `entries` (room for `count`); how many in *entryCount. Returns
  // how many bytes were decoded. Callers that only visit the bytes that are not zero skip
  // both the zero runs' stores and the search for what follows them.
  uint64_t DecodeHuffmanNonZeroBytes(uint64_t count, uint32_t *entries, uint64_t *entryCount);

  MGLHuffmanTreeStore &GetTreeStore() { return store_; }

  // For tests: false decodes every symbol of a shared tree (mode 0) by the walk, without the
  // tables made once the tree stops adapting.
  void SetFrozenTables(bool use) { frozenTables_ = use; }
  // For tests: the tables of the shared trees.
  const MGLHuffmanFrozenTable &GetByteTableForTesting() const { return byteTable_; }
  const MGLHuffmanFrozenTable &GetRunTableForTesting() const { return runTable_; }
  const MGLHuffmanPairTable &GetPairTableForTesting() const { return pairTable_; }

 private:
  // Walks from the root to a leaf (through the tree's shortcut, adding to it), its depth in
  // *levels; -1 when the input ends on the way.
  int32_t WalkToLeaf(MGLHuffmanTree &tree, uint32_t *levels, MGLDecodeBitStream::Cursor &cursor,
                     MGLDecodeBitStream &stream);
  // DecodeHuffmanSymbol with the store's mode and bits from a cursor on `stream` (the
  // bit stream, passed in so that Read holds it in a register), for inlining.
  [[gnu::always_inline]] uint32_t DecodeSymbol(MGLHuffmanTree *tree, uint32_t mode, MGLDecodeBitStream::Cursor &cursor,
                        MGLDecodeBitStream &stream);
  // Read's loop with a tree per previous byte (every mode but 0).
  uint64_t ReadWithContextTrees(uint8_t *out, uint64_t produced, uint64_t count);
  // One symbol (kRun false) or run length of a tree that counts every leaf, for the two adapting
  // loops: a shortcut entry naming a leaf is counted on the spot, the escape's value is read,
  // and anything else is walked again from the same bits (inline, kInlineWalk, or out of line
  // through the stream's own state). kEndOfInput when the input ends.
  template <bool kRun, bool kInlineWalk>
  [[gnu::always_inline]] uint32_t DecodeCounted(MGLHuffmanTree *tree, uint32_t mode, MGLDecodeBitStream::Cursor &cursor,
                                                MGLDecodeBitStream &stream);
  // DecodeHuffmanLength likewise.
  uint32_t DecodeLength(MGLHuffmanTree *tree, uint32_t mode, MGLDecodeBitStream::Cursor &cursor,
                        MGLDecodeBitStream &stream);

  // Read (kBytes, into out) or DecodeHuffmanNonZeroBytes (into entries) in mode 0, with the
  // frozen trees' tables. Out of line: inlined into its callers, it no longer has the walk's
  // decoders it calls inlined.
  template <bool kBytes>
  [[gnu::noinline]] uint64_t DecodeShared(uint8_t *out, uint32_t *entries, uint64_t count, uint64_t *entryCount);
  // DecodeShared's symbols while neither tree is frozen, from `produced` on: returns after the
  // symbol (and its run) that freezes either tree, with the tables of the trees that froze
  // built into *byteCovered and *runCovered, or at count; *ended when the input ran out.
  template <bool kBytes>
  [[gnu::noinline]] uint64_t DecodeSharedAdapting(uint8_t *out, uint32_t **entry, uint64_t produced, uint64_t count,
                                                  bool *byteCovered, bool *runCovered, bool *ended);
  // A symbol (kRun false) or run length (kRun true) of a tree the table covers, through the
  // table; *covered turns false when a leaf added to the tree leaves the table behind.
  template <bool kRun>
  uint32_t DecodeFrozen(MGLHuffmanTree *tree, MGLHuffmanFrozenTable &table, bool *covered,
                        MGLDecodeBitStream::Cursor &cursor, MGLDecodeBitStream &stream);
  // DecodeShared's loop while both tables cover their trees: bytes (and zeros' runs) through
  // the tables, from a copy of the cursor kept in locals; in the entry form one or two
  // symbols (bytes, or a zero and its run) often come from one pair entry, else a zero and a
  // short run often with one load; `entry` and `produced` advance. Returns at `count`, or before a code the tables
  // leave to the general steps: true when that is a run length after a decoded zero.
  template <bool kBytes>
  [[gnu::always_inline]] bool DecodeFrozenPairs(uint8_t *out, uint32_t *&entry, uint64_t &produced, uint64_t count,
                                                MGLDecodeBitStream::Cursor &cursor, MGLDecodeBitStream &stream);
  // DecodeShared's loop while the byte table covers its tree and the run tree still counts
  // (it freezes later than the byte tree): bytes through the tables (one or two that are not
  // zero often with one load), runs counted in their tree. Returns at `count`, before a code
  // the table leaves to the general steps, or after the run that freezes the run tree; true
  // when the input ended inside a run length.
  template <bool kBytes>
  [[gnu::always_inline]] bool DecodeFrozenBytes(uint8_t *out, uint32_t *&entry, uint64_t &produced, uint64_t count,
                                                MGLDecodeBitStream::Cursor &cursor, MGLDecodeBitStream &stream);
  // After the tables' entries changed (`whole`: a table was built): the byte table's zero-run
  // entries made again where either change reaches them, and the pair table's entries where
  // the byte table's changed.
  void FollowRuns(bool whole);
  // Its rare cases: a code longer than the table, the escape, the end of the input.
  template <bool kRun>
  uint32_t DecodeFrozenRest(MGLHuffmanTree *tree, MGLHuffmanFrozenTable &table, bool *covered, uint32_t entry,
                            uint32_t held, MGLDecodeBitStream::Cursor &cursor, MGLDecodeBitStream &stream);

  MGLHuffmanTreeStore store_;
  MGLHuffmanTree *current_ = nullptr;
  bool frozenTables_ = true;
  MGLHuffmanFrozenTable byteTable_;
  MGLHuffmanFrozenTable runTable_;
  // Made from byteTable_ while both tables cover their trees.
  MGLHuffmanPairTable pairTable_;
};

}  // namespace OLBIN
