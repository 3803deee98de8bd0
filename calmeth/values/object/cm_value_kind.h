// Value kinds and declaration flags carried in every script value's head.
#pragma once

#include <cstdint>

namespace Calmeth {

enum CMValueKind : int32_t {
  kKindNumber = 0,
  kKindInteger = 1,
  kKindBoolean = 2,
  kKindString = 3,
  kKindArray = 4,
  kKindReference = 5,
  kKindPointer = 6,
  kKindReferenceNumber = 7,
  kKindTypedArrayPointer = 8,
  kKindStructuredPointer = 9,
  kKindNamespace = 10,
  kKindFunction = 11,
  kKindClass = 12,
  kKindDynamicObject = 13,
  kKindGenericObject = 14,
  kKindOther = 15,
};

// Kinds 0 to 10 wait in the context's free lists instead of being freed.
constexpr int32_t kRecycledKindCount = 11;

enum CMDeclarationFlag : uint32_t {
  kDeclAccessMask = 0x3,
  kDeclProtected = 0x1,
  kDeclPrivate = 0x2,
  kDeclInheritedPrivate = 0x3,
  kDeclStatic = 0x100,
  kDeclAbstract = 0x200,
  kDeclConst = 0x400,
  kDeclNative = 0x800,
  kDeclSynchronized = 0x1000,
  kDeclExtern = 0x2000,
};

}  // namespace Calmeth
