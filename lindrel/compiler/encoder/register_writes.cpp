// Which registers a stretch of straight code leaves as they were: the compiler drops a store of
// a register into a slot that the register was loaded from, where nothing between changed it.
// Anything the reading does not follow (a jump, a call, a return, an escape, an indexed store
// into the frame) counts as changing every register.
#include <cstring>
#include <vector>

#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "vm/core/instruction_set.h"

namespace {

namespace register_writes {

using BVSMovena2::InstructionForm;

constexpr std::uint8_t kPush = 0xDC, kPopBlock = 0xDF, kStoreLocalIndexed = 0x8B;

bool EndsStraightCode(std::uint8_t opcode) {
  return (opcode >= 0xD0 && opcode <= 0xD8) || opcode == kStoreLocalIndexed || opcode == 0xFD || opcode == 0xFF;
}

// The registers [low, high) the instruction at `at` writes, as bits from `low`.
std::uint32_t Written(std::uint8_t opcode, InstructionForm form, const std::uint8_t* at, std::uint32_t low,
                      std::uint32_t high) {
  const auto bit = [&](std::uint32_t reg) { return reg >= low && reg < high ? 1u << (reg - low) : 0u; };
  switch (form) {
    case InstructionForm::R: return opcode == kPush ? 0 : bit(at[1]);
    case InstructionForm::RR:
    case InstructionForm::RRR:
    case InstructionForm::RRI8:
    case InstructionForm::RRI32:
    case InstructionForm::RI64:
    case InstructionForm::RI32: return bit(at[1]);
    case InstructionForm::RN: {
      if (opcode != kPopBlock) return 0;
      std::uint32_t bits = 0;
      for (std::uint32_t r = at[1], n = 0; n < at[2] && r < 256; ++r, ++n) bits |= bit(r);
      return bits;
    }
    case InstructionForm::XR:
    case InstructionForm::XRR:
    case InstructionForm::XRRI8: return bit(at[2]) | bit(at[2] + 1u);
    case InstructionForm::M0:
    case InstructionForm::M1: return opcode <= 0x83 ? bit(at[2]) : 0;
    case InstructionForm::M2:
    case InstructionForm::M3: return opcode <= 0x83 ? bit(at[3]) : 0;
    case InstructionForm::L0: return opcode == 0x88 ? bit(at[2]) : 0;
    case InstructionForm::L1: return opcode == 0x89 ? bit(at[3]) : 0;
    default: return 0;  // a stack adjustment, no operand
  }
}

}  // namespace register_writes

}  // namespace

std::uint32_t BVSExecutionImageCompiler::RegistersUnchangedSince(std::uint32_t from, std::uint32_t first,
                                                                 std::int32_t count) {
  if (count <= 0 || count > 32 || from > GetCodeLength()) return 0;
  const std::uint32_t all = count == 32 ? ~0u : (1u << count) - 1;
  const std::uint8_t* code = CodeBytes().GetData();
  const std::uint32_t end = GetCodeLength();
  std::uint32_t written = 0;
  for (std::uint32_t at = from; at < end;) {
    const std::uint8_t opcode = code[at];
    const BVSMovena2::InstructionDefinition* row = BVSMovena2::FindBaseInstruction(opcode);
    const std::uint32_t length = row != nullptr ? row->length : 0;
    if (row == nullptr || length == 0 || std::uint64_t{at} + length > end || register_writes::EndsStraightCode(opcode)) {
      return 0;
    }
    written |= register_writes::Written(opcode, row->form, code + at, first, first + static_cast<std::uint32_t>(count));
    at += length;
  }
  return all & ~written;
}

// Follows the argument registers through the straight code before a push: a register loaded
// whole from its own argument slot, or copied from a cache register bound to that slot and
// up to date at the push, holds the slot's value there. A store into the slot after the load,
// or a write of the copied register after the copy, takes that back.
std::uint32_t BVSExecutionImageCompiler::ArgumentsInTheirSlots(std::uint32_t from, std::uint32_t push,
                                                               std::uint32_t first, std::int32_t count,
                                                               std::uint32_t written) {
  using register_writes::Written;
  constexpr std::uint8_t kLoadLocal = 0x88, kStoreLocal = 0x8A, kMove = 0x90, kStoreThroughFirst = 0x84,
                         kStoreThroughLast = 0x87;
  constexpr std::int32_t kFirstArgument = 16;
  constexpr std::uint32_t kCacheLimit = 13;  // registers 0 to 12 hold every cache entry
  if (count <= 0 || count > 32 || from > push || push >= GetCodeLength() || pushCacheAt_ < 0 ||
      static_cast<std::uint32_t>(pushCacheAt_) != push) {
    return 0;
  }
  enum class Source : std::uint8_t { kUnknown, kSlot, kRegister };
  Source source[32] = {};
  std::uint32_t copied[32] = {};
  const std::uint8_t* code = CodeBytes().GetData();
  for (std::uint32_t at = from; at < push;) {
    const std::uint8_t opcode = code[at];
    const BVSMovena2::InstructionDefinition* row = BVSMovena2::FindBaseInstruction(opcode);
    const std::uint32_t length = row != nullptr ? row->length : 0;
    if (row == nullptr || length == 0 || std::uint64_t{at} + length > push) return 0;
    if (register_writes::EndsStraightCode(opcode)) {
      // Only the way on past it comes here (no position was handed out since): what the
      // code before it loaded is not followed across it.
      for (Source& s : source) s = Source::kUnknown;
      at += length;
      continue;
    }
    const std::uint8_t* in = code + at;
    const std::uint32_t ours = Written(opcode, row->form, in, first, first + static_cast<std::uint32_t>(count));
    const std::uint32_t cached = Written(opcode, row->form, in, 0, kCacheLimit);
    std::int32_t displacement = 0;
    if (opcode == kLoadLocal || opcode == kStoreLocal) std::memcpy(&displacement, in + 3, 4);
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t slot = kFirstArgument + 8 * i;
      if ((ours & (1u << i)) != 0) {
        source[i] = Source::kUnknown;
        if (opcode == kLoadLocal && in[1] == 0 && displacement == slot) {
          source[i] = Source::kSlot;
        } else if (opcode == kMove && in[2] < kCacheLimit && CacheEntryOf(in[2]) > 0) {
          source[i] = Source::kRegister;
          copied[i] = in[2];
        }
        continue;
      }
      if (source[i] == Source::kRegister && (cached & (1u << copied[i])) != 0) source[i] = Source::kUnknown;
      // Any store of up to 8 bytes that begins within 8 bytes below the slot's end may reach it.
      if (source[i] == Source::kSlot &&
          ((opcode == kStoreLocal && displacement > slot - 8 && displacement < slot + 8) ||
           (opcode >= kStoreThroughFirst && opcode <= kStoreThroughLast))) {
        source[i] = Source::kUnknown;
      }
    }
    at += length;
  }
  std::uint32_t held = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint32_t reg = first + static_cast<std::uint32_t>(i);
    std::int32_t entry = -1;
    if (source[i] == Source::kSlot) {
      held |= 1u << i;
      continue;
    }
    if (source[i] == Source::kRegister) entry = CacheEntryOf(copied[i]);
    if (source[i] == Source::kUnknown && reg < kCacheLimit) entry = CacheEntryOf(reg);  // pushed itself
    if (entry <= 0 || (written & (1u << i)) != 0) continue;
    const RegisterCacheEntry& e = pushCache_[static_cast<std::size_t>(entry)];
    if (e.mapped != 0 && e.reloadPending == 0 && e.dirty == 0 && e.width == 0 && e.displacement == kFirstArgument + 8 * i) {
      held |= 1u << i;
      // The slot is taken to be up to date here: a loop around keeps no newer value in the
      // register across its passes.
      for (LoopHead& head : loopHeads_) {
        const RegisterCacheEntry& b = head.binding[static_cast<std::size_t>(entry)];
        if (b.mapped != 0 && b.displacement == e.displacement && b.width == e.width) head.compromised |= 1u << entry;
      }
    }
  }
  return held;
}

namespace {

namespace unread_loads {

using BVSMovena2::InstructionForm;

constexpr std::uint8_t kLoadLocal = 0x88;
constexpr std::uint32_t kLoadLength = 7;

// Instructions whose bytes no later patch or list points at and that neither jump nor touch the
// stack: register forms (no immediate move, which may be an address patched later), frame
// accesses and memory accesses without a displacement.
bool Movable(std::uint8_t opcode) {
  switch (opcode) {
    case 0x80: case 0x82: case 0x84: case 0x86:
    case 0x88: case 0x89: case 0x8A: case 0x8B: return true;
    case 0x9A: case 0x9B: return false;
    default: return (opcode >= 0x90 && opcode <= 0x9E) || (opcode >= 0xA0 && opcode <= 0xCD) ||
                    (opcode >= 0xE1 && opcode <= 0xE5);
  }
}

// Whether the instruction at `at` may read `reg` (16 or above): a register operand that names
// it (an extension's the first of a pair too). Memory forms name their base in four bits, so
// only their index and value registers can.
bool MayRead(InstructionForm form, const std::uint8_t* at, std::uint32_t reg) {
  const auto names = [reg](std::uint32_t b) { return b == reg; };
  switch (form) {
    case InstructionForm::R: return names(at[1]);
    case InstructionForm::RR:
    case InstructionForm::RRI8:
    case InstructionForm::RRI32: return names(at[1]) || names(at[2]);
    case InstructionForm::RRR: return names(at[1]) || names(at[2]) || names(at[3]);
    case InstructionForm::M0:
    case InstructionForm::M1:
    case InstructionForm::L0: return names(at[2]);
    case InstructionForm::M2:
    case InstructionForm::M3:
    case InstructionForm::L1: return names(at[2] & 127u) || names(at[2]) || names(at[3]);
    case InstructionForm::XR: return at[2] == reg || at[2] + 1u == reg;
    case InstructionForm::XRR:
    case InstructionForm::XRRI8: return at[2] == reg || at[2] + 1u == reg || at[3] == reg || at[3] + 1u == reg;
    default: return true;
  }
}

}  // namespace unread_loads

}  // namespace

std::uint32_t BVSExecutionImageCompiler::CutUnreadLoads(std::uint32_t loads, std::int32_t count, std::uint32_t first,
                                                        std::uint32_t candidates, std::uint64_t joins,
                                                        const char*& failure) {
  using unread_loads::kLoadLength;
  failure = nullptr;
  if (count <= 0 || count > 32 || candidates == 0 || joins != joins_ || first < 16) return 0;
  const std::uint32_t end = GetCodeLength();
  const std::uint64_t tail = std::uint64_t{loads} + kLoadLength * static_cast<std::uint32_t>(count);
  // The last position handed out is the loads' end at the latest.
  if (tail > end || keptPosition_ > tail) return 0;
  if (ConditionMark >= 0 && static_cast<std::uint32_t>(ConditionMark) >= loads) return 0;
  const std::uint8_t* code = CodeBytes().GetData();
  std::uint32_t unread = candidates & (count == 32 ? ~0u : (1u << count) - 1);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t* load = code + loads + kLoadLength * static_cast<std::uint32_t>(i);
    if (load[0] != unread_loads::kLoadLocal || load[1] != 0 || load[2] != first + static_cast<std::uint32_t>(i)) return 0;
  }
  for (std::uint32_t at = static_cast<std::uint32_t>(tail); at < end && unread != 0;) {
    const std::uint8_t opcode = code[at];
    const BVSMovena2::InstructionDefinition* row = BVSMovena2::FindBaseInstruction(opcode);
    const std::uint32_t length = row != nullptr ? row->length : 0;
    if (row == nullptr || length == 0 || std::uint64_t{at} + length > end || !unread_loads::Movable(opcode)) return 0;
    for (std::int32_t i = 0; i < count; ++i) {
      if ((unread & (1u << i)) != 0 && unread_loads::MayRead(row->form, code + at, first + static_cast<std::uint32_t>(i))) {
        unread &= ~(1u << i);
      }
    }
    at += length;
  }
  if (unread == 0) return 0;
  // The kept loads and the code after them, written again from the first load on.
  std::vector<std::uint8_t> kept;
  kept.reserve(end - loads);
  for (std::int32_t i = 0; i < count; ++i) {
    if ((unread & (1u << i)) != 0) continue;
    const std::uint8_t* load = code + loads + kLoadLength * static_cast<std::uint32_t>(i);
    kept.insert(kept.end(), load, load + kLoadLength);
  }
  kept.insert(kept.end(), code + tail, code + end);
  CutTo(static_cast<std::int32_t>(loads));
  Begin(-1);
  // Shorter than the code it replaces, in the same storage.
  failure = Append(kept.data(), static_cast<std::uint32_t>(kept.size()));
  keptPosition_ = GetCodeLength();
  ++joins_;
  return unread;
}
