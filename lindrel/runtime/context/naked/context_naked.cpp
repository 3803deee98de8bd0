// The context's side of naked code: its naked stack, the texts of machine exceptions, texts in
// naked memory and the objects that machine addresses name.
#include "lindrel/runtime/buffers/bvs_buffer.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/context_segment_table.h"
#include "lindrel/runtime/context/naked/machine_exceptions.h"
#include "lindrel/runtime/context/naked/naked_call_natives.h"
#include "lindrel/runtime/context/naked/naked_stack.h"
#include "lindrel/runtime/context/naked/naked_text.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "vm/machine/heap_access_scope.h"

using BVSMovena2Processor::Register::kSp;
namespace Status = BVSMovena2Processor::Status;

const char *BVSContext::PrepareNakedStack() {
  if (nakedStackAddress == 0 && image != nullptr) {
    BVSNaked::RegisterNakedCalls(*image);
    auto *stack = new BVSBuffer;
    const uint32_t length = BVSNaked::InitialStackLength(image->GetHeader().words[4]);
    uint64_t address = 0;
    if (BVSNaked::AllocateStack(*stack, length)) {
      BVSMovena2::HeapAccessScope access;
      address = image->AddObject(stack, 0);
    }
    if (address != 0) {
      nakedStackBuffer = stack;
      nakedStackAddress = address;
      nakedStackResets = image->GetResetCount();
    } else {
      delete stack;
    }
  }
  Initialize(nakedStackAddress + BVSNaked::kStackTop, &ContextShell::TranslateCached,
             &ContextShell::TranslateLocked);
  vm = image;
  return nullptr;
}

void BVSContext::SetNakedStack(BVSBuffer *stack) {
  nakedStackBuffer = stack;
  if (image != nullptr) nakedStackResets = image->GetResetCount();
}

bool BVSContext::HoldsNakedStack() {
  if (nakedStackAddress == 0 || nakedStackBuffer == nullptr || image == nullptr) return false;
  BVSMovena2::MachineLock hold(image);
  // A reset since the stack was placed freed it (its memory may even hold a new buffer now).
  return image->GetResetCount() == nakedStackResets &&
         image->GetObject(BVSMovena2::SelectorOf(nakedStackAddress)) == nakedStackBuffer;
}

void BVSContext::ReleaseNakedStack() {
  // A start of the image empties the machine's heaps: a stack made before it is gone, and its
  // slot may hold another context's stack by now.
  if (HoldsNakedStack()) {
    BVSMovena2::HeapAccessScope access;
    image->RemoveObject(nakedStackAddress, this);
  }
  nakedStackAddress = 0;
  nakedStackBuffer = nullptr;
}

uint32_t BVSContext::ExtendStack(uint32_t status) {
  ClearStatusBits(Status::kStackExtension);
  status &= ~Status::kStackExtension;
  const auto stackPointer = static_cast<uint32_t>(registers[kSp]);
  bool grown = false;
  if (stackPointer <= BVSNaked::kStackTop && nakedStackBuffer != nullptr && image != nullptr) {
    BVSMovena2::HeapAccessScope access;
    BVSMovena2::MachineLock hold(image);
    if (image->GetResetCount() == nakedStackResets &&
        image->GetObject(BVSMovena2::SelectorOf(nakedStackAddress)) == nakedStackBuffer) {
      grown = BVSNaked::GrowStack(*nakedStackBuffer, stackPointer);
    }
  }
  if (!grown) {
    SetStatusBits(Status::kStackOverflow);
    return status | Status::kStackOverflow;
  }
  ClearCaches();
  return status;
}

const wchar_t *BVSContext::GetExceptionMessage(uint32_t status) {
  return BVSNaked::MachineExceptionText(status, exceptionText);
}

bool BVSContext::ReadNakedStringZ(EWideString &out, BVSObject *object, uint32_t offset) {
  return BVSNaked::ReadTextZ(out, object, offset);
}

bool BVSContext::ReadNakedString(EWideString &out, BVSObject *object, uint32_t offset,
                                 uint32_t count) {
  return BVSNaked::ReadText(out, object, offset, count);
}

BVSObject *BVSContext::FindObjectAtAddress(uint64_t address) {
  if (image == nullptr) return nullptr;
  const auto segment = static_cast<uint32_t>(address >> 56);
  const auto slot = static_cast<uint32_t>(address >> 32) & 0xFFFFFFu;
  if (segment >= ContextSegmentTable::kFirstContextEntry) {
    return ContextSegmentTable::Of(image).ObjectAt(segment, slot);
  }
  BVSMovena2::MachineLock hold(image);
  return BSLCast<BVSObject>(image->GetObject(BVSMovena2::SelectorOf(address)));
}

BVSObject *BVSContext::PopAboveFrame() {
  ObjectList &elements = objectStack.Elements();
  if (elements.count == 0) return nullptr;
  const uint32_t blocks = objectStack.GetBlockCount();
  const BVSStack::EStackBlock *innermost = blocks != 0 ? objectStack.GetBlock(blocks - 1) : nullptr;
  if (innermost != nullptr && elements.count <= innermost->base) return nullptr;
  BVSObject *top = elements.items[elements.count - 1];
  if (top == nullptr) return nullptr;
  elements.items[--elements.count] = nullptr;
  return top;
}
