// Field declarations and constructors of the native structures whose fields are all one
// number type, stored one after another.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace Calmeth {

class CMContext;
class CMObject;
class CMStructuredPointerClass;

// Declares the fields in order, each of the built-in number class of the cache slot.
void DeclareNumberFields(CMContext *ctx, CMStructuredPointerClass *cls, int32_t cachedSlot,
                         std::initializer_list<const wchar_t *> names);

// The structure constructor of int fields: field i from argument i (its low 32 bits), 0 when
// absent or not convertible.
CMObject *ConstructInt32Fields(CMContext *ctx, CMObject *thisValue, CMObject **arguments, uint32_t count,
                               const wchar_t *className, uint32_t fields);
// The same for float fields: the argument's number narrowed to the nearest float.
CMObject *ConstructFloatFields(CMContext *ctx, CMObject *thisValue, CMObject **arguments, uint32_t count,
                               const wchar_t *className, uint32_t fields);

}  // namespace Calmeth
