// The callbacks of `Material`.
#pragma once

#include <cstdint>

#include "bindings/calmeth/cm_callback_declaration.h"

namespace Calmeth {

// Forward declarations are enough here, since the callbacks handle both types only through
// pointers.
class CMContext;
class CMObject;

namespace material_members {

// Each name is defined in cm_material_members.cpp and bound to its script name in
// CMMaterialClass::DeclareMembers. A new callback has to be added in all three places, with the
// same five-parameter signature.
RUXAL_CM_CALLBACK(Construct)
RUXAL_CM_CALLBACK(GetSurfaceAttribute)
RUXAL_CM_CALLBACK(GetBackSurfaceAttribute)
RUXAL_CM_CALLBACK(IsEnabledBackSurfaceAttribute)
RUXAL_CM_CALLBACK(SetSurfaceAttribute)
RUXAL_CM_CALLBACK(SetBackSurfaceAttribute)
RUXAL_CM_CALLBACK(EnableBackSurfaceAttribute)
RUXAL_CM_CALLBACK(GetTexture)
RUXAL_CM_CALLBACK(GetBackTexture)
RUXAL_CM_CALLBACK(GetTextureFlags)
RUXAL_CM_CALLBACK(GetTextureType)
RUXAL_CM_CALLBACK(GetBackTextureFlags)
RUXAL_CM_CALLBACK(GetBackTextureType)
RUXAL_CM_CALLBACK(GetTextureApplication)
RUXAL_CM_CALLBACK(GetBackTextureApplication)
RUXAL_CM_CALLBACK(GetTextureParameter)
RUXAL_CM_CALLBACK(GetBackTextureParameter)
RUXAL_CM_CALLBACK(FindTextureTypeOf)
RUXAL_CM_CALLBACK(FindBackTextureTypeOf)
RUXAL_CM_CALLBACK(SetTexture)
RUXAL_CM_CALLBACK(SetBackTexture)

}  // namespace material_members

}  // namespace Calmeth
