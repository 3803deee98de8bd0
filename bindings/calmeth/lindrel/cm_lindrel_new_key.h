// A key that a Calmeth store is about to add to a game-script hash: `table["gamma"] = 42` or
// `table.gamma = 42` where the hash has no "gamma" yet. The entry is made by the assignment
// itself, as the game's own hash store makes it, so that reading a missing key or a refused
// store never grows the hash.
#pragma once

#include "calmeth/values/reference/cm_placeholder.h"

namespace Calmeth {

class CMLindrelObject;

class CMLindrelNewKey : public CMReferenceMember {
 public:
  // Takes over the caller's reference of the hash's wrapper.
  CMLindrelNewKey(CMLindrelObject *hash, const wchar_t *name);

  // Adds the key with value converted to its game-script form; answers a wrapper of the new
  // element, or null with the failure raised (and the hash as it was).
  CMObject *Assign(CMContext *ctx, CMObject *value) override;
};

}  // namespace Calmeth
