// Reading a sprite method's arguments: entry n (1 = the first script argument) followed
// through references, with the runtime's messages for a value of the wrong kind.
#pragma once

#include <cstdint>

#include "base/e_wide_string.h"
#include "lindrel/runtime/objects/bvs_object.h"

class BVSStructure;

namespace BVSSpriteObjects {

extern const char kSpriteRealArgument[];    // "実数型引数に不正な型のオブジェクトが渡されました。"
extern const char kSpriteStringArgument[];  // "文字列型引数に不正な型のオブジェクトが渡されました。"

// The object entry n designates, or null (absent, or a chain that ends in nothing).
BVSObject *SpriteArgumentObject(const ObjectList &arguments, uint32_t n);
const char *SpriteIntegerArgument(const ObjectList &arguments, uint32_t n, int32_t defaultValue,
                                  int32_t *out);
const char *SpriteRealArgument(const ObjectList &arguments, uint32_t n, double defaultValue,
                               double *out);
const char *SpriteStringArgument(BVSContextServices *context, const ObjectList &arguments,
                                 uint32_t n, const wchar_t *defaultText, EWideString *out);
// The structure an entry designates when it answers the type test typeName (null: any
// structure), else null.
BVSStructure *SpriteStructureArgument(const ObjectList &arguments, uint32_t n,
                                      const wchar_t *typeName);
// The structure an object is (references followed), or null.
BVSStructure *SpriteAsStructure(BVSObject *object, const wchar_t *typeName);

}  // namespace BVSSpriteObjects
