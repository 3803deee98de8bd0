// Declares a native callback of the shape every binding method has.
#pragma once

#include <cstdint>

namespace Calmeth {
class CMContext;
class CMObject;
}  // namespace Calmeth

#define RUXAL_CM_CALLBACK(Name) \
  CMObject *Name(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
