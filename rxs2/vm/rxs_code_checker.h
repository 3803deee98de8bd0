// Proof that a finished context's code is what the machine may run unchecked: instructions
// tile the code, opcodes are known, registers lie in the frame, data operands in the data
// area and jumps land on instruction starts. For tests and fuzzing; the machine trusts the
// code generator instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace RXS {

class tRXSInterCodeContext;

// Empty when the code is sound; else the first fault, with its code index.
std::string CheckFinishedCode(const tRXSInterCodeContext &context);

// The checked code with each register and data operand turned into a byte offset of records
// of `recordBytes`; empty when an offset would not fit an operand word.
std::vector<int32_t> ScaleOperandsToBytes(const std::vector<int32_t> &code, int32_t recordBytes);

// Whether an instruction of the code begins at `position`.
bool IsInstructionStart(const std::vector<int32_t> &code, int32_t position);

// Whether the checked code may read or write the this or this-proxy register: false only where
// every instruction touches no register but those it names, none of them these two.
bool UsesThisRegisters(const std::vector<int32_t> &code);

// Whether the checked code names its declared arguments' registers only where it reads them in
// place: as a member's or element's holder or key, in stores, compares, tests, calls and the
// return value; never where an instruction writes them or makes another value of the frame from
// them. A caller's registers then may lend it their values for the call, uncounted.
bool OnlyReadsItsArguments(const tRXSInterCodeContext &context);

// The same for the this register, where the code never writes its this-proxy register either
// (MayWriteThisProxy): a method call whose caller holds its this for the whole call may then lend
// the this registers and the proxy their object, uncounted.
bool OnlyReadsItsThis(const tRXSInterCodeContext &context);

// Whether one of the checked code's calls names its result register among its arguments.
bool ResultGoesIntoAnArgument(const std::vector<int32_t> &code);

// Whether the checked code, given frames of numbers and voids only, never puts anything else
// in them but its calls' results: every instruction makes numbers of numbers (register moves
// and tests, jumps, arithmetic, numeric conversions, returns), loads a constant that is no
// string or octet, stores into a member or element, or makes a compound assignment to one with
// no result register (writing no register, whichever holder it names, this among them), or is
// a call, which reads the this registers at most (a call by name on this) and writes its result
// register alone, where the machine looks at what the call gave.
bool KeepsToScalars(const tRXSInterCodeContext &context);
// The same where the code may also read members and elements into registers: true where
// everything else keeps to numbers, with the values of its frame (from the deepest local, in
// frame order) that such reads may leave a reference in, directly or through copies and
// operations, in `slots` (empty where it has none: KeepsToScalars).
bool KeepsToScalarsBut(const tRXSInterCodeContext &context, std::vector<int32_t> &slots);

// Whether the checked code may write its this-proxy register: false only where every
// instruction naming it reads it as the holder of a member by a constant name, and no run of
// cleared registers or argument list (a callee may write what it is handed) takes it in.
bool MayWriteThisProxy(const std::vector<int32_t> &code);

// Whether the checked code hands its own argument list on (a call passing the caller's
// arguments, or one expanding the unnamed ones): only such code reads the list after entry.
bool PassesOnItsArguments(const std::vector<int32_t> &code);

}  // namespace RXS
