// The natives through which naked code hands values to the object world and takes them back:
// pushing onto the context's object stack, popping results, addressing stack elements and
// reading objects by machine address. Naked code imports them by name from the register
// machine's native table, which also holds the String natives after them.
#pragma once

#include <cstdint>

#include "vm/core/processor_context.h"

class BVSContext;
class BVSObject;

namespace BVSMovena2 {
class StandardVM;
}

namespace BVSNaked {

// The 17 object natives come first in the table of 26 naked-call names.
constexpr int kObjectNakedCallCount = 17;

// The routine at an index of the naked-call table (0-25), or null.
void *NakedCallAddress(int index);
// Registers the 26 natives with a machine under their names ("bvs_nakedcall_…").
void RegisterNakedCalls(BVSMovena2::StandardVM &machine);

using NakedCall = const wchar_t *(*)(BVSMovena2Processor::Context *context, uint64_t *arguments);
NakedCall ObjectNakedCall(int index);

// The object stack's number natives: they may run inside the machine's run, which stays
// counted as running (a pop only when its element is a number nobody refers to).
enum class PlainCall : uint8_t { kNotKnown = 0, kNone, kPushInt, kPushDouble, kPopInt, kPopDouble };
PlainCall PlainCallOf(const void *native);
// Runs one of them for a context that took its operand itself: a push the word on top of the
// machine stack, a pop the element it took off the object stack (a number nobody refers to),
// which is converted into r0 and let go. Its failure text or null.
const wchar_t *RunPlainCall(PlainCall call, BVSContext &context, uint64_t word, BVSObject *popped);
// Its name, for the table's users.
const wchar_t *NakedCallName(int index);

}  // namespace BVSNaked
