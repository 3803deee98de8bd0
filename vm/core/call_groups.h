// Calls and returns in the fetch loop. A near call notes the return address it pushed and the
// host place of that address; a return that finds the same word on the stack goes there without
// working the place out from the word it loaded, so the instructions after it (their operand
// bytes, an add.sp's amount) do not wait for the stack load. The note is one entry: a call inside
// the callee replaces it, and the outer return then takes the full path. Any word the return
// finds is taken as before, with the same tests; the noted one passed them when it was pushed.
//
// The runs a compiled call is made of, each one step:
// - push r; call f (an argument and the call): one stack test for both words and sp written once;
// - ret onto add.sp k (the caller dropping its arguments), and a move after it (the result taken
//   into another register): sp written once.
// - push r; move d, sp; and an add.sp after them (a frame's entry): the move and the add.sp in
//   the push's step, the three whole with one stack test and sp written once;
// - pop r; ret (a frame's exit), and the caller's add.sp and move after it: one stack test for
//   both words, sp written once;
// - push r, n; call f (arguments in a block of registers and the call): one step, one stack test
//   for the block and the return address.
// Each leaves the stack, sp, the registers and the instruction pointer as its instructions one
// by one would; where one of them would fault, the instructions before it have run and it faults
// by itself, as it would alone.
// Included by the fetch loop only.
#pragma once

#include <cstdint>

#include "vm/core/base_handlers.h"
#include "vm/core/instruction_groups.h"
#include "vm/core/stack_window.h"

namespace BVSMovena2 {

constexpr uint8_t kOpCall = 0xD4, kOpReturn = 0xD8, kOpPush = 0xDC, kOpPop = 0xDD, kOpPushBlock = 0xDE;
constexpr uint32_t kCallLength = 5, kPushLength = 2, kAddSpLength = 5, kMoveLength = 3;

// The return address the last near call pushed and where it points. The pair is always
// consistent: `at` is code + the address's offset, inside the segment, the selector the
// current one (a loop entry sets the segment's first byte).
struct ReturnNote {
  uint64_t address;
  const uint8_t *at;
};
inline ReturnNote FirstByteNote(const Context &c, CodeSpan s) { return {ReturnAddress(c, 0), s.code}; }

// Notes the return address of a call that ends at offset `end`. A call may end the segment (a
// transfer need not be followed by a byte); the return to its end faults, so it is left to the
// full path and the note stays as it was.
inline void Note(CodeSpan s, uint64_t address, uint32_t end, ReturnNote &note) {
  if (end < s.length) [[likely]] note = {address, s.code + end};
}

// call imm32, noting its return. Faults as Execute_Call does (p stays on the call).
inline void CallNoting(Context &c, CodeSpan s, ReturnNote &note, const uint8_t *&p) {
  const uint32_t target = ReadU32(p + 1);
  if (target >= s.length) [[unlikely]] {
    c.RaiseStatus(Status::kInvalidInstruction);
    return;
  }
  const uint32_t end = OffsetOf(s, p) + kCallLength;
  const uint64_t address = ReturnAddress(c, end);
  if (!PushWord(c, address)) [[unlikely]] return;
  Note(s, address, end, note);
  p = s.code + target;
}

// push r; call imm32, when a call follows the push. False when it ran nothing: no call follows,
// one of the two would fault, or the call ends the segment.
inline bool PushAndCall(Context &c, CodeSpan s, const StackWindow &w, const uintptr_t *fitBelow, ReturnNote &note,
                        const uint8_t *&p) {
  // both fit, and a byte follows them: a call that ends the segment runs alone, and its return
  // is left to the full path
  if (p[kPushLength] != kOpCall ||
      reinterpret_cast<uintptr_t>(p) >= fitBelow[kPushLength + kCallLength]) [[unlikely]] {
    return false;
  }
  const uint32_t target = ReadU32(p + kPushLength + 1);
  // both words: below sp and in the stack (an sp within 16 bytes of the base wraps round to
  // an offset that no stack holds 16 bytes past)
  const uint32_t offset = WindowStackOffset(c, w) - 16;
  if (target >= s.length || !InWindow(w, offset, 16)) [[unlikely]] return false;
  uint8_t *top = w.host + offset;
  const uint64_t sp = c.registers[kSp];
  const uint64_t high = sp & 0xFFFFFFFF00000000u;
  const uint32_t low = static_cast<uint32_t>(sp);
  const uint8_t source = p[1];
  // push sp stores the lowered sp
  const uint64_t value = source == kSp ? high | (low - 8) : c.registers[source];
  const uint32_t end = OffsetOf(s, p) + kPushLength + kCallLength;
  const uint64_t address = ReturnAddress(c, end);
  c.registers[kSp] = high | (low - 16);
  WriteU64(top + 8, value);
  WriteU64(top, address);
  note = {address, s.code + end};
  p = s.code + target;
  return true;
}

// push r, n; call imm32, when the call follows the block: one stack test for the block and the
// return address below it, sp written once. False when it ran nothing: no call follows, the call
// ends the segment, the block is empty (which faults alone with sp at the stack's top), names sp
// (which it stores lowered) or leaves the register file, or either would fault; the block then
// runs alone, with all its tests.
constexpr uint32_t kPushBlockLength = 3;
inline bool PushBlockAndCall(Context &c, CodeSpan s, const StackWindow &w, const uintptr_t *fitBelow, ReturnNote &note,
                             const uint8_t *&p) {
  if (p[kPushBlockLength] != kOpCall ||
      reinterpret_cast<uintptr_t>(p) >= fitBelow[kPushBlockLength + kCallLength]) [[unlikely]] {
    return false;
  }
  const uint32_t first = p[1], count = p[2];
  const uint32_t target = ReadU32(p + kPushBlockLength + 1);
  const uint32_t bytes = 8u * (count + 1);
  // an sp within `bytes` of the base wraps round to an offset that no stack holds `bytes` past
  const uint32_t offset = WindowStackOffset(c, w) - bytes;
  if (count == 0 || target >= s.length || first + count > 256 || (first <= kSp && kSp < first + count) ||
      !InWindow(w, offset, bytes)) [[unlikely]] {
    return false;
  }
  uint8_t *top = w.host + offset;
  const uint32_t end = OffsetOf(s, p) + kPushBlockLength + kCallLength;
  const uint64_t address = ReturnAddress(c, end);
  const uint64_t *from = c.registers + first;
  uint8_t *to = top + 8;
  if (count <= 4) [[likely]] {
    // the first and last words, then the second and the one before the last: no loop, and no
    // store outside the block
    WriteU64(to, from[0]);
    WriteU64(to + 8 * (count - 1), from[count - 1]);
    if (count > 2) {
      WriteU64(to + 8, from[1]);
      WriteU64(to + 8 * (count - 2), from[count - 2]);
    }
  } else {
    for (uint32_t i = 0; i < count; ++i) WriteU64(to + 8 * i, from[i]);
  }
  WriteU64(top, address);
  SetSpLow(c, static_cast<uint32_t>(c.registers[kSp]) - bytes);
  note = {address, s.code + end};
  p = s.code + target;
  return true;
}

// A return that reached `at` in this segment with sp's low half already past the return
// address (`low`): an add.sp there with it, and a move after that. An add.sp that leaves the
// stack or misaligns sp raises its bits after moving on, as it does alone.
inline void ReturnOnto(Context &c, const uintptr_t *fitBelow, const uint8_t *at, uint32_t low, const uint8_t *&p) {
  if (at[0] != kOpAddSp || reinterpret_cast<uintptr_t>(at) >= fitBelow[kAddSpLength]) [[unlikely]] {
    SetSpLow(c, low);
    p = at;
    return;
  }
  low += ReadU32(at + 1);
  at += kAddSpLength;
  SetSpLow(c, low);
  const uint32_t offset = low - static_cast<uint32_t>(c.stack.base);
  uint32_t bits = 0;
  if (offset > c.stack.length) bits |= Status::kStackExtension;
  if (offset % 8 != 0) bits |= Status::kMisalignedStack;
  if (bits != 0) [[unlikely]] {
    c.RaiseStatus(bits);  // heard before the move, as after an add.sp alone
    p = at;
    return;
  }
  // the result taken into a register of the caller's
  if (at[0] == kOpMove && reinterpret_cast<uintptr_t>(at) < fitBelow[kMoveLength]) {
    c.registers[at[1]] = c.registers[at[2]];
    at += kMoveLength;
  }
  p = at;
}

// ret, taking the noted place when the word on the stack is the noted address, and an add.sp
// at that place with it. Faults as Execute_Return does.
inline void ReturnNoted(Context &c, CodeSpan s, const StackWindow &w, const uintptr_t *fitBelow, const ReturnNote &note,
                        const uint8_t *&p) {
  const uint32_t offset = WindowStackOffset(c, w);
  if (!InWindow(w, offset, 8) || ReadU64(w.host + offset) != note.address) [[unlikely]] {
    Execute_Return(c, p, s);  // no word, or another one: the return alone, with all its tests
    return;
  }
  ReturnOnto(c, fitBelow, note.at, static_cast<uint32_t>(c.registers[kSp]) + 8, p);
}

// pop r; ret at p (a frame's exit; the pop's bounds test covered the ret's byte): one stack test
// for both words, sp written once with an add.sp where the return lands. The return takes the
// noted place, or works it out from the word with the return's own tests (a word outside the
// segment faults on the ret, after the pop; one of another segment leaves p null with the
// address in the context). False when it ran nothing: r is sp (pop sp takes sp from the word)
// or either word lies outside the stack; the two then run apart, faulting as they would.
constexpr uint32_t kPopLength = 2;
inline bool FrameExit(Context &c, CodeSpan s, const StackWindow &w, const uintptr_t *fitBelow, const ReturnNote &note,
                      const uint8_t *&p) {
  const uint32_t offset = WindowStackOffset(c, w);
  const uint8_t target = p[1];
  if (p[kPopLength] != kOpReturn || target == kSp || !InWindow(w, offset, 16)) return false;
  const uint8_t *top = w.host + offset;
  const uint64_t address = ReadU64(top + 8);
  c.registers[target] = ReadU64(top);
  const uint32_t low = static_cast<uint32_t>(c.registers[kSp]) + 16;
  if (address == note.address) [[likely]] {
    ReturnOnto(c, fitBelow, note.at, low, p);
    return true;
  }
  if (!CodeAddressValid(c, s, address)) [[unlikely]] {
    SetSpLow(c, low - 8);  // the pop ran; the ret faults where it stands
    p += kPopLength;
    c.RaiseStatus(Status::kInvalidInstruction);
    return true;
  }
  if (static_cast<uint32_t>(address >> 32) != c.codeSelector) [[unlikely]] {
    SetSpLow(c, low);
    TransferTo(c, s, address, p);  // another segment: p null, the address in the context
    return true;
  }
  ReturnOnto(c, fitBelow, s.code + static_cast<uint32_t>(address), low, p);
  return true;
}

// push r; move d, sp; add.sp k (a frame's entry) at p, as one: one stack test for the push, sp
// written once. kAlone (nothing run) when the three are not there whole, when r or d is sp (push
// sp stores the lowered sp, a move into sp changes what the add.sp adds to) or when the push would
// fault (it then faults alone); kTested when the add.sp raised a bit (it moved on, as alone).
inline GroupRun FrameEntry(Context &c, const StackWindow &w, const uintptr_t *fitBelow, const uint8_t *&p) {
  constexpr uint32_t kEntryLength = kPushLength + kMoveLength + kAddSpLength;
  if (reinterpret_cast<uintptr_t>(p) >= fitBelow[kEntryLength] || p[2] != kOpMove || p[4] != kSp ||
      p[5] != kOpAddSp || p[1] == kSp || p[3] == kSp) {
    return GroupRun::kAlone;
  }
  const uint64_t sp = c.registers[kSp];
  const uint64_t high = sp & 0xFFFFFFFF00000000u;
  const uint32_t low = static_cast<uint32_t>(sp) - 8;
  const uint32_t base = w.base;
  const uint32_t offset = low - base;
  if (!InWindow(w, offset, 8)) [[unlikely]] return GroupRun::kAlone;
  WriteU64(w.host + offset, c.registers[p[1]]);
  c.registers[p[3]] = high | low;
  const uint32_t after = low + ReadU32(p + kPushLength + kMoveLength + 1);
  c.registers[kSp] = high | after;
  p += kEntryLength;
  const uint32_t reached = after - base;
  uint32_t bits = 0;
  if (reached > c.stack.length) bits |= Status::kStackExtension;
  if (reached % 8 != 0) bits |= Status::kMisalignedStack;
  if (bits == 0) [[likely]] return GroupRun::kUntested;
  c.RaiseStatus(bits);
  return GroupRun::kTested;
}

// After a push that did not fault, at p: move d, sp and an add.sp after it, when they are
// there and fit (each with the opcode byte after it in the segment). True when the add.sp
// raised a bit (it moved on, as alone); false when it ran fine or the run ended before it.
inline bool FrameEntryAfterPush(Context &c, const uintptr_t *fitBelow, const uint8_t *&p) {
  // the fit first: only the opcode byte at p is known to lie in the segment
  if (reinterpret_cast<uintptr_t>(p) >= fitBelow[kMoveLength] || p[0] != kOpMove || p[2] != kSp) {
    return false;
  }
  c.registers[p[1]] = c.registers[kSp];
  p += kMoveLength;
  if (p[0] != kOpAddSp || reinterpret_cast<uintptr_t>(p) >= fitBelow[kAddSpLength]) return false;
  return AddSpFaulted(c, p);
}

}  // namespace BVSMovena2
