// The one list of the legacy instruction set: thirty stack-machine instructions, opcode bytes
// 0 to 29. The context's dispatch table, the compiler's encoder and the tests' assembler all
// take their opcode numbers and names from here.
#pragma once

#include <cstdint>

namespace BVSLegacy {

// X(opcode, name)
#define BVS_LEGACY_OPCODES(X)          \
  X(0, OpCreateVariable)               \
  X(1, OpDiscard)                      \
  X(2, OpLoad)                         \
  X(3, OpStore)                        \
  X(4, OpEnterNamespace)               \
  X(5, OpLeaveNamespace)               \
  X(6, OpJump)                         \
  X(7, OpJumpIf)                       \
  X(8, OpCall)                         \
  X(9, OpReturn)                       \
  X(10, OpElementReference)            \
  X(11, OpIndirectElementReference)    \
  X(12, OpOperate)                     \
  X(13, OpUnaryOperate)                \
  X(14, OpCompare)                     \
  X(15, OpContainerOperate)            \
  X(16, OpSpecialOperate)              \
  X(17, OpCallDirect)                  \
  X(18, OpReturnPlain)                 \
  X(19, OpCallMember)                  \
  X(20, OpCallClassMember)             \
  X(21, OpSwap)                        \
  X(22, OpNewBuffer)                   \
  X(23, OpNewBufferOfSize)             \
  X(24, OpPointerFrom)                 \
  X(25, OpPointerFromAddress)          \
  X(26, OpDereferencePointer)          \
  X(27, OpReferencePointee)            \
  X(28, OpCallIndirect)                \
  X(29, OpCallNative)

enum Opcode : uint8_t {
#define BVS_LEGACY_OPCODE_ENUM(number, name) k##name = number,
  BVS_LEGACY_OPCODES(BVS_LEGACY_OPCODE_ENUM)
#undef BVS_LEGACY_OPCODE_ENUM
};

constexpr uint32_t kOpcodeCount = 30;

// The instruction's name ("OpLoad"), or null for a byte that is no legacy opcode.
const char *OpcodeName(uint32_t opcode);

// Storage classes of OpCreateVariable and OpLoad.
enum StorageClass : uint8_t {
  kImmediate = 0,
  kObjectStack = 1,
  kThisSlot = 2,
  kGlobals = 3,
  kSharedObjects = 4,
  kElementOfTop = 5,  // never valid in a load
};

// Type codes of created and loaded values.
enum TypeCode : uint8_t {
  kTypeByName = 0,
  kTypeReference = 1,
  kTypeArray = 2,
  kTypeHash = 3,
  kTypeInt32 = 4,
  kTypeReal = 5,
  kTypeString = 6,
  kTypeInt64 = 7,
  kTypePointer = 8,
  kTypeClass = 9,
  kTypeBoolean = 10,
  kTypeInt8 = 11,
  kTypeUInt8 = 12,
  kTypeInt16 = 13,
  kTypeUInt16 = 14,
  kTypeInt32Narrow = 15,
  kTypeUInt32 = 16,
};

// Selectors of an element load or element reference.
enum Selector : uint8_t { kSelectWhole = 1, kSelectIndex = 4, kSelectName = 6 };

// The first word of a string operand that names a constant string by index instead.
constexpr uint32_t kConstantStringMark = 0x80000000u;
// The frame name of a try block.
inline constexpr wchar_t kTryFrameName[] = L"@TRY";

}  // namespace BVSLegacy
