/*
 * Partitions one flat element array into name-space blocks, each covering the elements from its
 * base up to the next block's base. The current frame is derived state: currentBlock_ and
 * visibleBlocks_ follow from the kFrameBegins flags, so code that changes blocks_ must bring both
 * up to date, and name and index lookups rely on them. Popped blocks go into one of two pools, one
 * keyed by the entry whose parameter names they still hold, and later pushes draw on these. Saving
 * writes the elements first and the blocks after them, and loading reads them in that order.
 * Functions returning a message pointer return null on success.
 */
#include "lindrel/runtime/stack/bvs_stack.h"
#include "lindrel/runtime/context/hot_code.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/bsl_file_object.h"
#include "base/e_stream_buffer.h"
#include "base/e_string.h"
#include "base/saved_object_text.h"
#include "lindrel/runtime/containers/element_copy.h"
#include "lindrel/runtime/files/checked_state_file.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/setup/script_runtime.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSStack, "BVSStack", BVSArray)

BVSStack::BVSStack() : BVSArray(BVSKind::kByName) {
  // A push that fails would leave the machine's operands out of step: the call depth bounds
  // the stack, not the script heap.
  Elements().heapExempt = true;
  // The in-line pop keeps blocks without growing these.
  spareBlocks_.reserve(kSpareBlocks);
  namedSpares_.reserve(kNamedSpares);
}

// Pushing and popping move a block between the three lists, so it sits in one of them at a time
// and is deleted once.
BVSStack::~BVSStack() {
  DeleteBlocks();
  for (EStackBlock *block : spareBlocks_) delete block;
  for (EStackBlock *block : namedSpares_) delete block;
}

// Drops the blocks without releasing their elements or filling the pools. visibleBlocks_ keeps its
// old value, so the caller has to set it.
void BVSStack::DeleteBlocks() {
  for (EStackBlock *block : blocks_) delete block;
  blocks_.clear();
  currentBlock_ = nullptr;
}

// A flag on a block says that the frame above it starts with the next block, so the scan begins at
// the second block from the top and ignores the topmost block's own flag. With four blocks and the
// flag on blocks_[1], the scan stops at i = 1: currentBlock_ is blocks_[2] and visibleBlocks_ is 4
// - 1 - 1 = 2. Without a flag the whole stack is one frame.
RUXAL_LINDREL_HOT void BVSStack::UpdateCurrentFrame() {
  const size_t count = blocks_.size();
  if (count == 0) {
    currentBlock_ = nullptr;
    visibleBlocks_ = 0;
    return;
  }
  currentBlock_ = blocks_[0];
  visibleBlocks_ = static_cast<int32_t>(count);
  for (size_t i = count - 1; i-- > 0;) {
    EStackBlock *block = blocks_[i];
    // A null entry ends the scan, and the whole-stack frame set before the loop stands.
    if (block == nullptr) break;
    if ((block->flags & EStackBlock::kFrameBegins) != 0) {
      currentBlock_ = blocks_[i + 1];
      visibleBlocks_ = static_cast<int32_t>(count - 1 - i);
      return;
    }
  }
}

// Only the text pointers are copied, so the texts must outlive this block as well as the model.
// Entries go in through Add, not AddTag, because the sorted index is taken over as a whole
// afterwards.
bool BVSStack::EStackBlock::AdoptNames(const EStackBlock &model) {
  const uint32_t count = model.GetLength();
  for (uint32_t i = 0; i < count; ++i) {
    if (Add(model.GetAt(i)) == nullptr) {
      EmptyKeepingStorage();
      return false;
    }
  }
  if (CopyIndexOf(model)) return true;
  EmptyKeepingStorage();
  return false;
}

// The frame is known from the block below: one that begins a frame makes this block the
// frame's first (a call's entry), any other leaves the current frame where it is (a scope
// inside a function, entered on every pass of a loop), only its count growing.
inline void BVSStack::PushOnTop(EStackBlock *block) {
  // Read before the push, after which back() would be the new block itself.
  EStackBlock *below = blocks_.empty() ? nullptr : blocks_.back();
  blocks_.push_back(block);
  if (below != nullptr && (below->flags & EStackBlock::kFrameBegins) != 0) {
    currentBlock_ = block;
    visibleBlocks_ = 1;
  } else if (below != nullptr && currentBlock_ != nullptr) {
    ++visibleBlocks_;
  } else {
    // The first block of all, a null block below, or a current block that PopBlock has cleared:
    // there is no valid count to add to, so the scan decides.
    UpdateCurrentFrame();
  }
}

// The new block is based at the present element count, so elements already on the stack stay with
// the blocks below. The name pointer is kept as given, and flags and count are 0 whether the block
// is new or a spare.
void BVSStack::PushBlock(const wchar_t *name) {
  EStackBlock *block = nullptr;
  if (!spareBlocks_.empty()) {
    block = TakeSpare(name);
  } else {
    block = new EStackBlock();
    block->name = name;
    block->base = GetCount();
  }
  PushOnTop(block);
}

// PopBlock never lowers visibleBlocks_, so the frame is settled here. Leaving the innermost of
// three visible blocks just makes the count 2; leaving a frame's first block, or a failed pop,
// needs the full scan.
const char *BVSStack::LeaveBlock(BVSContextServices *context) {
  const size_t count = blocks_.size();
  EStackBlock *top = count != 0 ? blocks_.back() : nullptr;
  EStackBlock *below = count >= 2 ? blocks_[count - 2] : nullptr;
  // The innermost block of a frame that goes on below it: the frame stays current.
  const bool sameFrame = top != nullptr && below != nullptr && currentBlock_ != nullptr && top != currentBlock_ &&
                         (below->flags & EStackBlock::kFrameBegins) == 0;
  EStackBlock *const current = currentBlock_;
  const int32_t visible = visibleBlocks_;
  const char *failed = PopBlock(nullptr, context);
  // A destructor run by the release may have entered and left blocks of its own: unless it
  // left the frame as it found it, the frame is worked out again.
  if (sameFrame && failed == nullptr && blocks_.size() == count - 1 && currentBlock_ == current &&
      visibleBlocks_ == visible) {
    --visibleBlocks_;
  } else {
    UpdateCurrentFrame();
  }
  return failed;
}

// The block leaves the list before its elements are released, so blocks entered by a destructor
// land on the one below. The caller must bring the frame up to date afterwards, as LeaveBlock
// does.
RUXAL_LINDREL_HOT const char *BVSStack::PopBlock(const wchar_t **name, BVSContextServices *context) {
  if (blocks_.empty()) return "解放する名前空間が存在しません。";
  EStackBlock *block = blocks_.back();
  blocks_.pop_back();
  // The null entry has already been removed when this message is returned.
  if (block == nullptr) return "解放する名前空間が存在しません。";
  ObjectList &elements = Elements();
  while (elements.count > block->base) {
    // The slot is emptied and the count lowered before the release, so code run by it no longer
    // sees the element. Count and items are read again on each pass because that code may change
    // the list.
    BVSObject *element = elements.items[--elements.count];
    elements.items[elements.count] = nullptr;
    BVSElements::Release(context, element);
  }
  if (name != nullptr) *name = block->name;
  // The block is about to be pooled or deleted, so the current frame must not go on pointing at
  // it.
  if (currentBlock_ == block) currentBlock_ = nullptr;
  // A frame keeps its entry's parameter names for the next frame of that entry, without the
  // names of the locals it declared after them.
  if (block->namesSerial != 0 && block->GetLength() >= block->namesCount) {
    // With 2 parameter names and 3 locals after them, the table shrinks from 5 entries to 2.
    // ClearPlace leaves namesSerial and namesCount alone: they are what the next frame of the
    // entry finds the block by.
    block->KeepEntryNames();
    ClearPlace(block);
    if (namedSpares_.size() == kNamedSpares) DropOldestNamedSpare();
    namedSpares_.push_back(block);
    return nullptr;
  }
  GiveBack(block);
  return nullptr;
}

// Needs a non-empty list. The block is taken out first because GiveBack may delete it, and
// otherwise wipes its names and serial and files it with the plain spares.
void BVSStack::DropOldestNamedSpare() {
  EStackBlock *oldest = namedSpares_.front();
  namedSpares_.erase(namedSpares_.begin());
  GiveBack(oldest);
}

// On success the innermost block may be a different object, the former one pooled or deleted, so a
// pointer to it taken before the call must be fetched again.
bool BVSStack::AdoptFrameNames(uint64_t serial, const EStackBlock &model) {
  EStackBlock *block = blocks_.empty() ? nullptr : blocks_.back();
  if (block == nullptr || block->GetLength() != 0) return false;
  for (size_t i = namedSpares_.size(); i-- > 0;) {
    if (namedSpares_[i]->namesSerial != serial) continue;
    EStackBlock *kept = TakeNamedSpare(i);
    // The kept block brings its names, serial and names count; everything tied to the position on
    // the stack comes from the block it replaces.
    kept->flags = block->flags;
    kept->name = block->name;
    kept->base = block->base;
    kept->count = block->count;
    kept->exitPosition = block->exitPosition;
    blocks_.back() = kept;
    // The number of blocks is unchanged, so visibleBlocks_ still holds and only the pointer has to
    // follow.
    if (currentBlock_ == block) currentBlock_ = kept;
    GiveBack(block);
    return true;
  }
  if (!block->AdoptNames(model)) return false;
  // Set only once the names are in: a nonzero serial makes PopBlock keep the table for that entry.
  block->namesSerial = serial;
  block->namesCount = model.GetLength();
  return true;
}

// False still leaves the new block pushed, with an empty table, so the caller has to pop it.
RUXAL_LINDREL_HOT bool BVSStack::PushFrameWithNames(const wchar_t *name, uint64_t serial, const EStackBlock &model) {
  for (size_t i = namedSpares_.size(); i-- > 0;) {
    if (namedSpares_[i]->namesSerial != serial) continue;
    EStackBlock *kept = TakeNamedSpare(i);
    // As a spare is taken (its place was cleared when it was given back) and pushed.
    kept->name = name;
    kept->base = GetCount();
    PushOnTop(kept);
    return true;
  }
  PushBlock(name);
  EStackBlock *block = blocks_.back();
  if (!block->AdoptNames(model)) return false;
  block->namesSerial = serial;
  block->namesCount = model.GetLength();
  return true;
}

// Makes the element count exactly base + count of the innermost block. With base 10 and count 3
// the target is 13: 15 elements lose numbers 14 and 13, while 11 elements gain nulls at 11 and 12.
// The sum is taken in 64 bits so that it cannot wrap.
const char *BVSStack::TrimToBlock(BVSContextServices *context) {
  EStackBlock *top = blocks_.empty() ? nullptr : blocks_.back();
  if (top == nullptr) return "名前空間が存在しません。";
  const uint64_t keep = uint64_t{top->base} + top->count;
  ObjectList &elements = Elements();
  // One element at a time leaves the array before its clean-up runs.
  while (elements.count > keep) {
    BVSObject *element = elements.items[--elements.count];
    elements.items[elements.count] = nullptr;
    if (element == nullptr) continue;
    element->Recycle(context);
    element->NotifyReferences(context);
    delete element;
  }
  if (elements.count < keep) {
    if (keep > UINT32_MAX || !elements.Reserve(keep)) return "メモリが不足しています。";
    // New slots are nulled before the count covers them, so no leftover pointer can be taken for
    // an element.
    for (uint32_t i = elements.count; i < keep; ++i) elements.items[i] = nullptr;
    elements.count = static_cast<uint32_t>(keep);
  }
  return nullptr;
}

const char *BVSStack::AddNamedElementGrowing(const wchar_t *name, BVSObject *value) {
  EStackBlock *top = blocks_.empty() ? nullptr : blocks_.back();
  if (top == nullptr) return "スタック上に名前空間が存在しません。";
  ObjectList &elements = Elements();
  // Entry k of the table names element base + k, so unnamed temporaries are given null names
  // first. With base 10, one name and 13 elements, two nulls stand for elements 11 and 12, and the
  // new name becomes entry 3 for element 13.
  while (uint64_t{top->base} + top->GetLength() < elements.count) {
    if (top->AddTag(nullptr) < 0) return "メモリが不足しています。";
  }
  if (elements.Add(value) < 0) return "メモリが不足しています。";
  if (top->AddTag(name) < 0) {
    // The value is taken out again without being destroyed, so after a failure it does not belong
    // to the stack.
    elements.items[--elements.count] = nullptr;
    return "メモリが不足しています。";
  }
  top->count = elements.count - top->base;
  return nullptr;
}

void BVSStack::Clear() {
  DeleteElements();
  Elements().Clear();
  DeleteBlocks();
  // With no blocks and one counted as visible, a name lookup arrives at index -1 and reports a
  // missing name space, not a missing variable.
  visibleBlocks_ = 1;
}

const wchar_t *BVSStack::GetTypeName() const { return L"Stack"; }

// This and the following operations are refused with a message and leave their output arguments
// untouched.
const char *BVSStack::Assign(BVSContextServices *, BVSObject *) { return "定義されていない代入操作です。"; }
const char *BVSStack::UnaryOperation(BVSContextServices *, uint32_t) {
  return "定義されていない単項演算子です。";
}
const char *BVSStack::BinaryOperation(BVSContextServices *, uint32_t, BVSObject *) {
  return "定義されていない演算操作です。";
}
const char *BVSStack::Compare(BVSContextServices *, int32_t *, uint32_t, BVSObject *) {
  return "定義されていない比較操作です。";
}
const char *BVSStack::ResolveMemberFunction(BVSContextServices *, int32_t *, const wchar_t *) {
  return "定義されていない関数の呼び出しです。";
}
const char *BVSStack::InvokeMemberFunction(BVSContextServices *, int32_t, ObjectList &) {
  return "定義されていない関数の呼び出しです。";
}
const char *BVSStack::SizeOf(int64_t *) { return "stack への不正な sizeof 演算子です。"; }

// A subscript from 0 up counts from the base of the frame's first block: 2 with base 10 gives 12.
// A negative one counts back from the top through unsigned wrap-around: -1 with 12 elements gives
// 11.
const char *BVSStack::ResolveElementIndex(int32_t *elementIndex, int32_t subscript) {
  if (subscript >= 0) {
    const uint32_t base = currentBlock_ != nullptr ? currentBlock_->base : 0;
    *elementIndex = static_cast<int32_t>(static_cast<uint32_t>(subscript) + base);
  } else {
    *elementIndex = static_cast<int32_t>(GetCount() + static_cast<uint32_t>(subscript));
  }
  return nullptr;
}

// Searches from the innermost visible block outwards, so an inner name hides an equal outer one.
// The search may change a block, since FindTag first indexes the names still waiting.
const char *BVSStack::ResolveElementName(int32_t *elementIndex, const wchar_t *name) {
  if (visibleBlocks_ <= 0) return "スタック上に変数が見つかりませんでした。";
  for (int32_t i = 0; i < visibleBlocks_; ++i) {
    // Signed, so that a visible count larger than the list gives a negative index, caught on the
    // next line, and not a huge one.
    const int64_t at = static_cast<int64_t>(blocks_.size()) - 1 - i;
    EStackBlock *block = at >= 0 ? blocks_[static_cast<size_t>(at)] : nullptr;
    if (block == nullptr) return "スタックに名前空間が存在しません。";
    const int k = block->FindTag(name);
    if (k >= 0) {
      *elementIndex = static_cast<int32_t>(block->base + static_cast<uint32_t>(k));
      return nullptr;
    }
  }
  return "スタック上に変数が見つかりませんでした。";
}

// The frame and the names serial are not written: loading works the frame out from the flags, and
// a loaded block starts with serial 0. Results of the plain writes are not looked at one by one;
// Failed() is asked at the end.
const char *BVSStack::Serialize(BSLFileObject *file, BVSContextServices *context) {
  KestrinVantleLegacy::CheckedStateFile checked(file);
  if (const char *message = BVSArray::Serialize(&checked, context)) return message;
  if (checked.Failed()) return BVSRuntime::LegacyCodeMessage(1);
  const auto count = static_cast<uint32_t>(blocks_.size());
  if (count > kMaxSavedBlocks) return BVSRuntime::LegacyCodeMessage(3);
  checked.Write(&count, 4);
  for (EStackBlock *block : blocks_) {
    // A block is saved by its name, which loading turns back into one of the context's named
    // strings, so one without a name cannot be saved.
    if (block == nullptr || block->name == nullptr) return BVSRuntime::LegacyCodeMessage(3);
    checked.Write(&block->flags, 4);
    if (!checked.WriteWideString(EWideString(block->name))) return BVSRuntime::LegacyCodeMessage(1);
    checked.Write(&block->base, 4);
    checked.Write(&block->count, 4);
    checked.Write(&block->exitPosition, 4);
    if (block->WriteTags(&checked) != 0) return BVSRuntime::LegacyCodeMessage(1);
  }
  return checked.Failed() ? BVSRuntime::LegacyCodeMessage(1) : nullptr;
}

// References are notified before Clear deletes the elements, and the template's before it is
// replaced. It runs before a load and again after a failed one, so a failure leaves an empty stack
// and not a half-read one.
void BVSStack::ResetForLoad(BVSContextServices *context) {
  NotifyReferences(context);
  Clear();
  BVSObject *elementTemplate = GetTemplate();
  if (elementTemplate != nullptr) elementTemplate->NotifyReferences(context);
  SetTemplate(nullptr);
  SetDeclaredSize(kUnbounded);
}

const char *BVSStack::LoadBlocks(BSLFileObject *file, BVSContextServices *context) {
  uint32_t count = 0;
  if (file->Read(&count, 4) != 4 || count > kMaxSavedBlocks) return BVSRuntime::LegacyCodeMessage(1);
  const uint64_t length = file->GetLength();
  const uint64_t position = file->GetPosition();
  // Refuses a count the rest of the file cannot hold before any block is allocated: with 100 bytes
  // left, 100 / 24 is 4, so 5 blocks are rejected. The first test keeps the subtraction from
  // wrapping, and dividing avoids an overflowing product.
  if (length < position || (length - position) / 24 < count) return BVSRuntime::LegacyCodeMessage(1);
  SavedObjectReader reader{file, 0};
  for (uint32_t i = 0; i < count; ++i) {
    // Held by the smart pointer until it is complete, so an early return frees a half-read block;
    // those already pushed go in the reset made by Deserialize.
    auto block = std::make_unique<EStackBlock>();
    if (file->Read(&block->flags, 4) != 4) return BVSRuntime::LegacyCodeMessage(1);
    EWideString name = reader.ReadText();
    if (reader.error != 0) return BVSRuntime::LegacyCodeMessage(1);
    // The text read is local to this pass, so the block has to point at the context's own string.
    block->name = context->FindNamedString(name.GetText() != nullptr ? name.GetText() : L"");
    if (block->name == nullptr) return BVSRuntime::LegacyCodeMessage(1);
    if (file->Read(&block->base, 4) != 4 || file->Read(&block->count, 4) != 4 ||
        file->Read(&block->exitPosition, 4) != 4) {
      return BVSRuntime::LegacyCodeMessage(1);
    }
    if (block->ReadTags(file, context) != 0) return BVSRuntime::LegacyCodeMessage(1);
    blocks_.push_back(block.release());
  }
  UpdateCurrentFrame();
  return nullptr;
}

const char *BVSStack::Deserialize(BSLFileObject *file, BVSContextServices *context) {
  ResetForLoad(context);
  const char *result = BVSArray::Deserialize(file, context);
  if (result == nullptr) result = LoadBlocks(file, context);
  if (result != nullptr) ResetForLoad(context);
  return result;
}

const char *BVSStack::DumpObject(EStreamBuffer *out, uint32_t level, BVSContextServices *context) {
  auto write = [out](const std::string &text) {
    out->Write(text.data(), static_cast<uint32_t>(text.size()));
  };
  write("要素数 = " + std::to_string(GetCount()) + "\r\n");
  const EString indent = EString::Repeat(EString("\t"), static_cast<int>(level));
  size_t announced = 0;
  EStackBlock *last = nullptr;
  // The count is read again on every step: an element's dump may change the stack.
  for (uint32_t i = 0; i < GetCount(); ++i) {
    // Writes the heading of each block that has begun by element i. Blocks based at 0, 3 and 3
    // give two headings before element 3, and the last of them supplies its name. The first block
    // is announced whatever its base.
    while (announced < blocks_.size() &&
           (announced == 0 || blocks_[announced] == nullptr || blocks_[announced]->base <= i)) {
      last = blocks_[announced++];
      if (last != nullptr) {
        const EString name(last->name != nullptr ? last->name : L"");
        write("名前空間 : " + std::string(name.GetText() != nullptr ? name.GetText() : "") + "\r\n");
      }
    }
    std::string line(indent.GetText() != nullptr ? indent.GetText() : "");
    line += "\t[" + std::to_string(i) + "]";
    // Because the first block may be announced before its base is reached, the lower bound is
    // tested first; otherwise the unsigned difference would wrap.
    if (last != nullptr && i >= last->base && i - last->base < last->GetLength()) {
      const wchar_t *element = last->GetAt(i - last->base);
      if (element != nullptr) {
        const EString name(element);
        line += " \"" + std::string(name.GetText() != nullptr ? name.GetText() : "") + "\"";
      }
    }
    line += " = ";
    BVSObject *element = Elements().GetAt(i);
    if (element == nullptr) {
      write(line + "<nothing>\r\n");
      continue;
    }
    const EString type(element->GetTypeName());
    write(line + (type.GetText() != nullptr ? type.GetText() : "") + " : ");
    element->DumpObject(out, level + 1, context);
    write("\r\n");
  }
  return nullptr;
}
