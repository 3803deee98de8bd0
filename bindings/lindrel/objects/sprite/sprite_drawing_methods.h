// The second dispatcher of the Sprite methods: drawing, parameters, blending, curves,
// activation, animation, geometry, focus, capture, scrolling, commands, text and the 3D camera.
#pragma once

#include <cstdint>

#include "lindrel/runtime/objects/bvs_object.h"

class BVSSprite;
class BVSStructure;

namespace MovenaGL {
class MGLSprite;
}

namespace BVSSpriteObjects {

struct LegacySpriteDrawState;

extern const char kUnhandledDrawingMethod[];  // "Unhandled Sprite drawing method"

// handled is false (and nothing happens) for a name outside the dispatcher's 45 names.
const char *CallDrawingMethod(BVSContextServices *context, BVSSprite *sprite, const wchar_t *name,
                              ObjectList &arguments, bool *handled);

// Shared by the drawing methods' files; each runs under the system lock.
const char *CallParameterMethod(BVSContextServices *context, BVSSprite *sprite, const wchar_t *name,
                                ObjectList &arguments, bool *handled);
const char *CallPaintMethod(BVSContextServices *context, BVSSprite *sprite, const wchar_t *name,
                            ObjectList &arguments, bool *handled);
const char *CallActivationMethod(BVSContextServices *context, BVSSprite *sprite, const wchar_t *name,
                                 ObjectList &arguments, bool *handled);
const char *CallGeometryMethod(BVSContextServices *context, BVSSprite *sprite, const wchar_t *name,
                               ObjectList &arguments, bool *handled);

// Legacy drawing flags to native flags; null, or the refusal text.
const char *TranslateLegacyDrawFlags(uint32_t legacy, uint32_t *native);
// Native flags back to legacy flags.
uint32_t LegacyFlagsFromNative(uint32_t native);
// Reads a SpriteParam into a native parameter record and a draw state; null, a text or code 3.
const char *ReadSpriteParam(BVSStructure *param, MovenaGL::MGLSprite *native,
                            LegacySpriteDrawState &state, void *record);
// AttachToneFilter and SetAlphaImage without the script's argument list (the restore of a saved
// sprite replays them): null and the method's integer result in code, or the failure.
const char *AttachSpriteToneFilter(BVSContextServices *context, BVSSprite *sprite, BVSObject *toneFilter,
                                   int32_t *code);
const char *SetSpriteAlphaImage(BVSContextServices *context, BVSSprite *sprite, BVSObject *source, int32_t degree,
                                int32_t *code);
// The result as a registered Integer.
const char *PushSpriteInteger(BVSContextServices *context, int64_t value);
// The small result code 3 ("invalid parameter").
const char *InvalidSpriteParameter();

}  // namespace BVSSpriteObjects
