// Small steps that the destruction, scope-exit, construction and class-completion code share.
#pragma once

#include <cstdint>

#include "base/e_obj_array.h"
#include "lindrel/compiler/front/bvs_compiler.h"


namespace declarations {

// The class information of a structure type object (references skipped), or null.
BVSClassInfo* ClassOfType(BVSObject* type);
// How many objects a naked variable of this type holds that need destruction (a reference
// holds none): 0 when none
// does, else 1 or the product of its array lengths (0 when a length is unknown). Object
// classes count as needing it when `objectClassesNeedIt`.
std::int32_t DestructibleObjects(BVSObject* type, bool objectClassesNeedIt);
// The bytes a naked variable of this type takes: its naked layout, where each object held
// (a String, Hash or object-class element, whose layout reports it cannot be naked data) is an
// 8-byte handle. Null with the size (and whether the bytes are such handles), or the layout's
// message for a type that has no place.
const char* NakedPlacement(BVSObject* type, std::uint64_t* size, bool* holdsObjects = nullptr);
// Naked call of a member function on the object whose address is in the current temporary,
// which the call consumes; no arguments. The result is in register 0.
const char* EmitNakedMemberCall(BVSCompiler& compiler, const BVSPrototypeInfo& function);
// Reports an encoder answer through the compiler's error report (small codes as their text).
void Report(BVSCompiler& compiler, const char* result);

// Member slots a class inherits: one per native parent, every member of any other parent.
std::uint32_t InheritedMemberSlots(const BVSClassInfo& info);

// Whether making an object of the class runs code: its own default constructor (unless
// `skipOwn`), or one of a parent or of a class member, followed through classes of either
// mode. Naked classes answer as the class information says.
bool NeedsConstruction(const BVSClassInfo& info, bool skipOwn);

// Places every block's locals area below its enclosing blocks' (scope base and size) and
// raises each function's frame size to the deepest sum.
void LayOutFrames(EObjArray<BVSCompiler::EControlNest>& nests);

}  // namespace declarations
