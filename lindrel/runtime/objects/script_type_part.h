// The part of a script object that a native expecting a given script type works on.
#pragma once

#include "base/bsl_object.h"
#include "lindrel/runtime/objects/bvs_object.h"

// The object of that script type an object stands for (references followed): the object
// itself, or, for an instance of a script class derived from a native class, the member that
// holds the native base. Null when it is of no such type. A native must work on this answer,
// never on the object it was given: a derived instance is a structure, not the native.
inline BVSObject *AsScriptType(BVSObject *object, const wchar_t *typeName) {
  BVSObject *target = FollowReferences(object);
  return target != nullptr ? target->IsTypeOf(typeName) : nullptr;
}

// That part as the native class T, or null.
template <class T>
T *AsScriptNative(BVSObject *object, const wchar_t *typeName) {
  BVSObject *typed = AsScriptType(object, typeName);
  return typed != nullptr ? BSLCast<T>(typed) : nullptr;
}
