/*
 * Declares the number fields of native structures and fills them from constructor arguments,
 * treating the structure as a packed row of 4-byte values in argument order.
 */
#include "bindings/calmeth/cm_structure_fields.h"

#include "bindings/calmeth/cm_structure_bytes.h"
#include "calmeth/corelib/cm_structured_pointer_class.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/memory/cm_element_type.h"

namespace Calmeth {

// All the names share the one class found in the context's cache at cachedSlot, and are declared
// in list order.
void DeclareNumberFields(CMContext *ctx, CMStructuredPointerClass *cls, int32_t cachedSlot,
                         std::initializer_list<const wchar_t *> names) {
  CMClass *fieldClass = ctx->GetCachedClass(cachedSlot);
  for (const wchar_t *name : names) cls->DeclareField(ctx, name, fieldClass, 0, 0, nullptr, nullptr);
}

CMObject *ConstructInt32Fields(CMContext *ctx, CMObject *thisValue, CMObject **arguments, uint32_t count,
                               const wchar_t *className, uint32_t fields) {
  uint8_t *bytes = ConstructStructure(ctx, thisValue, className);
  if (bytes == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // Field i lies at byte 4 * i, so three fields fill bytes 0 to 11 and the structure must hold at
  // least 4 * fields bytes. The cast keeps the low 32 bits: 4294967295 is stored as -1.
  for (uint32_t i = 0; i < fields; ++i) StoreInt32(bytes + 4 * i, static_cast<int32_t>(args.GetInteger(i, 0)));
  return nullptr;
}

CMObject *ConstructFloatFields(CMContext *ctx, CMObject *thisValue, CMObject **arguments, uint32_t count,
                               const wchar_t *className, uint32_t fields) {
  uint8_t *bytes = ConstructStructure(ctx, thisValue, className);
  if (bytes == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  for (uint32_t i = 0; i < fields; ++i) StoreFloat(bytes + 4 * i, ToFloat(args.GetNumber(i, 0.0)));
  return nullptr;
}

}  // namespace Calmeth
