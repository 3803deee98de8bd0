/*
 * Puts off adding a hash key until the store itself: the assignment passes the key's name and
 * value to the owning wrapper, or to the base member's assignment when either owner or name is
 * lacking.
 */
#include "bindings/calmeth/lindrel/cm_lindrel_new_key.h"

#include "bindings/calmeth/lindrel/cm_lindrel_object.h"

namespace Calmeth {

CMLindrelNewKey::CMLindrelNewKey(CMLindrelObject *hash, const wchar_t *name) : CMReferenceMember(hash, name) {}

CMObject *CMLindrelNewKey::Assign(CMContext *ctx, CMObject *value) {
  auto *hash = static_cast<CMLindrelObject *>(GetOwner());
  SSystem::SString name(GetName());
  if (hash == nullptr || name.IsNull()) return CMReferenceMember::Assign(ctx, value);
  return hash->AddHashKey(ctx, name.GetWideCharArray(), value);
}

}  // namespace Calmeth
