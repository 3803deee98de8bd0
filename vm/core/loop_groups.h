// Whole loops that the fetch loop runs as one step: a short body closed by a counted step and
// a conditional jump back onto the body's first instruction. The values the loop carries stay
// in host registers for all its iterations, and each iteration costs neither a dispatch nor a
// trip through the register file. The bodies:
// - an integer operation (add, sub, and, or, xor) on one register;
// - two float operations on one register (a multiply-add and its kin);
// - move t, x; an integer operation on t; an element loaded by t, changed and stored back.
// The closing step is the counter's: add a, b, then srl u, a, k, or move u, a and an integer
// comparison of u, then cjump or cnjump u onto the body.
//
// The loop stops where its instructions one by one would stop: after the jump falls through,
// or on a taken jump when a status word is set (the stop is heard once an iteration). An
// iteration it cannot finish so (an element outside the segment the loop began in) is left to
// the instructions themselves, from the body's first. Written registers must be distinct and
// the others unchanged by the loop, and an element's segment must not hold the code; any other
// shape runs as the instructions or shorter groups would. Nothing is marked in the code: a
// jump into the body's middle runs the instructions there as usual, and the loop is found again
// when its jump comes back to the head. Included by the fetch loop only.
#pragma once

#include <atomic>
#include <cstdint>

#include "vm/core/instruction_groups.h"

namespace BVSMovena2 {

// What a loop ran and where it left the instruction pointer. Returned by value: a pointer the
// fetch loop handed out by reference could no longer stay in a host register there.
struct LoopRun {
  GroupRun run;
  const uint8_t *p;
};

// Each runs the loop headed at p when p heads one (p after the fall-through, or at the head
// when a status word was set or an iteration was left to the instructions), or returns kAlone
// with p unchanged. The fetch loop has tested only the head's group length; these test the rest.
LoopRun RunOperationLoop(Context &c, const std::atomic<uint32_t> &global, CodeSpan s, const uint8_t *p);
LoopRun RunFloatLoop(Context &c, const std::atomic<uint32_t> &global, CodeSpan s, const uint8_t *p);
LoopRun RunElementLoop(Context &c, const std::atomic<uint32_t> &global, CodeSpan s, const uint8_t *p);

// Cheap first tests, in line, so that code that is no such loop pays no call: the counted
// step after a one-operation body, or the element load after a move and its operation.
inline bool MayHeadOperationLoop(const uint8_t *p) { return p[3] == kOpAdd; }
inline bool MayHeadFloatLoop(const uint8_t *p) { return p[6] == kOpAdd; }
inline bool MayHeadElementLoop(const uint8_t *p) { return p[6] == kOpLoadIndexed; }

}  // namespace BVSMovena2
