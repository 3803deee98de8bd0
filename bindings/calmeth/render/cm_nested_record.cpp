/*
 * Builds a structure class from a list of field descriptions and passes it, with its fields in
 * place, to the declarer that nests it.
 */
#include "bindings/calmeth/render/cm_nested_record.h"

#include "calmeth/corelib/cm_structured_pointer_class.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"

namespace Calmeth {

void DeclareNestedRecord(CMContext *ctx, CMNativeDeclarer &declare, const wchar_t *name,
                         std::initializer_list<CMRecordField> fields) {
  auto *record = new CMStructuredPointerClass(ctx->GetCachedClass(kCachedClass), name);
  record->SetBaseStructure(ctx, ctx->GetCachedClass(kCachedStructure));
  record->Initialize(ctx);
  for (const CMRecordField &field : fields) {
    // A structure name wins over the cached index, so {L"matMap", 0, L"Matrix3D"} ignores its 0.
    // When no class is found, the field is left out.
    CMClass *cls = field.structure != nullptr ? ctx->FindClass(field.structure) : ctx->GetCachedClass(field.cached);
    if (cls != nullptr) record->DeclareField(ctx, field.name, cls, 0, field.count, nullptr, nullptr);
  }
  declare.NestedClass(record);
}

}  // namespace Calmeth
