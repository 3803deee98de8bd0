// The drawing dispatcher's common rules, the legacy drawing flags, the SpriteParam record and
// the methods that set drawing parameters, blend degree, tone and alpha mask.
#include "bindings/lindrel/objects/sprite/sprite_drawing_methods.h"

#include <cmath>
#include <cwchar>
#include <memory>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "bindings/lindrel/objects/sprite/bvs_sprite.h"
#include "bindings/lindrel/objects/sprite/bvs_tone_filter.h"
#include "bindings/lindrel/objects/sprite/legacy_alpha_filter.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_callback.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_draw_state.h"
#include "bindings/lindrel/objects/sprite/sprite_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_resource_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/objects/script_type_part.h"

namespace BVSSpriteObjects {

// Returned in two cases: the sprite has no native object, or a listed name is claimed by none of
// the four method groups.
const char kUnhandledDrawingMethod[] = "Unhandled Sprite drawing method";

namespace {

const char kParameterRequiresSpriteParam[] = "Sprite parameter requires SpriteParam";
const char kCopyParametersRequiresSprite[] = "CopyParameters requires Sprite";
const char kToneFilterArgument[] = "AttachToneFilter requires ToneFilter or null";
const char kAlphaImageRequiresResource[] = "SetAlphaImage requires Resource";
const char kAlphaMaskNot8Bit[] = "Legacy alpha mask requires an 8-bit image";

// This list is the gate of CallDrawingMethod. A method added to one of the groups stays
// unreachable until its name is here too, and the count in the assertion below has to follow.
const wchar_t *const kDrawingMethodNames[] = {
    L"AttachToneFilter", L"FillRect", L"DrawImage", L"AttachImage", L"SetAlphaImage",
    L"GetParameter", L"SetParameter", L"CopyParameters", L"GetBlendDegree", L"SetBlendDegree",
    L"SetBlendingEnvelope", L"SetBezierCurve", L"BeginActivation", L"FlushActivation",
    L"CancelActivation", L"IsActivation", L"ModifyAnimationFlags", L"BeginAnimation",
    L"EndAnimation", L"IsDuringAnimation", L"GetRectangle", L"GetScreenPosition",
    L"SetScreenPosition", L"IsHitSprite", L"GetSpriteAtPoint", L"GetFocus", L"SetFocus",
    L"KillFocus", L"MoveFocus", L"SetCapture", L"ReleaseCapture", L"SendCommand", L"DrawText",
    L"GetVertScrollPos", L"SetVertScrollPos", L"GetVertScrollRange", L"SetVertScrollRange",
    L"GetHorzScrollPos", L"SetHorzScrollPos", L"GetHorzScrollRange", L"SetHorzScrollRange",
    L"Set3DViewCamera", L"Enable3DViewCamera", L"Get3DViewCamera", L"SetCameraCurve"};
static_assert(sizeof kDrawingMethodNames / sizeof kDrawingMethodNames[0] == 45);

bool IsDrawingMethodName(const wchar_t *name) {
  if (name == nullptr) return false;
  for (const wchar_t *candidate : kDrawingMethodNames) {
    if (std::wcscmp(name, candidate) == 0) return true;
  }
  return false;
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t RoundToInteger(double value) { return static_cast<int32_t>(std::llround(value)); }

// Reads one Point member ("ptDstPos", "ptRevCenter") into two doubles, in units of 1/scale.
void ReadParamPoint(BVSStructure *param, const wchar_t *member, double scale, double *x, double *y) {
  // A missing point leaves x and y as the caller set them. The current value, scaled, is the
  // default for each coordinate: at scale 65536 an x of 1.5 is offered as 98304, and dividing that
  // again gives 1.5.
  BVSStructure *point = SpriteAsStructure(param->FindMember(member), nullptr);
  if (point == nullptr) return;
  *x = point->GetMemberInteger(L"x", RoundToInteger(*x * scale)) / scale;
  *y = point->GetMemberInteger(L"y", RoundToInteger(*y * scale)) / scale;
}

void WriteParamPoint(BVSStructure *param, const wchar_t *member, double scale, double x, double y) {
  // Writes only into a point structure that the record already holds; none is created here.
  BVSStructure *point = SpriteAsStructure(param->FindMember(member), nullptr);
  if (point == nullptr) return;
  point->SetMemberInteger(L"x", RoundToInteger(x * scale));
  point->SetMemberInteger(L"y", RoundToInteger(y * scale));
}

// Fills the caller's own SpriteParam in place and then pushes a reference to that same structure
// as the result. The count of 2 is entry 0 plus the one script argument.
const char *GetParameterMethod(BVSContextServices *context, BVSSprite *sprite, ObjectList &arguments) {
  if (arguments.count != 2) return BVSMessage::kArgumentCount;
  BVSStructure *param = SpriteStructureArgument(arguments, 1, L"SpriteParam");
  if (param == nullptr) return kParameterRequiresSpriteParam;
  MovenaGL::MGLSprite *native = sprite->GetNative();
  const MovenaGL::MGLSprite::Parameter &record = native->GetParameter();
  // Peeking can yield null, unlike the GetDrawState calls elsewhere whose result is used
  // unchecked. Each use below therefore has its own default: 0 for the dim colour, 0xFFFFFF for
  // the light colour and 0.0 for the z scale.
  std::shared_ptr<LegacySpriteDrawState> state = sprite->PeekDrawState();
  // The flags last given by a script win over the native ones, because the translation to native
  // drops bits such as 0x40 and 0x8000 that could not be rebuilt from the native value.
  const uint32_t flags = state && state->legacyFlagsSet ? state->legacyFlags : LegacyFlagsFromNative(record.nFlags);
  // Flag 0x40 selects 16.16 fixed point for the two points: a position of 2.5 is then written as
  // 163840. Without it the coordinates are rounded to whole units.
  const double scale = (flags & 0x40) != 0 ? 65536.0 : 1.0;
  param->SetMemberInteger(L"nFlags", static_cast<int32_t>(flags));
  WriteParamPoint(param, L"ptDstPos", scale, record.vDst[0], record.vDst[1]);
  WriteParamPoint(param, L"ptRevCenter", scale, record.vCenter[0], record.vCenter[1]);
  param->SetMemberReal(L"rHorzUnit", record.vZoom[0]);
  param->SetMemberReal(L"rVertUnit", record.vZoom[1]);
  param->SetMemberReal(L"rRevAngle", record.zAngle);
  param->SetMemberReal(L"rCrossingAngle", record.xyCross);
  param->SetMemberReal(L"rZOrder", record.vDst[2]);
  param->SetMemberInteger(L"nTransparency", record.nTransparency);
  param->SetMemberInteger(L"rgbDimColor", static_cast<int32_t>(state ? state->dimColor : 0));
  param->SetMemberInteger(L"rgbLightColor", static_cast<int32_t>(state ? state->lightColor : 0xFFFFFF));
  param->SetMemberInteger(L"rgbColorParam1", static_cast<int32_t>(record.rgbColorParam));
  param->SetMemberReal(L"rZScale", state ? state->zScale : 0.0);
  context->PushObject(LegacySpriteCallback::NewReference(context, param));
  return nullptr;
}

const char *SetParameterMethod(BVSContextServices *context, BVSSprite *sprite, ObjectList &arguments) {
  if (arguments.count != 2) return BVSMessage::kArgumentCount;
  BVSStructure *param = SpriteStructureArgument(arguments, 1, L"SpriteParam");
  if (param == nullptr) return kParameterRequiresSpriteParam;
  MovenaGL::MGLSprite *native = sprite->GetNative();
  // This is a copy, so members missing from the SpriteParam keep their present values, and the
  // native sprite sees nothing until the whole record has been accepted.
  MovenaGL::MGLSprite::Parameter record = native->GetParameter();
  std::shared_ptr<LegacySpriteDrawState> state = sprite->GetDrawState();
  // On failure neither the record nor the draw state has been changed, so returning here leaves
  // the sprite as it was.
  if (const char *failed = ReadSpriteParam(param, native, *state, &record)) return failed;
  native->SetParameter(record);
  ApplyLegacyZScale(native, *state);
  return PushSpriteInteger(context, 0);
}

const char *CopyParametersMethod(BVSContextServices *context, BVSSprite *sprite, ObjectList &arguments) {
  if (arguments.count != 2) return BVSMessage::kArgumentCount;
  BVSSprite *other = AsScriptSprite(SpriteArgumentObject(arguments, 1));
  // The other sprite's native object is tested here because the dispatcher has only checked that
  // of the sprite being called.
  if (other == nullptr || other->GetNative() == nullptr) return kCopyParametersRequiresSprite;
  // The native record does not carry the legacy values, so the draw state is copied separately
  // below. Only five fields go over: the target keeps its own filter, tone, blend effect, blend
  // degree and camera.
  sprite->GetNative()->SetParameter(other->GetNative()->GetParameter());
  std::shared_ptr<LegacySpriteDrawState> source = other->GetDrawState();
  std::shared_ptr<LegacySpriteDrawState> state = sprite->GetDrawState();
  state->legacyFlags = source->legacyFlags;
  state->legacyFlagsSet = source->legacyFlagsSet;
  state->dimColor = source->dimColor;
  state->lightColor = source->lightColor;
  state->zScale = source->zScale;
  ApplyLegacyZScale(sprite->GetNative(), *state);
  return PushSpriteInteger(context, 0);
}

// The degree the alpha filter blends through its mask, when its mask part can apply one.
bool FilterOwnsDegree(const LegacyAlphaFilter *filter) {
  // A degree of 256 marks a filter that leaves blending to the sprite's own transparency.
  // AttachSpriteToneFilter makes its filter with no mask and 256, so such a filter fails both
  // tests.
  return filter != nullptr && filter->GetAlphaMask() != nullptr && filter->GetAlphaDegree() <= 255;
}

// Looks for the degree in the same order in which SetBlendDegreeMethod stores it: the blend
// effect, then a filter that owns the degree, then the native transparency. The two must keep the
// same order, or a script would read back a value other than the one it set.
int32_t ShownBlendDegree(BVSSprite *sprite) {
  std::shared_ptr<LegacySpriteDrawState> state = sprite->PeekDrawState();
  if (state && state->blendEffect) return state->blendEffect->GetDegree();
  LegacyAlphaFilter *filter = state ? state->alphaFilter.Get() : nullptr;
  if (FilterOwnsDegree(filter)) return filter->GetBlendDegree();
  return sprite->GetNative()->GetParameter().nTransparency;
}

const char *SetBlendDegreeMethod(BVSContextServices *context, BVSSprite *sprite, ObjectList &arguments) {
  if (arguments.count != 2) return BVSMessage::kArgumentCount;
  int32_t degree = 0;
  if (const char *failed = SpriteIntegerArgument(arguments, 1, 0, &degree)) return failed;
  // The unsigned cast covers both ends of the range 0 to 256 in one comparison: -1 becomes
  // 4294967295 and is refused.
  if (static_cast<uint32_t>(degree) > 256) return InvalidSpriteParameter();
  std::shared_ptr<LegacySpriteDrawState> state = sprite->GetDrawState();
  // Remembered whichever branch runs below, because SetSpriteAlphaImage starts a new filter from
  // this value when the sprite has no filter yet.
  state->blendDegree = degree;
  LegacyAlphaFilter *filter = state->alphaFilter.Get();
  if (state->blendEffect) {
    state->blendEffect->SetDegree(degree);
  } else if (FilterOwnsDegree(filter)) {
    filter->SetBlendDegree(degree);
    // The native transparency is not touched in this branch, so the redraw has to be requested
    // explicitly.
    sprite->GetNative()->PostUpdate(nullptr);
  } else {
    // A filter that does not own the degree is still told about it, so that its copy agrees with
    // the native transparency.
    if (filter != nullptr) filter->SetBlendDegree(degree);
    sprite->GetNative()->SetTransparency(degree);
  }
  return PushSpriteInteger(context, 0);
}

const char *AttachToneFilterMethod(BVSContextServices *context, BVSSprite *sprite, ObjectList &arguments) {
  // Called without an argument, the method reads a null object below, which detaches the tone just
  // as an explicit null does.
  if (arguments.count > 2) return BVSMessage::kArgumentCount;
  int32_t code = 0;
  if (const char *failed = AttachSpriteToneFilter(context, sprite, SpriteArgumentObject(arguments, 1), &code)) {
    return failed;
  }
  return PushSpriteInteger(context, code);
}

const char *SetAlphaImageMethod(BVSContextServices *context, BVSSprite *sprite, ObjectList &arguments) {
  if (arguments.count != 3) return BVSMessage::kArgumentCount;
  int32_t degree = 0;
  BVSObject *object = SpriteArgumentObject(arguments, 1);
  // The resource is checked before the degree is read, so a call with both arguments wrong reports
  // the resource. SetSpriteAlphaImage repeats the test for its callers that do not come through
  // here.
  if (AsSpriteResource(object) == nullptr) return kAlphaImageRequiresResource;
  if (const char *failed = SpriteIntegerArgument(arguments, 2, 0, &degree)) return failed;
  int32_t code = 0;
  if (const char *failed = SetSpriteAlphaImage(context, sprite, object, degree, &code)) return failed;
  return PushSpriteInteger(context, code);
}

}  // namespace

// Stores the tone in the draw state and hands it to the sprite's single legacy filter, which
// serves tone and alpha mask together. That is why a tone change reuses an existing filter instead
// of adding a second one.
const char *AttachSpriteToneFilter(BVSContextServices *context, BVSSprite *sprite, BVSObject *object, int32_t *code) {
  // When a script calls the method, CallDrawingMethod already holds this lock, so holds have to
  // nest. The hold here covers callers that arrive without the dispatcher.
  SpriteSystemLockHold hold;
  *code = 0;
  auto *tone = AsScriptNative<BVSToneFilter>(object, L"ToneFilter");
  // Only a non-null object of another type is refused. The test stands before the first change, so
  // a refusal leaves the attached tone in place.
  if (object != nullptr && tone == nullptr) return kToneFilterArgument;
  // The script object is recorded next to the tone state taken from it; a null object clears both.
  sprite->toneFilterRef.SetReference(object, context);
  MovenaGL::MGLSprite *native = sprite->GetNative();
  std::shared_ptr<LegacySpriteDrawState> state = sprite->GetDrawState();
  state->toneState = tone != nullptr ? tone->GetToneState() : nullptr;
  // An existing filter receives the new tone even when it is null, so detaching a tone does not
  // disturb the mask. With neither a filter nor a tone there is nothing to create.
  if (LegacyAlphaFilter *filter = state->alphaFilter.Get()) {
    filter->SetToneState(state->toneState);
  } else if (state->toneState) {
    // The null mask and the degree 256 make this a filter for tone alone. It starts from the
    // sprite's current transparency, and the draw state keeps it so that later calls find it.
    auto *made = new LegacyAlphaFilter(native, nullptr, 256, native->GetParameter().nTransparency, state->toneState);
    state->alphaFilter = made;
    native->AddFilterObject(made);
  }
  native->PostUpdate(nullptr);
  return nullptr;
}

// Works in three stages: check the image and take a reference to it, prepare a buffer that can
// carry alpha, then replace the filter. A wrong object or image is returned as text, while a
// failed image operation returns null and leaves its result in code.
const char *SetSpriteAlphaImage(BVSContextServices *context, BVSSprite *sprite, BVSObject *object, int32_t degree,
                                int32_t *code) {
  SpriteSystemLockHold hold;
  *code = 0;
  BVSResource *resource = AsSpriteResource(object);
  if (resource == nullptr) return kAlphaImageRequiresResource;
  MovenaGL::MGLImageObject *image = resource->GetImage();
  MovenaGL::MGLImageBufferInfo info = {};
  std::unique_ptr<MovenaGL::MGLImageObject> mask;
  // A resource without an image is accepted and takes the mask off: mask stays null, and a filter
  // is made again below only if a tone is attached.
  if (image != nullptr) {
    // Refusing here, before the buffer or the filter has been touched, leaves the sprite
    // unchanged.
    if (image->GetImageInfo(&info) != 0 || info.depth != 8) return kAlphaMaskNot8Bit;
    // The unique_ptr releases this reference on the early returns below; release() later passes it
    // on to the new filter.
    mask.reset(image->NewReference(nullptr, -1, 0));
    if (mask == nullptr) {
      *code = 1;
      return nullptr;
    }
    // Above 256 the buffer is left as it is and no created image is recorded; the mask is still
    // attached.
    if (degree <= 256) {
      MovenaGL::MGLSprite *native = sprite->GetNative();
      MovenaGL::MGLSprite::Buffer *buffer = native->GetBuffer();
      MovenaGL::MGLImageBufferInfo current = {};
      // The null test must come first, since the later terms read through buffer. A buffer of the
      // right size whose depth is not 32 also counts as different, so its pixels are not kept.
      const bool sameSize = buffer != nullptr && buffer->image.GetImageInfo(&current) == 0 &&
                            current.width == info.width && current.height == info.height && current.depth == 32;
      // The mask needs a buffer with an alpha channel: one of the right size without it (an RGB
      // canvas of CreateSprite) is made again with its pixels kept.
      const bool withAlpha = current.format == 0 || (current.format & MovenaGL::formatFlagAlpha) != 0;
      // A 320 x 240 mask on a 640 x 480 sprite leads here with sameSize false: the sprite gets a
      // fresh 320 x 240 buffer and nothing is copied.
      if (!sameSize || !withAlpha) {
        MovenaGL::MGLImage kept;
        if (sameSize) {
          // The pixels are duplicated before CreateBuffer runs, because that call replaces the
          // image they are read from.
          if (const int32_t copied = MovenaGL::MGLImage::DuplicateImage(&kept, &buffer->image, 0)) {
            *code = copied;
            return nullptr;
          }
        }
        const int32_t made = native->CreateBuffer(info.width, info.height, 0, 32, 0, false, false, 1);
        if (made != 0) {
          *code = made;
          return nullptr;
        }
        if (sameSize) {
          // The buffer is fetched again rather than reused from above, since the earlier pointer
          // dates from before CreateBuffer.
          if (const int32_t copied = MovenaGL::MGLImage::CopyImage(&native->GetBuffer()->image, &kept, 0, 0, nullptr)) {
            *code = copied;
            return nullptr;
          }
        }
      }
      // Recorded also when the existing buffer was good enough and nothing was created.
      sprite->RecordCreatedImage(0x4000001, static_cast<int32_t>(info.width), static_cast<int32_t>(info.height));
    }
  }
  MovenaGL::MGLSprite *native = sprite->GetNative();
  std::shared_ptr<LegacySpriteDrawState> state = sprite->GetDrawState();
  if (LegacyAlphaFilter *old = state->alphaFilter.Get()) {
    // The degree now in force has to be saved before the old filter goes. It is read from the
    // filter if that owns the degree, otherwise from the native record, so the replacement
    // continues with the same blending.
    state->blendDegree = FilterOwnsDegree(old) ? old->GetBlendDegree() : native->GetParameter().nTransparency;
    native->RemoveFilter(old);
    state->alphaFilter = nullptr;
  }
  // The old filter is gone by now, so an attached tone needs a new one even without a mask. With
  // neither, the sprite is left without a legacy filter.
  if (mask != nullptr || state->toneState) {
    auto *made = new LegacyAlphaFilter(native, mask.release(), degree, state->blendDegree, state->toneState);
    state->alphaFilter = made;
    native->AddFilterObject(made);
  }
  // The script object is remembered only if it supplied an image, so a call that removed the mask
  // also drops the former source.
  sprite->alphaSourceRef.SetReference(image != nullptr ? object : nullptr, context);
  native->PostUpdate(nullptr);
  return nullptr;
}

const char *InvalidSpriteParameter() { return BVSContext::ResultCode(3); }

const char *PushSpriteInteger(BVSContextServices *context, int64_t value) {
  return BVSSprite::PushIntegerResult(context, value);
}

// Bits outside the refused groups are mapped or dropped. For example 0x24 becomes 0x22, since 0x20
// passes through and 0x04 turns into 0x02, and the rule below makes it 0x88000022. A refusal
// returns before the native value is written.
const char *TranslateLegacyDrawFlags(uint32_t legacy, uint32_t *native) {
  if ((legacy & 0x80) != 0) return "Legacy shaped polygon drawing has not been ported";
  if ((legacy & 0x02) != 0) return "Legacy grayscale glow drawing has not been ported";
  if ((legacy & 0x3F08) != 0) return "Unsupported legacy Sprite drawing flags";
  uint32_t result = (legacy & 0xFFFF0030u) | ((legacy & 0x04) != 0 ? 0x02u : 0u);
  // The 0x88 top byte stands for a clear legacy bit 0x01. It is added only when the script left
  // the top byte empty, so an explicit value there survives.
  if ((legacy & 0x01) == 0 && result < 0x1000000u) result |= 0x88000000u;
  *native = result;
  return nullptr;
}

// Reverses the translation for the bits that have a native form: 0x88000022 gives 0x24 again, and
// 0x22 without the 0x88 top byte gives 0x25.
uint32_t LegacyFlagsFromNative(uint32_t native) {
  uint32_t legacy = (native >> 24) == 0x88 ? (native & 0x00FF00F0u) : ((native & 0xFFFF00F0u) | 0x01u);
  if ((native & 0x02) != 0) legacy |= 0x04;
  return legacy;
}

const char *ReadSpriteParam(BVSStructure *param, MovenaGL::MGLSprite *native, LegacySpriteDrawState &state,
                            void *recordPointer) {
  // The record comes as a void pointer because the header only forward-declares MGLSprite, and a
  // nested type cannot be named from that. The caller must pass an MGLSprite::Parameter.
  auto &record = *static_cast<MovenaGL::MGLSprite::Parameter *>(recordPointer);
  // A SpriteParam without nFlags keeps the flags in force: those a script set earlier, else the
  // native sprite's, else, without a native sprite, those of the record itself.
  const uint32_t fallbackFlags =
      state.legacyFlagsSet ? state.legacyFlags : LegacyFlagsFromNative(native != nullptr ? native->GetParameter().nFlags : record.nFlags);
  const auto flags = static_cast<uint32_t>(param->GetMemberInteger(L"nFlags", static_cast<int32_t>(fallbackFlags)));
  uint32_t nativeFlags = 0;
  if (const char *failed = TranslateLegacyDrawFlags(flags, &nativeFlags)) return failed;
  const double scale = (flags & 0x40) != 0 ? 65536.0 : 1.0;
  // Members are read into this copy, and the refusals all come before the first write to state or
  // record, so a rejected SpriteParam changes neither.
  MovenaGL::MGLSprite::Parameter read = record;
  ReadParamPoint(param, L"ptDstPos", scale, &read.vDst[0], &read.vDst[1]);
  ReadParamPoint(param, L"ptRevCenter", scale, &read.vCenter[0], &read.vCenter[1]);
  read.nFlags = nativeFlags;
  read.vZoom[0] = param->GetMemberReal(L"rHorzUnit", record.vZoom[0]);
  read.vZoom[1] = param->GetMemberReal(L"rVertUnit", record.vZoom[1]);
  read.zAngle = param->GetMemberReal(L"rRevAngle", record.zAngle);
  read.xyCross = param->GetMemberReal(L"rCrossingAngle", record.xyCross);
  read.nTransparency = param->GetMemberInteger(L"nTransparency", record.nTransparency);
  read.vDst[2] = param->GetMemberReal(L"rZOrder", record.vDst[2]);
  read.rgbColorParam = static_cast<uint32_t>(
      param->GetMemberInteger(L"rgbColorParam1", static_cast<int32_t>(record.rgbColorParam)));
  // Same range as SetBlendDegree, 0 to 256, with negative values caught by the unsigned cast.
  if (static_cast<uint32_t>(read.nTransparency) > 256) return InvalidSpriteParameter();
  // One NaN or infinity among these reals refuses the whole record before it can reach the native
  // transform.
  for (double value : {read.vZoom[0], read.vZoom[1], read.zAngle, read.xyCross, read.vDst[2]}) {
    if (!std::isfinite(value)) return InvalidSpriteParameter();
  }
  state.legacyFlags = flags;
  state.legacyFlagsSet = true;
  state.dimColor = static_cast<uint32_t>(param->GetMemberInteger(L"rgbDimColor", static_cast<int32_t>(state.dimColor)));
  state.lightColor =
      static_cast<uint32_t>(param->GetMemberInteger(L"rgbLightColor", static_cast<int32_t>(state.lightColor)));
  state.zScale = param->GetMemberReal(L"rZScale", state.zScale);
  // Flag 0x8000 has no place in the translated drawing flags, so it is carried in nSpriteFlags.
  // The bit is cleared explicitly, or an earlier setting would remain.
  if ((flags & 0x8000) != 0) {
    read.nSpriteFlags |= MovenaGL::MGLSprite::flagZScale;
  } else {
    read.nSpriteFlags &= ~static_cast<uint32_t>(MovenaGL::MGLSprite::flagZScale);
  }
  record = read;
  return nullptr;
}

// A name found here is reported as handled even when its method fails, so the dispatcher returns
// the failure instead of trying the next group. Only an unknown name resets handled and lets the
// search go on.
const char *CallParameterMethod(BVSContextServices *context, BVSSprite *sprite, const wchar_t *name,
                                ObjectList &arguments, bool *handled) {
  *handled = true;
  if (std::wcscmp(name, L"GetParameter") == 0) return GetParameterMethod(context, sprite, arguments);
  if (std::wcscmp(name, L"SetParameter") == 0) return SetParameterMethod(context, sprite, arguments);
  if (std::wcscmp(name, L"CopyParameters") == 0) return CopyParametersMethod(context, sprite, arguments);
  if (std::wcscmp(name, L"GetBlendDegree") == 0) {
    if (arguments.count != 1) return BVSMessage::kArgumentCount;
    return PushSpriteInteger(context, ShownBlendDegree(sprite));
  }
  if (std::wcscmp(name, L"SetBlendDegree") == 0) return SetBlendDegreeMethod(context, sprite, arguments);
  if (std::wcscmp(name, L"AttachToneFilter") == 0) return AttachToneFilterMethod(context, sprite, arguments);
  if (std::wcscmp(name, L"SetAlphaImage") == 0) return SetAlphaImageMethod(context, sprite, arguments);
  *handled = false;
  return nullptr;
}

// Tries the parameter, paint, activation and geometry groups in turn until one reports the name as
// handled. The group functions are meant to be reached through here, as the lock and the native
// check below are their preconditions.
const char *CallDrawingMethod(BVSContextServices *context, BVSSprite *sprite, const wchar_t *name,
                              ObjectList &arguments, bool *handled) {
  *handled = IsDrawingMethodName(name);
  // Names outside the list leave before the lock is taken, so the caller can look for them
  // elsewhere.
  if (!*handled) return nullptr;
  SpriteSystemLockHold hold;
  // The methods use GetNative() without a null test and depend on this line. handled stays true
  // here, so the caller receives the message rather than an unknown name.
  if (sprite->GetNative() == nullptr) return kUnhandledDrawingMethod;
  bool done = false;
  const char *result = CallParameterMethod(context, sprite, name, arguments, &done);
  // done, not result, decides whether to go on, because a null result also means success.
  if (done) return result;
  result = CallPaintMethod(context, sprite, name, arguments, &done);
  if (done) return result;
  result = CallActivationMethod(context, sprite, name, arguments, &done);
  if (done) return result;
  result = CallGeometryMethod(context, sprite, name, arguments, &done);
  if (done) return result;
  return kUnhandledDrawingMethod;
}

}  // namespace BVSSpriteObjects
