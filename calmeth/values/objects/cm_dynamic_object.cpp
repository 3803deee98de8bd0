#include "calmeth/values/objects/cm_dynamic_object.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMDynamicObject, "Calmeth::CMDynamicObject", CMGenericObject)

CMObject *CMDynamicObject::Clone(CMContext *ctx) {
  auto *copy = new CMDynamicObject(GetClassField());
  copy->CloneMembersFrom(ctx, *this);
  return copy;
}

CMObject *CMDynamicObject::CloneDeep(CMContext *ctx) {
  auto *copy = new CMDynamicObject(GetClassField());
  copy->DuplicateMembersFrom(ctx, *this);
  return copy;
}

}  // namespace Calmeth
