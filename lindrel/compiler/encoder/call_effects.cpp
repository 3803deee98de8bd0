// What a call of a naked function may do to the cache registers. A naked function's code is
// read instruction by instruction when it ends: every register an instruction writes, and
// what each function it calls may change, make up the set. A caller keeps its locals bound in
// the other registers across a call of it instead of loading them again.
//
// Only what the encoder can read through counts: object code, a jump or call through a
// register, a break or native escape, a near call that EmitCall did not write, and a call of
// a function recorded nowhere (not yet compiled, another module's) make the set every
// register. A system call's routine answers in register 0 and leaves the others, as the cache
// already takes it to.
#include <string>

#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "vm/core/instruction_set.h"

namespace {

namespace effects {

using BVSMovena2::InstructionForm;

constexpr std::uint8_t kPush = 0xDC, kPopBlock = 0xDF, kJumpRegister = 0xD1, kCall = 0xD4, kCallRegister = 0xD5,
                       kSyscall = 0xD6, kSyscallRegister = 0xD7, kBreak = 0xFD, kNativeEscape = 0xFF;

std::uint32_t EntryBit(std::uint32_t reg) {
  const std::int32_t entry = BVSExecutionImageCompiler::CacheEntryOf(reg);
  return entry < 0 ? 0 : 1u << entry;
}

// The cache registers the instruction at `at` writes itself (its form's destination; a pop of
// a block its whole run; the extensions their destination and the register after it, which the
// paired forms write).
std::uint32_t WrittenEntries(std::uint8_t opcode, InstructionForm form, const std::uint8_t* at) {
  switch (form) {
    case InstructionForm::R: return opcode == kPush ? 0 : EntryBit(at[1]);
    case InstructionForm::RR:
    case InstructionForm::RRR:
    case InstructionForm::RRI8:
    case InstructionForm::RRI32:
    case InstructionForm::RI64: return EntryBit(at[1]);
    case InstructionForm::RN: {
      if (opcode != kPopBlock) return 0;
      std::uint32_t bits = 0;
      for (std::uint32_t r = at[1], n = 0; n < at[2] && r < 256; ++r, ++n) bits |= EntryBit(r);
      return bits;
    }
    case InstructionForm::XR:
    case InstructionForm::XRR:
    case InstructionForm::XRRI8: return EntryBit(at[2]) | EntryBit(at[2] + 1u);
    case InstructionForm::M0:
    case InstructionForm::M1: return opcode <= 0x83 ? EntryBit(at[2]) : 0;
    case InstructionForm::M2:
    case InstructionForm::M3: return opcode <= 0x83 ? EntryBit(at[3]) : 0;
    case InstructionForm::L0: return opcode == 0x88 ? EntryBit(at[2]) : 0;
    case InstructionForm::L1: return opcode == 0x89 ? EntryBit(at[3]) : 0;
    default: return 0;  // jumps, conditional jumps, stack adjustments, no operand
  }
}

}  // namespace effects

}  // namespace

void BVSExecutionImageCompiler::RecordCallEffects(const wchar_t* name, std::uint32_t start, std::uint32_t end) {
  if (name == nullptr || *name == 0) return;
  const std::uint8_t* code = CodeBytes().GetData();
  std::uint32_t changed = 1u;  // the result
  if (end > GetCodeLength() || start > end) changed = kAnyCacheRegister;
  for (std::uint32_t at = start; at < end && changed != kAnyCacheRegister;) {
    const std::uint8_t opcode = code[at];
    const BVSMovena2::InstructionDefinition* row = BVSMovena2::FindBaseInstruction(opcode);
    const std::uint32_t length = row != nullptr ? row->length : 0;
    if (row == nullptr || length == 0 || std::uint64_t{at} + length > end || opcode == effects::kJumpRegister ||
        opcode == effects::kCallRegister || opcode == effects::kSyscallRegister || opcode == effects::kBreak ||
        opcode == effects::kNativeEscape) {
      changed = kAnyCacheRegister;
      break;
    }
    if (opcode == effects::kCall) {
      const auto target = callTargets_.find(at);
      if (target == callTargets_.end()) {
        changed = kAnyCacheRegister;
      } else if (target->second != name) {
        changed |= CallEffectsOf(target->second.c_str());
      }
    } else if (opcode != effects::kSyscall) {
      changed |= effects::WrittenEntries(opcode, row->form, code + at);
    }
    at += length;
  }
  callEffects_[name] = changed;
  if (changed != kAnyCacheRegister) recordedEffects_ |= changed;
}

std::uint32_t BVSExecutionImageCompiler::CallEffectsOf(const wchar_t* name) const {
  for (const BVSExecutionImageCompiler* image = this; image != nullptr; image = image->parent_) {
    const auto found = image->callEffects_.find(name);
    if (found != image->callEffects_.end()) return found->second;
  }
  return kAnyCacheRegister;
}

std::uint32_t BVSExecutionImageCompiler::KeptAcrossCall(const wchar_t* name) const {
  // A slot reachable through an address may be changed by the callee behind its register, and
  // one whose address is taken further on may be, once a loop or a Goto comes back here.
  if (FrameMayBeReached()) return kAnyCacheRegister;
  return CallEffectsOf(name);
}

std::int32_t BVSExecutionImageCompiler::SavedBlockFor(std::uint32_t changed) const {
  if (FrameMayBeReached() || handlerInFunction_ || loopHeads_.empty()) return 0;
  // Registers 1 to 7 the loop reads as bound at its head and the call may change: each would be
  // loaded again on the pass. Pushed and popped as one block around the call, they cost two
  // instructions however many there are.
  const LoopHead& head = loopHeads_.back();
  std::int32_t reloads = 0, top = 0;
  for (std::int32_t i = 1; i < 8; ++i) {
    const RegisterCacheEntry& e = cache_[i];
    // a local not read again needs no saving: the call may take its register
    if (e.mapped == 0 || e.reloadPending != 0 || (notReadAgain_ & (1u << i)) != 0) continue;
    top = i;
    const RegisterCacheEntry& b = head.binding[i];
    if ((changed & (1u << i)) != 0 && (head.relied & (1u << i)) != 0 && b.mapped != 0 &&
        b.displacement == e.displacement && b.width == e.width) {
      ++reloads;
    }
  }
  return reloads >= kSavedBlockBreakEven ? top : 0;
}

const char* BVSExecutionImageCompiler::WriteBackBeforeCall(const wchar_t* name) {
  const std::uint32_t changed = KeptAcrossCall(name);
  savedBlock_ = SavedBlockFor(changed);
  notReadAgain_ = 0;
  if (handlerInFunction_ || (changed == kAnyCacheRegister && savedBlock_ == 0)) return WriteBackRegisters();
  for (std::int32_t i = 0; i < kCacheEntries; ++i) {
    if ((changed & (1u << i)) == 0 || (i >= 1 && i <= savedBlock_)) continue;
    if (const char* m = FlushRegister(i)) return m;
  }
  if (savedBlock_ == 0) return nullptr;
  last_.opcode = -1;
  return EmitPushRange(1, savedBlock_);
}

void BVSExecutionImageCompiler::ForgetSlotValues(const std::vector<std::int32_t>& displacements) {
  notReadAgain_ = 0;
  for (const std::int32_t d : displacements) {
    for (std::int32_t i = 0; i < kCacheEntries; ++i) {
      RegisterCacheEntry& e = cache_[i];
      if (e.mapped == 0 || e.reloadPending != 0 || e.displacement != d) continue;
      e.dirty = 0;
      if (e.referenceCount == 0) notReadAgain_ |= 1u << i;
    }
  }
}

const char* BVSExecutionImageCompiler::RestoreSavedBlock() {
  if (savedBlock_ == 0) return nullptr;
  const std::int32_t block = savedBlock_;
  savedBlock_ = 0;
  return EmitPopRange(1, block);
}

const char* BVSExecutionImageCompiler::EmitCallKeepingRegisters(const wchar_t* name) {
  const std::uint32_t changed = KeptAcrossCall(name);
  const std::int32_t block = savedBlock_;
  if (changed == kAnyCacheRegister && block == 0) return EmitCall(name);
  // With a Try begun, memory stays as up to date as at any call: the Catch reads the slots.
  if (handlerInFunction_) {
    if (const char* m = WriteBackRegisters()) return m;
  }
  for (std::int32_t i = 0; i < kCacheEntries; ++i) {
    if ((changed & (1u << i)) == 0 || (i >= 1 && i <= block)) continue;
    if (const char* m = FlushRegister(i)) return m;
    RegisterCacheEntry& e = cache_[i];
    if (e.mapped != 0) {
      NoteLoopMemoryUse(i);
      if (e.referenceCount != 0) {
        e.reloadPending = 1;
      } else {
        e = RegisterCacheEntry{};
      }
    }
    NoteRegisterTouched(i);
  }
  last_.opcode = -1;
  ++clobbers_;  // hoisted constants and preloads still take a call to change everything
  std::uint32_t at = 0;
  if (const char* m = EmitDisplacementForm(0xD4, -1, 0, &at)) return m;
  AddFunctionReference(name, at);
  callTargets_[at - 1] = name;
  return nullptr;
}
