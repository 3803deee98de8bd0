// The "classinf" record: the classes' full names, then one body per class (flags, names,
// parents, casts, members, member functions, layout block). Every class exists before any body
// is read; members, functions and the layout are staged and applied after the last body.
#pragma once

class BSLFileObject;
class BVSExecutionImage;

namespace ClassRecords {

// False at the first short read, unknown parent or cast target, bad kind, malformed member
// type or prototype, or a parent list that makes a class its own ancestor.
bool Read(BVSExecutionImage& image, BSLFileObject* file);
// An empty slot of the class table is written under its symbol's name with a body whose full
// name is empty, and read back as an empty slot again. The records are thousands of small
// writes: give a file without a lock (the image writer's built file).
bool Write(const BVSExecutionImage& image, BSLFileObject* file);

}  // namespace ClassRecords
