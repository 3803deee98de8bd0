// UTF-16 texts in the naked memory of an object: read in place when the object lends a window
// onto its bytes, else borrowed through the script object's memory lock.
#pragma once

#include <cstdint>

class EWideString;

namespace BVSMovena2 {
class Object;
}

namespace BVSNaked {

// The units at `offset` up to the first zero unit; false when the object is absent, the
// offset is negative or outside the object, or no zero unit lies inside it.
bool ReadTextZ(EWideString &out, BVSMovena2::Object *object, uint32_t offset);

// Exactly `count` units (below 0x40000000) at `offset`; false when the range does not lie
// inside the object or the object cannot lend its memory.
bool ReadText(EWideString &out, BVSMovena2::Object *object, uint32_t offset, uint32_t count);

}  // namespace BVSNaked
