// Script values in image files: a u32 kind word and a body, in the 64-bit form (images of
// pointer width 64, and always inside class and prototype bodies) or the older 32-bit form.
// Objects nest at most kMaxDepth levels. Also the prototype body of function values and
// class member functions.
#pragma once

#include <cstdint>

class BSLFileObject;
class BVSExecutionImage;
class BVSObject;
class BVSPrototypeInfo;
class RecordBytes;

namespace ImageObjects {

inline constexpr std::uint32_t kNullKind = 0xFFFFFFFFu;
inline constexpr std::uint32_t kMaxDepth = 256;

// 0 with the new object (or null) in *out, or 1 with nothing handed back.
int Read(BVSExecutionImage* image, BSLFileObject* file, BVSObject** out);
int Read64(BVSExecutionImage* image, BSLFileObject* file, BVSObject** out);
int Read32(BVSExecutionImage* image, BSLFileObject* file, BVSObject** out);
// 0 or 1.
int Write(BVSExecutionImage* image, BSLFileObject* file, BVSObject* object);
int Write64(BSLFileObject* file, BVSObject* object);
int Write64(RecordBytes& out, BVSObject* object);
int Write32(BSLFileObject* file, BVSObject* object);

// The kind word the 64-bit form gives an integer of this range word.
std::uint32_t IntegerKind(std::uint64_t range);

// Flags, name, full name, result flags and object, argument count and each argument's flags
// and object. Names, defaults and throw lists are not stored. 0 or 1.
int ReadPrototype(BVSExecutionImage* image, BSLFileObject* file, BVSPrototypeInfo& prototype);
int WritePrototype(BSLFileObject* file, const BVSPrototypeInfo& prototype);
int WritePrototype(RecordBytes& out, const BVSPrototypeInfo& prototype);
// The same with other flags in the prototype's place.
int WritePrototype(RecordBytes& out, const BVSPrototypeInfo& prototype, std::uint32_t flags);

}  // namespace ImageObjects
