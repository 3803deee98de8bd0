#include "media/mgl_huffman_decode_context.h"

#include <cstring>

BSL_IMPLEMENT_RUNTIME_CLASS(OLBIN::MGLHuffmanDecodeContext, "OLBIN::MGLHuffmanDecodeContext",
                            OLBIN::MGLGammaDecodeContext)

namespace OLBIN {

MGLHuffmanDecodeContext::MGLHuffmanDecodeContext(MGLDecodeBitStream *bitStream)
    : MGLGammaDecodeContext(bitStream) {}

MGLHuffmanDecodeContext::~MGLHuffmanDecodeContext() = default;

int32_t MGLHuffmanDecodeContext::PrepareHuffmanTrees(uint32_t mode) {
  runRemaining_ = 0;
  byteTable_.Forget();
  runTable_.Forget();
  if (!store_.Prepare(mode)) {
    current_ = nullptr;
    return 1;
  }
  current_ = store_.GetTree(0);
  return 0;
}

namespace {

// The walk one bit at a time from the internal node `node`, its first `used` bits of `bits`
// (a copy of the cursor's window holding `held`) already taken: the leaf reached, its depth
// below the walk's start in *levels, or -1 when the input ends on the way or a child does not
// lie below its node. More is loaded only once the window is used up, so the stream's state
// after the symbol is the same whichever walk took it.
inline int32_t WalkBitByBit(const MGLHuffmanTree &tree, int32_t node, uint64_t bits, uint32_t used, uint32_t held,
                            uint32_t *levels, MGLDecodeBitStream::Cursor &cursor, MGLDecodeBitStream &stream) {
  uint32_t passed = 0;  // levels walked before the bits in use
  for (;;) {
    if (used == held) {
      MGLDecodeBitStream::Skip(cursor, used);
      passed += used;
      used = 0;
      bits = stream.PeekWindow(cursor, &held);
      if (held == 0) return -1;
    }
    const int32_t at = node + static_cast<int32_t>(bits >> 63);
    bits <<= 1;
    ++used;
    const int32_t child = tree.nodes[at].child;
    if (MGLHuffmanTree::IsLeaf(child)) {
      MGLDecodeBitStream::Skip(cursor, used);
      *levels = passed + used;
      return at;
    }
    if (child + 1 >= at) break;
    node = child;
  }
  MGLDecodeBitStream::Skip(cursor, used);
  return -1;
}

}  // namespace

// Inline in the two decoders: a call per symbol costs about a fifth of the walk.
inline int32_t MGLHuffmanDecodeContext::WalkToLeaf(MGLHuffmanTree &tree, uint32_t *levels,
                                                  MGLDecodeBitStream::Cursor &cursor, MGLDecodeBitStream &stream) {
  // The bits are taken from a copy of the cursor's window, so that the walk's loads from the
  // tree do not wait on the cursor at every bit; the bits used are dropped from it at the end.
  uint32_t held = 0;
  uint64_t bits = stream.PeekWindow(cursor, &held);
  if (held == 0) return -1;
  uint32_t used = 0;
  // Both children of a node sit below it, so every step goes to a lower node and the walk ends
  // within kRoot steps; a child that breaks this (never in a tree built by these operations)
  // ends the walk as corrupt. The root's child is read only when no entry of the shortcut
  // starts the walk.
  int32_t node = 0;
  // The first levels at once through the tree's shortcut, when the register holds them; a
  // prefix the shortcut does not know yet, or knows only to a node that has since gained
  // children, is walked bit by bit over those levels and kept.
  if (held >= MGLHuffmanTree::kWalkBits) {
    const auto prefix = static_cast<uint32_t>(bits >> (64 - MGLHuffmanTree::kWalkBits));
    const uint32_t entry = tree.walk[prefix];
    uint32_t depth = 0;
    if (entry == 0) [[unlikely]] {
      node = tree.nodes[MGLHuffmanTree::kRoot].child;
      if (node < 0 || node + 1 >= MGLHuffmanTree::kRoot) return -1;
    } else {
      const auto at = static_cast<int32_t>(entry & MGLHuffmanTree::kWalkNodeMask);
      depth = entry >> MGLHuffmanTree::kWalkShift;
      const int32_t child = tree.nodes[at].child;
      if (MGLHuffmanTree::IsLeaf(child)) {
        MGLDecodeBitStream::Skip(cursor, depth);
        *levels = depth;
        return at;
      }
      if (child + 1 >= at) {
        MGLDecodeBitStream::Skip(cursor, depth);
        return -1;
      }
      node = child;
      bits <<= depth;
    }
    while (depth < MGLHuffmanTree::kWalkBits) {
      const int32_t at = node + static_cast<int32_t>(bits >> 63);
      bits <<= 1;
      ++depth;
      const int32_t child = tree.nodes[at].child;
      if (MGLHuffmanTree::IsLeaf(child)) {
        tree.FillWalk(prefix >> (MGLHuffmanTree::kWalkBits - depth), depth, static_cast<uint32_t>(at));
        MGLDecodeBitStream::Skip(cursor, depth);
        *levels = depth;
        return at;
      }
      if (child + 1 >= at) {
        MGLDecodeBitStream::Skip(cursor, depth);
        return -1;
      }
      if (depth == MGLHuffmanTree::kWalkBits) tree.FillWalk(prefix, depth, static_cast<uint32_t>(at));
      node = child;
    }
    used = depth;
  } else {
    node = tree.nodes[MGLHuffmanTree::kRoot].child;
    if (node < 0 || node + 1 >= MGLHuffmanTree::kRoot) return -1;
  }
  return WalkBitByBit(tree, node, bits, used, held, levels, cursor, stream);
}

// Inline in Read, which decodes most symbols: the call and its register saves cost about as
// much as the walk's shortcut. The cursor goes back to the stream around the escape's bits.
inline uint32_t MGLHuffmanDecodeContext::DecodeSymbol(MGLHuffmanTree *tree, uint32_t mode,
                                                     MGLDecodeBitStream::Cursor &cursor, MGLDecodeBitStream &stream) {
  if (!tree->IsEmpty()) {
    uint32_t depth = 0;
    const int32_t leaf = WalkToLeaf(*tree, &depth, cursor, stream);
    if (leaf < 0) return kEndOfInput;
    const int32_t child = tree->nodes[leaf].child;
    const bool escape = leaf == tree->escape;
    if (mode != 0 && !escape) {
      // With a tree per context the next symbol's tree (the run tree after a zero) and the
      // bits its walk starts with are known before this tree's update: asking for the lines
      // that walk reads first lets their misses overlap the update instead of following it.
      const uint32_t value = MGLHuffmanTree::LeafValue(child) & 0xFF;
      const MGLHuffmanTree *next = store_.GetTree(value != 0 ? value : MGLHuffmanTreeStore::kRunTree);
      if (next != nullptr) {
        __builtin_prefetch(&next->nodes[MGLHuffmanTree::kRoot]);
        __builtin_prefetch(&next->escape);
        __builtin_prefetch(&next->walk[cursor.window >> (64 - MGLHuffmanTree::kWalkBits)]);
      }
    }
    tree->CountLeafAtDepth(leaf, depth, mode);
    if (!escape) return MGLHuffmanTree::LeafValue(child) & 0xFF;
  }
  stream.Return(cursor);
  uint32_t missing = 0;
  const uint32_t value = stream.ReadBitsPadded(8, &missing);
  cursor = stream.Borrow();
  if (missing != 0) return kEndOfInput;
  tree->AddLeaf(value);
  return value;
}

uint32_t MGLHuffmanDecodeContext::DecodeHuffmanSymbol(MGLHuffmanTree *tree) {
  MGLDecodeBitStream::Cursor cursor = bitStream_->Borrow();
  const uint32_t value = DecodeSymbol(tree, store_.GetMode(), cursor, *bitStream_);
  bitStream_->Return(cursor);
  return value;
}

uint32_t MGLHuffmanDecodeContext::DecodeHuffmanLength(MGLHuffmanTree *tree) {
  if (!tree->IsEmpty()) {
    MGLDecodeBitStream::Cursor cursor = bitStream_->Borrow();
    uint32_t depth = 0;
    const int32_t leaf = WalkToLeaf(*tree, &depth, cursor, *bitStream_);
    bitStream_->Return(cursor);
    if (leaf < 0) return kEndOfInput;
    const int32_t child = tree->nodes[leaf].child;
    const bool escape = leaf == tree->escape;
    tree->CountLeafAtDepth(leaf, depth, store_.GetMode());
    if (!escape) return MGLHuffmanTree::LeafValue(child);
  }
  const int32_t length = bitStream_->ReadGammaCode();
  // 0 is the end of the input; the largest code value is the reserved result itself.
  if (length <= 0 || static_cast<uint32_t>(length) >= kEndOfInput) return kEndOfInput;
  tree->AddLeaf(static_cast<uint32_t>(length));
  return static_cast<uint32_t>(length);
}

uint64_t MGLHuffmanDecodeContext::Read(void *buffer, uint64_t count) {
  if (current_ == nullptr || bitStream_ == nullptr) return 0;
  auto *out = static_cast<uint8_t *>(buffer);
  if (store_.GetMode() == 0) return DecodeShared<true>(out, nullptr, count, nullptr);
  uint64_t produced = runRemaining_ < count ? runRemaining_ : count;
  std::memset(out, 0, produced);
  runRemaining_ -= produced;
  return ReadWithContextTrees(out, produced, count);
}

// Inline in DecodeHuffmanNonZeroBytes, where a run follows about every other symbol.
inline uint32_t MGLHuffmanDecodeContext::DecodeLength(MGLHuffmanTree *tree, uint32_t mode, MGLDecodeBitStream::Cursor &cursor,
                                                      MGLDecodeBitStream &stream) {
  if (!tree->IsEmpty()) {
    uint32_t depth = 0;
    const int32_t leaf = WalkToLeaf(*tree, &depth, cursor, stream);
    if (leaf < 0) return kEndOfInput;
    const int32_t child = tree->nodes[leaf].child;
    const bool escape = leaf == tree->escape;
    tree->CountLeafAtDepth(leaf, depth, mode);
    if (!escape) return MGLHuffmanTree::LeafValue(child);
  }
  stream.Return(cursor);
  const int32_t length = stream.ReadGammaCode();
  cursor = stream.Borrow();
  // 0 is the end of the input; the largest code value is the reserved result itself.
  if (length <= 0 || static_cast<uint32_t>(length) >= kEndOfInput) return kEndOfInput;
  tree->AddLeaf(static_cast<uint32_t>(length));
  return static_cast<uint32_t>(length);
}

// The bytes that are not zero written as entries and the zeros only counted; a tree per
// previous byte here, the shared tree through DecodeShared.
uint64_t MGLHuffmanDecodeContext::DecodeHuffmanNonZeroBytes(uint64_t count, uint32_t *entries, uint64_t *entryCount) {
  *entryCount = 0;
  if (current_ == nullptr || bitStream_ == nullptr) return 0;
  if (store_.GetMode() == 0) return DecodeShared<false>(nullptr, entries, count, entryCount);
  // Indices go into 24 bits.
  if (count > (uint64_t{1} << 24)) count = uint64_t{1} << 24;
  uint64_t produced = runRemaining_ < count ? runRemaining_ : count;
  runRemaining_ -= produced;
  uint32_t *entry = entries;
  MGLHuffmanTree *tree = current_;
  const uint32_t mode = store_.GetMode();
  MGLDecodeBitStream &stream = *bitStream_;
  MGLDecodeBitStream::Cursor cursor = stream.Borrow();
  while (produced < count) {
    const uint32_t value = DecodeSymbol(tree, mode, cursor, stream);
    if (value == kEndOfInput) break;
    if (value != 0) {
      *entry++ = static_cast<uint32_t>(produced) << 8 | value;
      ++produced;
    } else {
      ++produced;
      const uint32_t length = DecodeLength(store_.GetRunTree(), mode, cursor, stream);
      if (length == kEndOfInput) break;
      const uint64_t more = length - 1;
      const uint64_t n = more < count - produced ? more : count - produced;
      produced += n;
      runRemaining_ = more - n;
    }
    tree = store_.GetTree(value);
  }
  stream.Return(cursor);
  current_ = tree;
  *entryCount = static_cast<uint64_t>(entry - entries);
  return produced;
}

namespace {

// WalkToLeaf's walk below its shortcut, from the node at `at` (its bits already taken): the leaf
// reached, or -1 when the input ends on the way or a child does not lie below its node.
inline int32_t WalkOnFrom(const MGLHuffmanTree &tree, int32_t at, MGLDecodeBitStream::Cursor &cursor,
                          MGLDecodeBitStream &stream) {
  const int32_t child = tree.nodes[at].child;
  if (MGLHuffmanTree::IsLeaf(child)) return at;
  if (child + 1 >= at) return -1;
  // On in the window the symbol started with, as the walk goes on below its shortcut.
  uint32_t levels = 0;
  return WalkBitByBit(tree, child, cursor.window, 0, cursor.held, &levels, cursor, stream);
}

// The escape of a tree that has just counted it: the value as 8 bits (a byte tree) or a gamma
// code (the run tree), and its new leaf; kEndOfInput when the input ends inside the value. Out
// of line and through the stream's own state, as the loops reach them seldom.
[[gnu::noinline]] uint32_t ReadEscapedByte(MGLHuffmanTree &tree, MGLDecodeBitStream &stream) {
  uint32_t missing = 0;
  const uint32_t value = stream.ReadBitsPadded(8, &missing);
  if (missing != 0) return MGLHuffmanDecodeContext::kEndOfInput;
  tree.AddLeaf(value);
  return value;
}
[[gnu::noinline]] uint32_t ReadEscapedLength(MGLHuffmanTree &tree, MGLDecodeBitStream &stream) {
  const int32_t code = stream.ReadGammaCode();
  // 0 is the end of the input; the largest code value is the reserved result itself.
  if (code <= 0 || static_cast<uint32_t>(code) >= MGLHuffmanDecodeContext::kEndOfInput) {
    return MGLHuffmanDecodeContext::kEndOfInput;
  }
  tree.AddLeaf(static_cast<uint32_t>(code));
  return static_cast<uint32_t>(code);
}

// The leaf that the shortcut entry for the cursor's next bits names, its bits dropped, its depth
// in *depth and its child field in *child; -1 when the walk needs more (fewer bits held than the
// shortcut takes, an entry not kept yet, or one naming an internal node). Entries are only kept
// once a walk has gone through the tree, so one also stands for the tree not being empty.
inline int32_t ShortcutLeaf(const MGLHuffmanTree &tree, MGLDecodeBitStream::Cursor &cursor, uint32_t *depth,
                            int32_t *child) {
  if (cursor.held < MGLHuffmanTree::kWalkBits) [[unlikely]] return -1;
  const uint32_t entry = tree.walk[cursor.window >> (64 - MGLHuffmanTree::kWalkBits)];
  // Entries name nodes below the root (the walks that fill them never stand on it), so the
  // node's low nine bits are the node, and the count that follows needs no bound test.
  const auto at = static_cast<int32_t>(entry & MGLHuffmanTree::kWalkNodeMask & (MGLHuffmanTree::kRoot - 1));
  // An empty entry names node 0: what node 0 holds does not count then.
  *child = tree.nodes[at].child;
  if (entry == 0 || !MGLHuffmanTree::IsLeaf(*child)) [[unlikely]] return -1;
  *depth = entry >> MGLHuffmanTree::kWalkShift;
  MGLDecodeBitStream::Skip(cursor, *depth);
  return at;
}

}  // namespace

template <bool kRun>
inline uint32_t MGLHuffmanDecodeContext::DecodeFrozen(MGLHuffmanTree *tree, MGLHuffmanFrozenTable &table,
                                                      bool *covered, MGLDecodeBitStream::Cursor &cursor,
                                                      MGLDecodeBitStream &stream) {
  uint32_t held = 0;
  const uint64_t bits = stream.PeekWindow(cursor, &held);
  // Only near the end of the input does the window hold fewer bits than the table takes.
  if (held >= MGLHuffmanFrozenTable::kBits) [[likely]] {
    const uint32_t entry = table.Entry(static_cast<uint32_t>(bits >> (64 - MGLHuffmanFrozenTable::kBits)));
    if (MGLHuffmanFrozenTable::Kind(entry) == MGLHuffmanFrozenTable::kValue) [[likely]] {
      MGLDecodeBitStream::Skip(cursor, MGLHuffmanFrozenTable::Taken(entry));
      return MGLHuffmanFrozenTable::Payload(entry);
    }
    // A zero-run entry is also the zero's.
    if (!kRun && MGLHuffmanFrozenTable::Kind(entry) == MGLHuffmanFrozenTable::kZeroRun) {
      MGLDecodeBitStream::Skip(cursor, MGLHuffmanFrozenTable::ZeroBits(entry));
      return 0;
    }
    return DecodeFrozenRest<kRun>(tree, table, covered, entry, held, cursor, stream);
  }
  if (held == 0) return kEndOfInput;
  return DecodeFrozenRest<kRun>(tree, table, covered, 0, held, cursor, stream);
}

template <bool kRun>
uint32_t MGLHuffmanDecodeContext::DecodeFrozenRest(MGLHuffmanTree *tree, MGLHuffmanFrozenTable &table, bool *covered,
                                                   uint32_t entry, uint32_t held, MGLDecodeBitStream::Cursor &cursor,
                                                   MGLDecodeBitStream &stream) {
  if (held < MGLHuffmanFrozenTable::kBits) {
    // The walk, as the plain decoder takes it (a frozen tree counts nothing); the end of the
    // input is near, so a leaf it adds is left to the walk.
    const uint64_t changes = tree->changes;
    stream.Return(cursor);
    const uint32_t value = kRun ? DecodeHuffmanLength(tree) : DecodeHuffmanSymbol(tree);
    cursor = stream.Borrow();
    if (tree->changes != changes) *covered = false;
    return value;
  }
  uint32_t value = kEndOfInput;
  {
    MGLDecodeBitStream::Skip(cursor, MGLHuffmanFrozenTable::Taken(entry));
    bool escape = MGLHuffmanFrozenTable::Kind(entry) == MGLHuffmanFrozenTable::kEscape;
    if (!escape) {
      const int32_t leaf = WalkOnFrom(*tree, static_cast<int32_t>(MGLHuffmanFrozenTable::Payload(entry)), cursor, stream);
      if (leaf < 0) return kEndOfInput;
      escape = leaf == tree->escape;
      if (!escape) {
        const uint32_t leafValue = MGLHuffmanTree::LeafValue(tree->nodes[leaf].child);
        return kRun ? leafValue : leafValue & 0xFF;
      }
    }
    // The escape's value, as the plain decoder reads it.
    stream.Return(cursor);
    if (kRun) {
      const int32_t length = stream.ReadGammaCode();
      cursor = stream.Borrow();
      if (length <= 0 || static_cast<uint32_t>(length) >= kEndOfInput) return kEndOfInput;
      value = static_cast<uint32_t>(length);
    } else {
      uint32_t missing = 0;
      value = stream.ReadBitsPadded(8, &missing);
      cursor = stream.Borrow();
      if (missing != 0) return kEndOfInput;
    }
    *covered = table.AddLeaf(*tree, value, !kRun);
    FollowRuns(false);
  }
  return value;
}

void MGLHuffmanDecodeContext::FollowRuns(bool whole) {
  MGLHuffmanFrozenTable::Span bytes[MGLHuffmanFrozenTable::kMaxWritten];
  MGLHuffmanFrozenTable::Span runs[MGLHuffmanFrozenTable::kMaxWritten];
  const uint32_t byteSpans = byteTable_.TakeWritten(bytes);
  const uint32_t runSpans = runTable_.TakeWritten(runs);
  const MGLHuffmanTree *const runTree = store_.GetRunTree();
  // Entries of a table that does not cover its tree are not used until it is built again,
  // which fuses the whole table. The pair entries follow the byte table while it covers its
  // tree (with the run table behind, its zero-run entries are not used).
  if (current_ == nullptr || !byteTable_.Covers(*current_)) return;
  const bool fuse = runTree != nullptr && runTable_.Covers(*runTree);
  if (whole) {
    if (fuse) byteTable_.FuseRuns(runTable_, 0, 1u << MGLHuffmanFrozenTable::kBits);
    byteTable_.TakeChanged(bytes);
    pairTable_.Build(byteTable_);
    return;
  }
  if (fuse) {
    for (uint32_t i = 0; i < byteSpans; ++i) byteTable_.FuseRuns(runTable_, bytes[i].low, bytes[i].high);
    for (uint32_t i = 0; i < runSpans; ++i) byteTable_.FuseRunsAfter(runTable_, runs[i].low, runs[i].high);
  }
  const uint32_t changedSpans = byteTable_.TakeChanged(bytes);
  if (changedSpans != 0) pairTable_.Mend(byteTable_, bytes, changedSpans);
}

namespace {

// The leaf that a node entry's walk reaches within the `held` bits of `window`, as the bits
// taken << 16 | the leaf; -1 when the walk needs more bits, or a child does not lie below its
// node.
inline int32_t WalkOnWithin(const MGLHuffmanTree &tree, uint32_t entry, uint64_t window, uint32_t held) {
  uint32_t used = MGLHuffmanFrozenTable::Taken(entry);
  uint64_t bits = window << used;
  auto at = static_cast<int32_t>(MGLHuffmanFrozenTable::Payload(entry));
  int32_t child = tree.nodes[at].child;
  while (!MGLHuffmanTree::IsLeaf(child)) {
    if (child + 1 >= at || used >= held) return -1;
    at = child + static_cast<int32_t>(bits >> 63);
    bits <<= 1;
    ++used;
    child = tree.nodes[at].child;
  }
  return static_cast<int32_t>(used << 16) | at;
}

// Writes the entries of a pair entry's symbols that are not zeros: a second byte that is not
// zero fills the entry's last position. `position` is the next symbol's index << 8, as the
// entries hold it.
[[gnu::always_inline]] inline void PutPair(uint32_t pair, uint32_t *&at, uint64_t &position) {
  using Pairs = MGLHuffmanPairTable;
  const uint32_t first = Pairs::First(pair);
  const uint64_t last = position + Pairs::Last(pair);
  *at = static_cast<uint32_t>(position) | first;
  at += first != 0 ? 1 : 0;
  *at = static_cast<uint32_t>(last);
  at += (last & 0xFF) != 0 ? 1 : 0;
  position = (last | 0xFF) + 1;
}

// Takes a pair entry's codes from the window, then PutPair.
[[gnu::always_inline]] inline void TakePair(uint32_t pair, MGLDecodeBitStream::Cursor &bits, uint32_t *&at,
                                            uint64_t &position) {
  using Pairs = MGLHuffmanPairTable;
  // The window shifts by the entry itself, not by its bits taken, so the next entry's index
  // waits on the load alone (the bits taken are counted off the chain).
  bits.window <<= pair & Pairs::kShiftMask;
  bits.held -= Pairs::Taken(pair);
  PutPair(pair, at, position);
}

// TakePair from a count of positions.
[[gnu::always_inline]] inline void TakePairAt(uint32_t pair, MGLDecodeBitStream::Cursor &bits, uint32_t *&at,
                                              uint64_t &done) {
  uint64_t position = done << 8;
  TakePair(pair, bits, at, position);
  done = position >> 8;
}

}  // namespace

template <bool kBytes>
inline bool MGLHuffmanDecodeContext::DecodeFrozenPairs(uint8_t *out, uint32_t *&entry, uint64_t &produced, uint64_t count,
                                                       MGLDecodeBitStream::Cursor &cursor, MGLDecodeBitStream &stream) {
  using Table = MGLHuffmanFrozenTable;
  using Pairs = MGLHuffmanPairTable;
  constexpr uint32_t kIndexShift = 64 - Table::kBits;
  const uint32_t *const bytes = byteTable_.Entries();
  const uint32_t *const runs = runTable_.Entries();
  const uint32_t *const pairs = pairTable_.Entries();
  const MGLHuffmanTree &tree = *current_;
  const MGLHuffmanTree &runTree = *store_.GetRunTree();
  // Copies in locals: the cursor is passed by reference to the rare paths' calls, which would
  // keep it in memory through this loop.
  MGLDecodeBitStream::Cursor bits = cursor;
  uint32_t *at = entry;
  uint64_t done = produced;
  bool runNext = false;
  // Further than the largest advance from count, every entry that gives symbols ends before
  // it, so only an entry that gives none (or the end of the input near) leaves the far loop
  // for the steps below, which take that code from the byte table (the pair entry is looked
  // at again only nearer count).
  const uint64_t farDone = count > Pairs::kAdvanceMask ? count - Pairs::kAdvanceMask : 0;
  while (done < count) {
    if (!kBytes) {
      const uint64_t far = farDone << 8;
      uint64_t position = done << 8;
      // The bits held plus 31, in the low seven bits: an entry's low seven bits are its bits
      // taken, so the whole entry is subtracted, and more than 32 bits held is bit 6 set.
      uint32_t heldPlus = bits.held + 31;
      while (position < far) {
        if ((heldPlus & 64) == 0) {
          // The top-up the general steps make (their word, at their point); with the buffer
          // used up, they take the code.
          if (bits.bytesLeft == 0) [[unlikely]] break;
          uint32_t word;
          std::memcpy(&word, bits.read, sizeof word);
          bits.window |= static_cast<uint64_t>(__builtin_bswap32(word)) << ((63 - heldPlus) & 63);
          bits.read += 4;
          bits.bytesLeft -= 4;
          heldPlus += 32;
        }
        const uint32_t pair = pairs[bits.window >> kIndexShift];
        if (pair == 0) break;
        bits.window <<= pair & Pairs::kShiftMask;
        heldPlus -= pair;
        PutPair(pair, at, position);
      }
      bits.held = (heldPlus & 127) - 31;
      done = position >> 8;
    }
    // The window is topped up before each code as the general steps top it up (the branch-free
    // top-up costs more here than the branch's misses); near the end of the input (or at an
    // entry of another kind) the general steps take the code.
    uint32_t held = 0;
    stream.PeekWindow(bits, &held);
    if (held < Table::kBits) [[unlikely]] break;
    const auto index = static_cast<uint32_t>(bits.window >> kIndexShift);
    if (!kBytes && done >= farDone) {
      // One or two symbols at once, whatever they are, where the positions they fill end
      // before count (so no run is cut): each writes its entry, kept when it is not a zero's.
      // The plain steps would top the window up before each code: the window holds all of
      // them, and at most one of those top-ups can fall due (it leaves more than 32 bits), so
      // the one before the next code, due then too, leaves the same window.
      const uint32_t pair = pairs[index];
      const uint64_t advance = Pairs::Advance(pair);
      if (advance - 1 < count - done - 1) [[likely]] {
        TakePairAt(pair, bits, at, done);
        continue;
      }
    }
    const uint32_t byte = bytes[index];
    uint32_t length;
    if (Table::Kind(byte) == Table::kZeroRun) {
      // The zero, the top-up before the run's code, and the run's code.
      MGLDecodeBitStream::Skip(bits, Table::ZeroBits(byte));
      stream.PeekWindow(bits, &held);
      MGLDecodeBitStream::Skip(bits, Table::Taken(byte) - Table::ZeroBits(byte));
      if (kBytes) out[done] = 0;
      ++done;
      length = Table::FusedRun(byte);
    } else {
      uint32_t value;
      if (Table::Kind(byte) == Table::kValue) [[likely]] {
        MGLDecodeBitStream::Skip(bits, Table::Taken(byte));
        value = Table::Payload(byte);
      } else {
        // A code longer than the table, walked on from its node within the bits held; the escape
        // and a walk that needs more bits are left to the general steps.
        if (Table::Kind(byte) != Table::kNode) break;
        const int32_t walked = WalkOnWithin(tree, byte, bits.window, held);
        if (walked < 0 || (walked & 0xFFFF) == tree.escape) break;
        MGLDecodeBitStream::Skip(bits, static_cast<uint32_t>(walked) >> 16);
        value = MGLHuffmanTree::LeafValue(tree.nodes[walked & 0xFFFF].child) & 0xFF;
      }
      if (kBytes) out[done] = static_cast<uint8_t>(value);
      if (value != 0) {
        if (!kBytes) *at++ = static_cast<uint32_t>(done) << 8 | value;
        ++done;
        continue;
      }
      ++done;
      stream.PeekWindow(bits, &held);
      if (held < Table::kBits) [[unlikely]] {
        runNext = true;
        break;
      }
      const uint32_t run = runs[bits.window >> kIndexShift];
      if (Table::Kind(run) == Table::kValue) [[likely]] {
        MGLDecodeBitStream::Skip(bits, Table::Taken(run));
        length = Table::Payload(run);
      } else {
        // As a long byte code above.
        const int32_t walked = Table::Kind(run) == Table::kNode ? WalkOnWithin(runTree, run, bits.window, held) : -1;
        if (walked < 0 || (walked & 0xFFFF) == runTree.escape) {
          runNext = true;
          break;
        }
        MGLDecodeBitStream::Skip(bits, static_cast<uint32_t>(walked) >> 16);
        length = MGLHuffmanTree::LeafValue(runTree.nodes[walked & 0xFFFF].child);
      }
    }
    const uint64_t more = length - 1;
    const uint64_t room = count - done;
    uint64_t n = more;
    if (more > room) [[unlikely]] {
      n = room;
      runRemaining_ = more - room;
    }
    if (kBytes) std::memset(out + done, 0, n);
    done += n;
  }
  cursor = bits;
  entry = at;
  produced = done;
  return runNext;
}

template <bool kBytes>
inline bool MGLHuffmanDecodeContext::DecodeFrozenBytes(uint8_t *out, uint32_t *&entry, uint64_t &produced,
                                                       uint64_t count, MGLDecodeBitStream::Cursor &cursor,
                                                       MGLDecodeBitStream &stream) {
  using Table = MGLHuffmanFrozenTable;
  using Pairs = MGLHuffmanPairTable;
  constexpr uint32_t kIndexShift = 64 - Table::kBits;
  const uint32_t *const bytes = byteTable_.Entries();
  const uint32_t *const pairs = pairTable_.Entries();
  MGLHuffmanTree *const runTree = store_.GetRunTree();
  MGLDecodeBitStream::Cursor bits = cursor;
  uint32_t *at = entry;
  uint64_t done = produced;
  bool ended = false;
  while (done < count) {
    uint32_t held = 0;
    stream.PeekWindow(bits, &held);
    if (held < Table::kBits) [[unlikely]] break;
    const auto index = static_cast<uint32_t>(bits.window >> kIndexShift);
    if (!kBytes) {
      // One or two bytes that are not zero at once, as in DecodeFrozenPairs (a zero's run is
      // counted in its tree, so pair entries with a zero are not taken).
      // Such an entry has a first byte and either one position or two and a second byte
      // (its last field 0, or 1 << 8 and a byte that is not zero).
      const uint32_t pair = pairs[index];
      const uint32_t last = Pairs::Last(pair);
      if (Pairs::First(pair) != 0 && (last == 0 || last - 0x101 < 0xFF) && count - done > 2) {
        TakePairAt(pair, bits, at, done);
        continue;
      }
    }
    // A zero-run entry is also the zero's; longer codes and the escape go to the general steps.
    const uint32_t byte = bytes[index];
    uint32_t value = 0;
    if (Table::Kind(byte) == Table::kValue) {
      MGLDecodeBitStream::Skip(bits, Table::Taken(byte));
      value = Table::Payload(byte);
    } else if (Table::Kind(byte) == Table::kZeroRun) {
      MGLDecodeBitStream::Skip(bits, Table::ZeroBits(byte));
    } else {
      break;
    }
    if (kBytes) out[done] = static_cast<uint8_t>(value);
    if (value != 0) {
      if (!kBytes) *at++ = static_cast<uint32_t>(done) << 8 | value;
      ++done;
      continue;
    }
    ++done;
    const uint32_t length = DecodeCounted<true, false>(runTree, 0, bits, stream);
    if (length == kEndOfInput) {
      ended = true;
      break;
    }
    const uint64_t more = length - 1;
    const uint64_t n = more < count - done ? more : count - done;
    if (kBytes) std::memset(out + done, 0, n);
    done += n;
    runRemaining_ = more - n;
    // The length that freezes the run tree is the last one it counts.
    if (MGLHuffmanFrozenTable::IsFrozen(*runTree)) break;
  }
  cursor = bits;
  entry = at;
  produced = done;
  return ended;
}

// The loop of Read (kBytes) or DecodeHuffmanNonZeroBytes for one shared tree: every byte's
// tree is the shared one, so the loop's tree stays. While both trees' tables cover them, the
// symbols go through DecodeFrozenPairs, and while only the byte tree's does and the run tree
// still counts, through DecodeFrozenBytes; a symbol they leave (and every symbol of a tree not
// covered, by the walk) takes the general steps here, one at a time.
template <bool kBytes>
uint64_t MGLHuffmanDecodeContext::DecodeShared(uint8_t *out, uint32_t *entries, uint64_t count, uint64_t *entryCount) {
  // Indices go into 24 bits.
  if (!kBytes && count > (uint64_t{1} << 24)) count = uint64_t{1} << 24;
  uint64_t produced = runRemaining_ < count ? runRemaining_ : count;
  if (kBytes) std::memset(out, 0, produced);
  runRemaining_ -= produced;
  uint32_t *entry = entries;
  MGLHuffmanTree *const tree = current_;
  MGLHuffmanTree *const runTree = store_.GetRunTree();
  // Between calls anyone may change the trees; within the loop only the loop does.
  bool byteCovered = frozenTables_ && byteTable_.Covers(*tree);
  bool runCovered = frozenTables_ && runTree != nullptr && runTable_.Covers(*runTree);
  if (runTree != nullptr && !MGLHuffmanFrozenTable::IsFrozen(*tree) && !MGLHuffmanFrozenTable::IsFrozen(*runTree)) {
    bool ended = false;
    produced = DecodeSharedAdapting<kBytes>(out, &entry, produced, count, &byteCovered, &runCovered, &ended);
    if (ended) count = produced;
  }
  MGLDecodeBitStream &stream = *bitStream_;
  MGLDecodeBitStream::Cursor cursor = stream.Borrow();
  // A zero has been decoded and its run length is next.
  bool runNext = false;
  for (;;) {
    if (!runNext) {
      if (produced >= count) break;
      if (byteCovered && runCovered) [[likely]] {
        runNext = DecodeFrozenPairs<kBytes>(out, entry, produced, count, cursor, stream);
        if (!runNext && produced >= count) break;
      } else if (byteCovered && runTree != nullptr && !MGLHuffmanFrozenTable::IsFrozen(*runTree)) {
        if (DecodeFrozenBytes<kBytes>(out, entry, produced, count, cursor, stream)) break;
        if (frozenTables_ && MGLHuffmanFrozenTable::IsFrozen(*runTree)) {
          runCovered = runTable_.Build(*runTree, false);
          FollowRuns(true);
          continue;
        }
        if (produced >= count) break;
      }
    }
    if (!runNext) {
      uint32_t value;
      if (byteCovered) {
        value = DecodeFrozen<false>(tree, byteTable_, &byteCovered, cursor, stream);
      } else {
        value = DecodeSymbol(tree, 0, cursor, stream);
        // The symbol that freezes the tree is the last one it counts.
        if (frozenTables_ && value != kEndOfInput && MGLHuffmanFrozenTable::IsFrozen(*tree)) {
          byteCovered = byteTable_.Build(*tree, true);
          FollowRuns(true);
        }
      }
      if (value == kEndOfInput) break;
      if (kBytes) out[produced] = static_cast<uint8_t>(value);
      if (value != 0) {
        if (!kBytes) *entry++ = static_cast<uint32_t>(produced) << 8 | value;
        ++produced;
        continue;
      }
      ++produced;
    }
    runNext = false;
    uint32_t length;
    if (runCovered) {
      length = DecodeFrozen<true>(runTree, runTable_, &runCovered, cursor, stream);
    } else {
      length = DecodeLength(runTree, 0, cursor, stream);
      if (frozenTables_ && length != kEndOfInput && MGLHuffmanFrozenTable::IsFrozen(*runTree)) {
        runCovered = runTable_.Build(*runTree, false);
        FollowRuns(true);
      }
    }
    if (length == kEndOfInput) break;
    const uint64_t more = length - 1;
    const uint64_t n = more < count - produced ? more : count - produced;
    if (kBytes) std::memset(out + produced, 0, n);
    produced += n;
    runRemaining_ = more - n;
  }
  stream.Return(cursor);
  if (!kBytes) *entryCount = static_cast<uint64_t>(entry - entries);
  return produced;
}

template <bool kRun, bool kInlineWalk>
inline uint32_t MGLHuffmanDecodeContext::DecodeCounted(MGLHuffmanTree *tree, uint32_t mode,
                                                      MGLDecodeBitStream::Cursor &cursor, MGLDecodeBitStream &stream) {
  uint32_t held = 0;
  stream.PeekWindow(cursor, &held);
  uint32_t depth = 0;
  int32_t child = 0;
  const int32_t leaf = ShortcutLeaf(*tree, cursor, &depth, &child);
  if (leaf >= 0 && child != MGLHuffmanTree::kEscapeChild) [[likely]] {
    const uint32_t value = kRun ? MGLHuffmanTree::LeafValue(child) : MGLHuffmanTree::LeafValue(child) & 0xFF;
    tree->IncrementWeightAtDepth(leaf, depth);
    return value;
  }
  if (leaf < 0 && kInlineWalk) return kRun ? DecodeLength(tree, mode, cursor, stream) : DecodeSymbol(tree, mode, cursor, stream);
  // The escape's weight, then the value and its new leaf; or, out of line (inlined, the walk's
  // registers pushed the loop's cursor onto the stack), the walk.
  if (leaf >= 0) tree->IncrementWeightAtDepth(leaf, depth);
  stream.Return(cursor);
  uint32_t value;
  if (leaf >= 0) {
    value = kRun ? ReadEscapedLength(*tree, stream) : ReadEscapedByte(*tree, stream);
  } else {
    value = kRun ? DecodeHuffmanLength(tree) : DecodeHuffmanSymbol(tree);
  }
  cursor = stream.Borrow();
  return value;
}

// A tree that is not frozen when a symbol starts counts its leaf, and only the symbols of a tree
// change it, so this loop counts every leaf without testing the root's weight and looks for a
// freeze once a symbol and its run are done. With one byte tree there is none to look up per
// symbol. Symbols go through DecodeCounted, its walks out of line.
template <bool kBytes>
uint64_t MGLHuffmanDecodeContext::DecodeSharedAdapting(uint8_t *out, uint32_t **entry, uint64_t produced,
                                                       uint64_t count, bool *byteCovered, bool *runCovered,
                                                       bool *ended) {
  MGLHuffmanTree *const tree = current_;
  MGLHuffmanTree *const runTree = store_.GetRunTree();
  MGLDecodeBitStream &stream = *bitStream_;
  MGLDecodeBitStream::Cursor cursor = stream.Borrow();
  uint32_t *next = *entry;
  while (produced < count) {
    const uint32_t value = DecodeCounted<false, false>(tree, 0, cursor, stream);
    if (value == kEndOfInput) {
      *ended = true;
      break;
    }
    if (kBytes) out[produced] = static_cast<uint8_t>(value);
    if (value != 0) [[likely]] {
      if (!kBytes) *next++ = static_cast<uint32_t>(produced) << 8 | value;
      ++produced;
      if (tree->nodes[MGLHuffmanTree::kRoot].weight > MGLHuffmanTree::kSharedAdaptLimit) [[unlikely]] break;
      continue;
    }
    ++produced;
    const uint32_t length = DecodeCounted<true, false>(runTree, 0, cursor, stream);
    if (length == kEndOfInput) {
      *ended = true;
      break;
    }
    const uint64_t more = length - 1;
    const uint64_t n = more < count - produced ? more : count - produced;
    if (kBytes) std::memset(out + produced, 0, n);
    produced += n;
    runRemaining_ = more - n;
    if ((tree->nodes[MGLHuffmanTree::kRoot].weight > MGLHuffmanTree::kSharedAdaptLimit ||
         runTree->nodes[MGLHuffmanTree::kRoot].weight > MGLHuffmanTree::kSharedAdaptLimit)) [[unlikely]] {
      break;
    }
  }
  stream.Return(cursor);
  *entry = next;
  // The symbol that freezes a tree is the last one it counts.
  if (frozenTables_) {
    // As the shared loop does when a tree freezes there.
    if (MGLHuffmanFrozenTable::IsFrozen(*tree)) {
      *byteCovered = byteTable_.Build(*tree, true);
      FollowRuns(true);
    }
    if (MGLHuffmanFrozenTable::IsFrozen(*runTree)) {
      *runCovered = runTable_.Build(*runTree, false);
      FollowRuns(true);
    }
  }
  return produced;
}

// With a tree per context every leaf is counted and the next tree is the byte's own (the run
// tree's first after a zero), so the loop has no mode tests; most symbols are one shortcut
// entry naming a leaf, decoded here, and the rest go through DecodeSymbol and DecodeLength
// (which walk again from the same bits). A leaf holding the escape is the escape leaf, which
// the escape index names in every tree these operations build.
uint64_t MGLHuffmanDecodeContext::ReadWithContextTrees(uint8_t *out, uint64_t produced, uint64_t count) {
  MGLHuffmanTree *tree = current_;
  MGLHuffmanTree *const *const trees = store_.GetTable();
  MGLDecodeBitStream &stream = *bitStream_;
  MGLDecodeBitStream::Cursor cursor = stream.Borrow();
  // The byte pointer and the end, fewer values to keep in registers than three.
  uint8_t *at = out + produced;
  uint8_t *const end = out + count;
  while (at != end) {
    const uint32_t value = DecodeCounted<false, true>(tree, 1, cursor, stream);
    if (value == kEndOfInput) break;
    if (value != 0) [[likely]] {
      // Before the byte's store, which could alias the table and would have it read again.
      // Only here is the next tree live, and held in a register: kept across the run path's
      // calls below, it went through the stack on every symbol.
      tree = trees[value];
      *at++ = static_cast<uint8_t>(value);
      continue;
    }
    *at++ = 0;
    {
      MGLHuffmanTree *const runTree = trees[MGLHuffmanTreeStore::kRunTree];
      const uint32_t length = DecodeCounted<true, true>(runTree, 1, cursor, stream);
      if (length == kEndOfInput) break;
      const uint64_t more = length - 1;
      const auto room = static_cast<uint64_t>(end - at);
      const uint64_t n = more < room ? more : room;
      std::memset(at, 0, n);
      at += n;
      runRemaining_ = more - n;
    }
    tree = trees[0];
  }
  stream.Return(cursor);
  current_ = tree;
  return static_cast<uint64_t>(at - out);
}

}  // namespace OLBIN
