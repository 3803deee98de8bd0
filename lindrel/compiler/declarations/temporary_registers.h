// Temporary registers taken by declaration code that loads constants and addresses: the
// next one is 16 + the live count; past 112 live the overflow is reported and the code goes
// on, as everywhere the expression compiler takes one.
#pragma once

#include <cstdint>

class BVSCompiler;
struct BVSTypeInfo;

namespace declarations {

std::int32_t TakeTemporaryRegister(BVSCompiler& compiler);
// Makes the operand a value in the register taken last (reports a broken live count).
void SetLastTemporaryRegister(BVSCompiler& compiler, BVSTypeInfo& operand);
// Gives back the last `count` registers; false (reported) when fewer are live.
bool ReleaseTemporaryRegisters(BVSCompiler& compiler, std::int32_t count);

}  // namespace declarations
