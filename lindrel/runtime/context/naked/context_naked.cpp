// The context's side of naked code: its naked stack, the texts of machine exceptions, texts in
// naked memory and the objects that machine addresses name.
#include "lindrel/runtime/buffers/bvs_buffer.h"
#include "lindrel/runtime/context/hot_code.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/context_segment_table.h"
#include "lindrel/runtime/context/naked/machine_exceptions.h"
#include "lindrel/runtime/context/naked/naked_call_natives.h"
#include "lindrel/runtime/context/naked/naked_stack.h"
#include "lindrel/runtime/context/naked/naked_text.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "vm/core/runtime.h"
#include "vm/machine/heap_access_scope.h"

using BVSMovena2Processor::Register::kSp;
namespace Status = BVSMovena2Processor::Status;

const char *BVSContext::PrepareNakedStack() {
  // A new binding: what the numbers named and what was mapped belong to the old one (another
  // machine may even sit where the old one was).
  entryMapping.valid = false;
  plainCalls.clear();
  plainCallsMachine = nullptr;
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
  entryMapping.valid = false;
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
  entryMapping.valid = false;
  // A start of the image empties the machine's heaps: a stack made before it is gone, and its
  // slot may hold another context's stack by now.
  if (HoldsNakedStack()) {
    BVSMovena2::HeapAccessScope access;
    image->RemoveObject(nakedStackAddress, this);
  }
  nakedStackAddress = 0;
  nakedStackBuffer = nullptr;
}

void BVSContext::PrepareRun() {
  BVSMovena2::RuntimeState &runtime = BVSMovena2::Runtime();
  // Read before the mapping: a heap access begun while it maps makes the next entry map again.
  const uint32_t accesses = runtime.heapAccessesBegun.load();
  const uint64_t sp = registers[kSp];
  const EntryMapping &last = entryMapping;
  if (last.valid && vm != nullptr && last.machine == vm && last.accesses == accesses &&
      last.codeSelector == codeSelector && last.resets == vm->GetResetCount() && code != nullptr &&
      stack.length != 0 && stack.selector == BVSMovena2::SelectorOf(sp)) {
    // Nothing can have moved or let go of the code or the stack: no heap access began since
    // they were mapped. Other cached translations go, as after a native.
    ResumeMapped();
    status.store(0);
    return;
  }
  entryMapping.valid = false;
  ContextShell::PrepareRun();
  if (vm == nullptr || code == nullptr || stack.length == 0 || GetStatus() != 0) return;
  entryMapping.machine = vm;
  entryMapping.resets = vm->GetResetCount();
  entryMapping.accesses = accesses;
  entryMapping.codeSelector = codeSelector;
  entryMapping.valid = true;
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

BVSObject *BVSContext::TopAboveFrame() {
  ObjectList &elements = objectStack.Elements();
  if (elements.count == 0) return nullptr;
  const uint32_t blocks = objectStack.GetBlockCount();
  const BVSStack::EStackBlock *innermost = blocks != 0 ? objectStack.GetBlock(blocks - 1) : nullptr;
  if (innermost != nullptr && elements.count <= innermost->base) return nullptr;
  return elements.items[elements.count - 1];
}

RUXAL_LINDREL_HOT BVSObject *BVSContext::PopAboveFrame() {
  BVSObject *top = TopAboveFrame();
  if (top == nullptr) return nullptr;
  ObjectList &elements = objectStack.Elements();
  elements.items[--elements.count] = nullptr;
  return top;
}

bool BVSContext::RunPlainSystemCall(BVSMovena2Processor::Context &processor) {
  // Only a context's constructor installs this call, on its own processor state: no look-up
  // of the class (the in-place calls are the crossings of every call from object code).
  return static_cast<BVSContext &>(*BVSMovena2Processor::ShellOf(&processor)).RunPlainCall();
}

uint8_t BVSContext::PlainCallAt(uint32_t index) {
  // The numbers come from the game's code: a wild one is not remembered.
  constexpr uint32_t kRememberedNumbers = 4096;
  if (vm == nullptr) return static_cast<uint8_t>(BVSNaked::PlainCall::kNone);
  const uint64_t resets = vm->GetResetCount();
  if (plainCallsMachine != vm || plainCallsResets != resets) {
    plainCalls.clear();
    plainCallsMachine = vm;
    plainCallsResets = resets;
  }
  if (index < plainCalls.size() && plainCalls[index] != 0) return plainCalls[index];
  const auto call = static_cast<uint8_t>(BVSNaked::PlainCallOf(reinterpret_cast<const void *>(vm->ResolveSystemCall(index))));
  if (index < kRememberedNumbers) {
    if (index >= plainCalls.size()) plainCalls.resize(index + 1, 0);
    plainCalls[index] = call;
  }
  return call;
}

bool BVSContext::PopThroughOperandReference(BVSObject *top, bool integer) {
  // What object code hands over for a number variable, member or element: an operand reference
  // to it. The number is read through it as the native reads it, and the reference is emptied
  // as its release empties it, without the lock while no other script thread runs
  // (ClearAsOperand's own test); anything else takes the whole way.
  auto *reference = static_cast<BVSReference *>(top);
  BVSObject *target = reference->GetTarget();
  const int32_t kind = target != nullptr ? target->GetKind() : BVSKind::kNone;
  if (kind != BVSKind::kInteger && kind != BVSKind::kReal) return false;
  uint64_t word = 0;
  if (integer) {
    int64_t value = 0;
    if (target->ToInteger(&value) != nullptr) return false;
    word = static_cast<uint64_t>(value);
  } else {
    double value = 0;
    if (target->ToReal(&value) != nullptr) return false;
    __builtin_memcpy(&word, &value, sizeof word);
  }
  if (!reference->ClearAsOperand()) return false;
  ObjectList &elements = objectStack.Elements();
  elements.items[--elements.count] = nullptr;
  status.fetch_and(~Status::kSystemCall);
  registers[0] = word;
  ReleaseTemporary(reference);
  ResumeMapped();
  return true;
}

bool BVSContext::RunPlainCall() {
  using BVSNaked::PlainCall;
  const auto call = static_cast<PlainCall>(PlainCallAt(systemCallNumber));
  if (call == PlainCall::kNone) return false;
  BVSObject *popped = nullptr;
  int32_t kind = BVSKind::kNone;
  uint64_t word = 0;
  if (call == PlainCall::kPopInt || call == PlainCall::kPopDouble) {
    // Letting go of a number nobody refers to, or of an operand reference to a number, runs
    // nothing of the script's and touches no machine object; any other element takes the whole
    // way.
    popped = TopAboveFrame();
    if (popped == nullptr) return false;
    kind = popped->GetKind();
    if (kind != BVSKind::kInteger && kind != BVSKind::kReal) {
      return kind == BVSKind::kReference && PopThroughOperandReference(popped, call == PlainCall::kPopInt);
    }
    if (popped->GetReferrers() != nullptr) return false;
    ObjectList &elements = objectStack.Elements();
    elements.items[--elements.count] = nullptr;
  } else {
    // A push's word on top of the machine stack; none there reads as 0, as for the native.
    BVSMovena2Processor::SegmentDescriptor segment{};
    const uint64_t sp = registers[kSp];
    if (TranslateCached(*this, segment, sp)) {
      if (const uint8_t *bytes = BVSMovena2::SegmentBytes(segment, BVSMovena2::OffsetOf(sp), sizeof word)) {
        __builtin_memcpy(&word, bytes, sizeof word);
      }
    }
  }
  // The bit is this thread's own, raised by the fetch loop without the lock.
  status.fetch_and(~Status::kSystemCall);
  // The crossings of every argument and result of a call from object code. A number pushed lets
  // go of nothing whose translation a cache holds, so the caches stay; a number popped as its own
  // kind gives its value as it stands (the caches go, as after any native that lets go).
  if (call == PlainCall::kPushInt) {
    BVSContext::PushNewInteger(static_cast<int64_t>(word));
    return true;
  }
  if (call == PlainCall::kPushDouble) {
    BVSNaked::RunPlainCall(call, *this, word, nullptr);
    return true;
  }
  if (call == PlainCall::kPopInt && kind == BVSKind::kInteger) {
    registers[0] = static_cast<uint64_t>(static_cast<BVSInteger *>(popped)->GetValue());
    ReleaseNumber(popped, kind);
    ResumeMapped();
    return true;
  }
  if (call == PlainCall::kPopDouble && kind == BVSKind::kReal) {
    const double value = static_cast<BVSReal *>(popped)->GetValue();
    __builtin_memcpy(&registers[0], &value, sizeof value);
    ReleaseNumber(popped, kind);
    ResumeMapped();
    return true;
  }
  const wchar_t *failure = BVSNaked::RunPlainCall(call, *this, word, popped);
  // As after any native: the caches go but for the stack's own translation.
  ResumeMapped();
  if (failure != nullptr) {
    SetExceptionText(failure);
    SetStatusBits(Status::kMessage);
  }
  return true;
}
