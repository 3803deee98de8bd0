// The native callbacks of `Sprite`: parameters, the tree, and (in their own files) the image,
// buffer, text and control methods.
#pragma once

#include "bindings/calmeth/cm_callback_declaration.h"

namespace Calmeth {
namespace sprite_members {

// Object and parameters.
RUXAL_CM_CALLBACK(Construct)
RUXAL_CM_CALLBACK(GetUIFlag)
RUXAL_CM_CALLBACK(ModifyUIFlag)
RUXAL_CM_CALLBACK(GetClickableRect)
RUXAL_CM_CALLBACK(SetClickableRect)
RUXAL_CM_CALLBACK(GetParameter)
RUXAL_CM_CALLBACK(GetPosition)
RUXAL_CM_CALLBACK(GetCenterPosition)
RUXAL_CM_CALLBACK(GetZoom)
RUXAL_CM_CALLBACK(GetRotation)
RUXAL_CM_CALLBACK(GetTransparency)
RUXAL_CM_CALLBACK(GetFilterParameter)
RUXAL_CM_CALLBACK(GetFilter2Parameter)
RUXAL_CM_CALLBACK(IsVisible)
RUXAL_CM_CALLBACK(GetPriority)
RUXAL_CM_CALLBACK(GetID)
RUXAL_CM_CALLBACK(GetRectangle)
RUXAL_CM_CALLBACK(SetParameter)
RUXAL_CM_CALLBACK(SetPosition)
RUXAL_CM_CALLBACK(SetCenterPosition)
RUXAL_CM_CALLBACK(SetZoom)
RUXAL_CM_CALLBACK(SetRotation)
RUXAL_CM_CALLBACK(SetTransparency)
RUXAL_CM_CALLBACK(SetFilterParameter)
RUXAL_CM_CALLBACK(SetFilter2Parameter)
RUXAL_CM_CALLBACK(RegulateCenter)
RUXAL_CM_CALLBACK(SetVisible)
RUXAL_CM_CALLBACK(ChangePriority)
RUXAL_CM_CALLBACK(SetID)
RUXAL_CM_CALLBACK(PostUpdate)
RUXAL_CM_CALLBACK(FreezeFrameUpdate)
RUXAL_CM_CALLBACK(DefrostFrameUpdate)

// The tree.
RUXAL_CM_CALLBACK(AddChild)
RUXAL_CM_CALLBACK(DetachChild)
RUXAL_CM_CALLBACK(DetachAllChildren)
RUXAL_CM_CALLBACK(GetParent)
RUXAL_CM_CALLBACK(GetItemAs)
RUXAL_CM_CALLBACK(GetHitSpriteAt)
RUXAL_CM_CALLBACK(IsHitSprite)
RUXAL_CM_CALLBACK(GetChildCount)
RUXAL_CM_CALLBACK(GetChildAt)

}  // namespace sprite_members
}  // namespace Calmeth
