// Argument reading shared by the system natives.
#pragma once

#include <cstdint>

struct ObjectList;

namespace BVSNatives {

// Integer argument `index`: through references to the first non-reference; an integer gives
// its low 32 bits, anything else its conversion. A reference that leads to nothing (or a null
// entry) reads as `defaultValue`. Null, or the integer-argument message.
const char *ReadInteger(const ObjectList &arguments, uint32_t index, int32_t defaultValue,
                        int32_t &out);

}  // namespace BVSNatives
