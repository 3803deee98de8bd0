// A context's locals and temporaries: an array partitioned into name spaces. A name space
// starts at an element index, names its elements and may mark the start of a call frame; name
// lookups search only the name spaces of the current frame, the topmost first.
#pragma once

#include <cstdint>
#include <vector>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/source/bvs_str_tag_array.h"

class BVSStack : public BVSArray {
  BSL_DECLARE_RUNTIME_CLASS(BVSStack)

 public:
  class EStackBlock : public BVSStrTagArray {
   public:
    static constexpr uint32_t kFrameBegins = 1;
    static constexpr uint32_t kHasExitPosition = 2;

    uint32_t flags = 0;
    const wchar_t *name = nullptr;  // the context's named string
    uint32_t base = 0;
    uint32_t count = 0;
    uint32_t exitPosition = 0;
    // The remembered function entry whose parameters' names the table holds as that entry gave
    // them (never reused for another entry), and how many there are; 0 when it holds others.
    uint64_t namesSerial = 0;
    uint32_t namesCount = 0;

    // Takes the names of `model` in order with its sorted index, as adding each of them would:
    // a frame whose parameters a remembered entry names. The table must be empty; false when
    // storage ran out (it is then empty again).
    bool AdoptNames(const EStackBlock &model);
    // A block is named on every entry and searched by name far less often: its names wait
    // for the sorted index until the first search (answers as the table's own). Every name
    // goes in through these.
    int AddTag(const wchar_t *text) { return AddTagUnindexed(text); }
    bool AddTagInPlace(const wchar_t *text) { return AddTagUnindexedInPlace(text); }
    int FindTag(const wchar_t *text) {
      IndexPending();
      return BVSStrTagArray::FindTag(text);
    }
    // Back to the names its entry gave it, those of the locals declared after them dropped.
    void KeepEntryNames() {
      if (GetLength() != namesCount) TruncateTags(namesCount);
    }
  };

  // Most name spaces that can be saved.
  static constexpr uint32_t kMaxSavedBlocks = 65536;

  BVSStack();
  ~BVSStack() override;

  // The stack's entries. A stack keeps no plain numbers (only a typed array does), so the list
  // is its own as it stands: the machine's hottest path needs no look at them.
  ObjectList &Elements() { return StoredElements(); }

  void PushBlock(const wchar_t *name);
  // Gives the innermost block, whose table is empty, the names of `model`: the parameters of
  // the remembered entry `serial` (not 0). A block given back with exactly those names takes
  // its place (every call of a function pushes and pops a frame of the same names), else the
  // names are copied. False when storage ran out (the table is then empty).
  bool AdoptFrameNames(uint64_t serial, const EStackBlock &model);
  // PushBlock and AdoptFrameNames at once, for a frame whose entry names nothing between the
  // two: a block given back with the names of `serial` is pushed itself, without a spare
  // pushed and given back for it.
  bool PushFrameWithNames(const wchar_t *name, uint64_t serial, const EStackBlock &model);
  const char *PopBlock(const wchar_t **name, BVSContextServices *context);
  // PopBlock in line for an innermost block with no elements left above its base (a return
  // lets go of the quiet ones first) whose keeping needs no spare to be deleted or moved: a
  // frame that keeps its entry's names for the next frame of that entry, or a block without
  // names. False, with nothing changed, for any other (PopBlock's then).
  bool PopEmptiedBlock() {
    if (blocks_.empty()) return false;
    EStackBlock *block = blocks_.back();
    if (block == nullptr || Elements().count > block->base) return false;
    const bool named = block->namesSerial != 0 && block->GetLength() >= block->namesCount;
    if (named ? namedSpares_.size() >= kNamedSpares : block->GetLength() != 0 || spareBlocks_.size() >= kSpareBlocks) {
      return false;
    }
    blocks_.pop_back();
    if (currentBlock_ == block) currentBlock_ = nullptr;
    if (named) {
      block->KeepEntryNames();
      ClearPlace(block);
      namedSpares_.push_back(block);
    } else {
      ClearPlace(block);
      block->namesSerial = 0;
      block->namesCount = 0;
      spareBlocks_.push_back(block);
    }
    return true;
  }
  // A return's usual shape: the innermost block is the whole frame of the callee (the block
  // below it is the caller's, marked as the one its frame ends on). That block, else null.
  EStackBlock *CalleeFrameBlock() const {
    const size_t count = blocks_.size();
    if (count < 2) return nullptr;
    EStackBlock *top = blocks_[count - 1];
    const EStackBlock *caller = blocks_[count - 2];
    if (top == nullptr || caller == nullptr || (top->flags & EStackBlock::kFrameBegins) != 0 ||
        (caller->flags & EStackBlock::kFrameBegins) == 0) {
      return nullptr;
    }
    return top;
  }
  // The whole unwind of a return for the block CalleeFrameBlock gave, once nothing stands above
  // its base: popped and kept as PopBlock keeps it (the oldest named spare given up for it in a
  // recursion deeper than the spares), the caller's mark cleared and the frame brought up to
  // date as UpdateFrameAfterReturn does. False, with nothing changed, while elements stand
  // above its base (the general unwind's then).
  [[gnu::always_inline]] bool PopCalleeFrame(EStackBlock *top) {
    const size_t count = blocks_.size();
    if (count < 2 || blocks_[count - 1] != top || Elements().count > top->base) return false;
    EStackBlock *caller = blocks_[count - 2];
    blocks_.pop_back();
    if (top->namesSerial != 0 && top->GetLength() >= top->namesCount) {
      top->KeepEntryNames();
      ClearPlace(top);
      if (namedSpares_.size() >= kNamedSpares) [[unlikely]] DropOldestNamedSpare();
      namedSpares_.push_back(top);
    } else {
      GiveBack(top);
    }
    caller->flags &= ~EStackBlock::kFrameBegins;
    const EStackBlock *outer = count >= 3 ? blocks_[count - 3] : nullptr;
    if (outer != nullptr && (outer->flags & EStackBlock::kFrameBegins) != 0) {
      currentBlock_ = caller;
      visibleBlocks_ = 1;
    } else {
      UpdateCurrentFrame();
    }
    return true;
  }
  // PopBlock of the innermost block with the current frame brought up to date, as leaving a
  // namespace does.
  const char *LeaveBlock(BVSContextServices *context);
  // The innermost block when leaving it changes no frame (a scope inside a function, entered
  // on every pass of a loop: not the current frame's first block, the block below it not one
  // whose frame ends there, no entry's parameter names kept in it), else null.
  EStackBlock *InnerScope() const {
    const size_t count = blocks_.size();
    if (count < 2) return nullptr;
    EStackBlock *top = blocks_[count - 1];
    const EStackBlock *below = blocks_[count - 2];
    if (top == nullptr || below == nullptr || currentBlock_ == nullptr || top == currentBlock_ ||
        (below->flags & EStackBlock::kFrameBegins) != 0 || top->namesSerial != 0) {
      return nullptr;
    }
    return top;
  }
  // Takes away the block InnerScope gave, once the caller has released every element above
  // its base, as LeaveBlock would.
  void DropInnerScope() {
    EStackBlock *block = blocks_.back();
    blocks_.pop_back();
    --visibleBlocks_;
    GiveBack(block);
  }
  // PushBlock of a scope inside the current frame (the block below neither ends a frame nor is
  // missing), in line while a spare block is at hand: a loop body's scope, entered every pass.
  void PushScope(const wchar_t *name) {
    EStackBlock *below = blocks_.empty() ? nullptr : blocks_.back();
    if (spareBlocks_.empty() || below == nullptr || currentBlock_ == nullptr ||
        (below->flags & EStackBlock::kFrameBegins) != 0) {
      PushBlock(name);
      return;
    }
    blocks_.push_back(TakeSpare(name));
    ++visibleBlocks_;
  }
  const char *TrimToBlock(BVSContextServices *context);
  // Names the element in the innermost block. In line when the block names every element
  // above its base and both lists have room: every local declared takes this way.
  const char *AddNamedElement(const wchar_t *name, BVSObject *value) {
    EStackBlock *top = blocks_.empty() ? nullptr : blocks_.back();
    ObjectList &elements = Elements();
    if (top != nullptr && uint64_t{top->base} + top->GetLength() == elements.count &&
        elements.count < elements.capacity && elements.count < INT32_MAX && top->AddTagInPlace(name)) [[likely]] {
      elements.items[elements.count++] = value;
      top->count = elements.count - top->base;
      return nullptr;
    }
    return AddNamedElementGrowing(name, value);
  }
  void Clear();
  void UpdateCurrentFrame();
  // UpdateCurrentFrame after a return, in line where the caller's block is the first of its
  // frame (a function that called from its outermost block, as every recursion does): the block
  // below it ends the frame of the caller's caller.
  void UpdateFrameAfterReturn() {
    const size_t count = blocks_.size();
    if (count >= 2 && blocks_[count - 2] != nullptr && (blocks_[count - 2]->flags & EStackBlock::kFrameBegins) != 0) {
      currentBlock_ = blocks_[count - 1];
      visibleBlocks_ = 1;
      return;
    }
    UpdateCurrentFrame();
  }

  uint32_t GetBlockCount() const { return static_cast<uint32_t>(blocks_.size()); }
  EStackBlock *GetBlock(uint32_t i) const { return i < blocks_.size() ? blocks_[i] : nullptr; }
  EStackBlock *GetCurrentBlock() const { return currentBlock_; }
  int32_t GetVisibleBlocks() const { return visibleBlocks_; }

  const wchar_t *GetTypeName() const override;
  const char *Assign(BVSContextServices *context, BVSObject *source) override;
  const char *UnaryOperation(BVSContextServices *context, uint32_t code) override;
  const char *BinaryOperation(BVSContextServices *context, uint32_t code,
                              BVSObject *operand) override;
  const char *Compare(BVSContextServices *context, int32_t *truth, uint32_t code,
                      BVSObject *operand) override;
  const char *ResolveElementIndex(int32_t *elementIndex, int32_t subscript) override;
  const char *ResolveElementName(int32_t *elementIndex, const wchar_t *name) override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  const char *SizeOf(int64_t *size) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *DumpObject(EStreamBuffer *out, uint32_t level, BVSContextServices *context) override;

 private:
  const char *AddNamedElementGrowing(const wchar_t *name, BVSObject *value);
  void PushOnTop(EStackBlock *block);
  // The oldest named spare, given back as an unnamed one (or deleted): room for a newer one.
  void DropOldestNamedSpare();
  void DeleteBlocks();
  void ResetForLoad(BVSContextServices *context);
  const char *LoadBlocks(BSLFileObject *file, BVSContextServices *context);

  std::vector<EStackBlock *> blocks_;  // null entries can come only from outside code
  // Blocks given back by PopBlock, emptied, with the storage of their name tables: every call
  // pushes and pops one, so most frames reuse the storage of an earlier one.
  std::vector<EStackBlock *> spareBlocks_;
  static constexpr size_t kSpareBlocks = 64;
  // Blocks given back that still hold the parameter names of one remembered entry, the newest
  // last (one taken from among them leaves the last in its place): the next frame of that entry
  // takes one instead of copying the names again.
  std::vector<EStackBlock *> namedSpares_;
  static constexpr size_t kNamedSpares = 16;
  // Named spare i, taken out of the named spares.
  EStackBlock *TakeNamedSpare(size_t i) {
    EStackBlock *kept = namedSpares_[i];
    namedSpares_[i] = namedSpares_.back();
    namedSpares_.pop_back();
    return kept;
  }
  // The last spare block, named and based at the top of the stack for a new innermost block.
  // Only while there is one.
  EStackBlock *TakeSpare(const wchar_t *name) {
    EStackBlock *block = spareBlocks_.back();
    spareBlocks_.pop_back();
    block->name = name;
    block->base = GetCount();
    return block;
  }
  // The place of a block left: no flags, name, base, count or exit.
  static void ClearPlace(EStackBlock *block) {
    block->flags = 0;
    block->name = nullptr;
    block->base = block->count = block->exitPosition = 0;
  }
  // A block given back: emptied into the spares (or deleted when they are full). In line: a
  // loop body's scope gives its block back on every pass.
  void GiveBack(EStackBlock *block) {
    if (spareBlocks_.size() >= kSpareBlocks) {
      delete block;
      return;
    }
    if (block->GetLength() != 0) block->EmptyKeepingStorage();
    ClearPlace(block);
    block->namesSerial = 0;
    block->namesCount = 0;
    spareBlocks_.push_back(block);
  }
  EStackBlock *currentBlock_ = nullptr;
  int32_t visibleBlocks_ = 0;
};
