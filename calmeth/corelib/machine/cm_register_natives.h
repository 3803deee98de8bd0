// The "__ncm_" natives through which compiled register-machine code works with script values:
// references, new values, casts, calls, operators, members and elements, exceptions, and
// machine pointers into script buffers. Each runs with the Calmeth context bound to the
// calling machine thread (its client word).
#pragma once

#include <cstdint>

namespace BVSMovena2 {
class StandardVM;
}
namespace BVSMovena2Processor {
class Context;
}

namespace Calmeth {

using CMRegisterNative = const wchar_t *(*)(BVSMovena2Processor::Context *context, uint64_t *arguments);

struct CMRegisterNativeEntry {
  const wchar_t *name;
  CMRegisterNative function;
};

// The seventy entries, sorted by name.
const CMRegisterNativeEntry *GetRegisterNatives(uint32_t &count);
// Adds them to the machine's native table.
void RegisterCalmethNatives(BVSMovena2::StandardVM &machine);

}  // namespace Calmeth
