// The machine's instruction set: one opcode per handler of the execution context, in handler
// order. The compiler writes these codes; the context dispatches on them.
#pragma once

#include <cstdint>

namespace Sorvath {

enum Opcode : uint8_t {
  opNoOperation = 0,
  opEnterFunction,
  opLeaveFunction,
  opEnterTry,
  opLeaveTry,
  opEndFinally,
  opAbandonFinally,
  opPopTry,
  opThrow,
  opAllocLocals,
  opFreeStack,  // 10
  opSetStackTop,
  opReleaseLocal,
  opLinkTopObject,
  opLinkLocalObject,
  opSynchronize,
  opReturn,
  opLoadResult,
  opSetArgumentBase,
  opCall,
  opCallVirtual,  // 20
  opCallIndirect,
  opSetOperatorData,
  opClearException,
  opPushResult,
  opPushException,
  opPushArgument,
  opPushImmediate,
  opLoadLocal,
  opLoadLocalIndexed,
  opDuplicate,  // 30
  opPointerAddress,
  opPointerAddressIndexed,
  opLocalPointerAddressIndexed,
  opCheckLocalPointer,
  opCheckPointer,
  opLoadLocalPointer,
  opLoadLocalPointerIndexed,
  opLoadPointer,
  opLoadLocalAddress,
  opLoadAddress,  // 40
  opNewLocalPointer,
  opGetBufferPointer,
  opGetLocalBufferPointer,
  opCloneObject,
  opNewObject,
  opAllocBuffer,
  opAddRef,
  opRelease,
  opMove,
  opStoreLocalImmediate,  // 50
  opStoreLocal,
  opExchangeLocal,
  opStorePointer,
  opStoreLocalPointer,
  opStoreLocalAddress,
  opStoreAddress,
  opBinaryOperator,
  opUnaryOperator,
  opCastObject,
  opJump,  // 60
  opJumpIfNonZero,
  opJumpIfZero,
  opGetElement,
  opGetElementAs,
  opGetElementName,
  opSetElement,
  opSetElementAs,
  opObjectToInteger,
  opObjectToDouble,
  opObjectToString,  // 70
  opNewInteger,
  opNewDouble,
  opIntToDouble,
  opUIntToDouble,
  opDoubleToInt,
  opDoubleToUInt,
  // Fused words: each stands for the run of words it begins, which stay in place behind it (a
  // jump into the run, or a run that no longer matches, takes the words one by one). Only the
  // word fuser writes them, when a function's code is complete.
  opLocalCompareJump,  // 77: LoadLocal, LoadLocal or PushImmediate, a compare, a conditional jump
  opLocalBinary,       // LoadLocal, LoadLocal or PushImmediate, an operator [, StoreLocal]
  opImmediateBinary,   // PushImmediate, an operator [, StoreLocal]
  opIncrementLocal,    // LoadLocal, Duplicate, increment or decrement, StoreLocal, FreeStack
  opCallWithLocal,     // SetArgumentBase, LoadLocal, Call
  opStoreResult,       // FreeStack, PushResult, StoreLocal
  opArgumentToLocal,   // PushArgument, StoreLocal
  opReturnResult,      // LoadResult, LeaveFunction, Return
  // The compiler writes this one; it comes after the fused words so theirs keep their numbers.
  // The address of a subscript of a data array in the frame, checked against the array (slot
  // in imm64's low half, bytes in its high half; index depth op1, access size op2, alignment
  // op3, constant offset imm32). A LoadAddress or StoreAddress of it right behind is done in
  // the same word, without the pin a raw address needs.
  opFrameElementAddress,
  // More fused words, after it for the same reason.
  opTopLocalBinary,  // LoadLocal, an operator of the slot below it and the local [, an element]
  opFreeStackJump,   // FreeStack [, FreeStack], Jump
  opPushHeldPointer,  // PushImmediate of a pointer object the code holds, AddRef, LinkTopObject
};

// The words the compiler writes; the fused words follow them.
inline constexpr int kPlainOpcodeCount = 77;
inline constexpr int kOpcodeCount = 89;
static_assert(opDoubleToUInt + 1 == kPlainOpcodeCount);
static_assert(opPushHeldPointer + 1 == kOpcodeCount);
static_assert(opFreeStack == 10 && opReturn == 16 && opAddRef == 47 && opJump == 60);

// Words that only push a value: dropping their result may drop the word itself.
constexpr bool OnlyPushes(uint8_t opcode) {
  return opcode >= opPushResult && opcode <= opLoadAddress && opcode != opCheckLocalPointer &&
         opcode != opCheckPointer;
}

}  // namespace Sorvath
