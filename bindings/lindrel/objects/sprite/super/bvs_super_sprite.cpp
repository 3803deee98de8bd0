/*
 * Adds one effect at a time to a script sprite: a scrolling tile image, or a colour, raster or
 * shading effect installed as the sprite's blend effect. SetEffectParameter reads the script's
 * EffectParam into a SuperEffectRecord, and ApplyEffect checks it, releases the previous effect
 * and sets up the new one. Refusals come before that release, so a failed call leaves the old
 * effect running. The record and the effect's image stay in the object, where Duplicate uses them
 * to rebuild the effect in a copy. Effects are changed under the system lock.
 */
#include "bindings/lindrel/objects/sprite/super/bvs_super_sprite.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cwchar>
#include <new>

#include "base/e_wide_string.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_draw_state.h"
#include "bindings/lindrel/objects/sprite/sprite_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_resource_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "bindings/lindrel/objects/sprite/super/legacy_super_raster.h"
#include "bindings/lindrel/objects/sprite/super/legacy_super_shading.h"
#include "bindings/lindrel/objects/sprite/super/super_color_effect.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "system/platform/port_log.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSSuperSprite, "BVSSuperSprite", BVSSprite)

const char BVSSuperSprite::kRequiresEffectParam[] = "SetEffectParameter requires EffectParam";
const char BVSSuperSprite::kInvalidMethodIndex[] = "Invalid SuperSprite method index";
const char BVSSuperSprite::kEffectNotImplemented[] = "Saved SuperSprite effect is not implemented";
const char BVSSuperSprite::kTileNeedsImage[] = "TileImage requires a restored attached image";

namespace {

using BVSSpriteObjects::SpriteSystemLockHold;
using BVSSpriteObjects::SuperEffectRecord;

// Both limits apply: 8192 x 4096 is exactly 33554432 pixels and passes, while 8192 x 8192 passes
// each side limit but has twice the pixels allowed.
constexpr int32_t kMaxTileSide = 8192;
constexpr int64_t kMaxTilePixels = 33554432;

const char *Code(int32_t code) { return BVSContext::ResultCode(code); }

// The strType names; any other text is no effect.
struct KindName {
  const wchar_t *name;
  uint32_t kind;
};
constexpr KindName kKindNames[] = {
    {L"TileImage", BVSSpriteObjects::kSuperEffectTileImage},
    {L"FilterWhite", BVSSpriteObjects::kSuperEffectFilterWhite},
    {L"FilterLight", BVSSpriteObjects::kSuperEffectFilterLight},
    {L"FilterBlack", BVSSpriteObjects::kSuperEffectFilterBlack},
    {L"FilterDark", BVSSpriteObjects::kSuperEffectFilterDark},
    {L"RasterScroll", BVSSpriteObjects::kSuperEffectRasterScroll},
    {L"ShadingOff", BVSSpriteObjects::kSuperEffectShadingOff},
    {L"ShadingLight", BVSSpriteObjects::kSuperEffectShadingLight},
};

// Null, empty and "Nothing" ask for no effect and are not unknown. An unlisted name gives 0 too,
// but sets *unknown so that the caller can log it. Letter case does not matter.
uint32_t KindOfName(const wchar_t *text, bool *unknown) {
  *unknown = false;
  if (text == nullptr || *text == 0 || EWideString::CompareNoCase(text, L"Nothing") == 0) return 0;
  for (const KindName &row : kKindNames) {
    if (EWideString::CompareNoCase(text, row.name) == 0) return row.kind;
  }
  *unknown = true;
  return 0;
}

// A real narrowed to f32; out of its range it becomes infinite (and is then refused).
float ToF32(double value) {
  // Casting a double beyond the range of float is undefined in C++, so 1e39 is turned into
  // INFINITY by hand. NaN skips this branch and stays NaN through the cast, which AllFinite
  // refuses as well.
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX) return value > 0 ? INFINITY : -INFINITY;
  return static_cast<float>(value);
}

BVSStructure *MemberStructure(BVSStructure *param, const wchar_t *name) {
  return BVSSpriteObjects::SpriteAsStructure(param->FindMember(name), nullptr);
}

// A missing structure leaves *a and *b as the record set them, while a structure that lacks a
// member gives 0 for it.
void ReadPoint(BVSStructure *param, const wchar_t *name, const wchar_t *first, const wchar_t *second, int32_t *a,
               int32_t *b) {
  if (BVSStructure *point = MemberStructure(param, name)) {
    *a = point->GetMemberInteger(first, 0);
    *b = point->GetMemberInteger(second, 0);
  }
}

void ReadVector(BVSStructure *param, const wchar_t *name, float out[3]) {
  if (BVSStructure *vector = MemberStructure(param, name)) {
    out[0] = ToF32(vector->GetMemberReal(L"x", 0));
    out[1] = ToF32(vector->GetMemberReal(L"y", 0));
    out[2] = ToF32(vector->GetMemberReal(L"z", 0));
  }
}

// Walks 16 floats from smashDelay on: four single values and four vectors of three. The record
// must keep these fields together in that order, and a real added among them needs the count
// raised.
bool AllFinite(const SuperEffectRecord &r) {
  const float *reals = &r.smashDelay;
  for (int i = 0; i < 16; ++i) {
    if (!std::isfinite(reals[i])) return false;
  }
  return true;
}

// Atomic, so that the notice appears once per process even when several threads call the method.
std::atomic<bool> g_meshWarpLogged{false};

}  // namespace

// SuperNative receives this before the members of BVSSuperSprite are constructed, so its
// constructor may keep the pointer but must not use those members.
BVSSuperSprite::BVSSuperSprite() : BVSSprite(new SuperNative(this)) {}

BVSSuperSprite::~BVSSuperSprite() {
  SpriteSystemLockHold hold;
  // Runs first because it can put tileImage back on the native sprite in place of tileTarget; the
  // check below then finds it there and detaches it before the images are destroyed.
  ReleaseEffects();
  // The native sprite must not keep pointing at images about to go.
  if (native_ != nullptr && tileImage != nullptr && native_->GetImage() == tileImage.get()) {
    native_->AttachImage(nullptr, nullptr);
  }
  tileTarget.reset();
  tileImage.reset();
  effectImageRef.SetReference(nullptr, nullptr);
}

const wchar_t *BVSSuperSprite::GetTypeName() const { return L"SuperSprite"; }

BVSObject *BVSSuperSprite::IsTypeOf(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  if (std::wcscmp(name, L"SuperSprite") == 0) return this;
  return BVSSprite::IsTypeOf(name);
}

BVSReference *BVSSuperSprite::GetInternalReference(int32_t index) {
  // Index -11 is the one internal reference this class adds; the base class answers for the
  // others.
  if (index == -11) return &effectImageRef;
  return BVSSprite::GetInternalReference(index);
}

BVSObject *BVSSuperSprite::GetElementAt(int32_t elementIndex) {
  // Negative indices name internal references. A sprite has no elements of its own, so 0 and above
  // give null.
  if (elementIndex < 0) return GetInternalReference(elementIndex);
  return nullptr;
}

const char *BVSSuperSprite::ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                                  const wchar_t *name) {
  if (name != nullptr) {
    if (std::wcscmp(name, L"SetEffectParameter") == 0) {
      *functionIndex = kSetEffectParameter;
      return nullptr;
    }
    if (std::wcscmp(name, L"SetMeshWarpEffect") == 0) {
      *functionIndex = kSetMeshWarpEffect;
      return nullptr;
    }
  }
  return BVSSprite::ResolveMemberFunction(context, functionIndex, name);
}

const char *BVSSuperSprite::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                                 ObjectList &arguments) {
  // The inherited methods own the indices below kSetEffectParameter, so a method added to
  // BVSSprite must not reach that value.
  if (functionIndex <= kSetEffectParameter - 1) return BVSSprite::InvokeMemberFunction(context, functionIndex, arguments);
  if (functionIndex == kSetEffectParameter) return SetEffectParameter(context, arguments);
  // The call succeeds with 0 and changes nothing, so a script that uses the warp carries on with
  // the plain sprite.
  if (functionIndex == kSetMeshWarpEffect) {
    if (!g_meshWarpLogged.exchange(true)) {
      kestrin::platform::sdl::LogMessage(3, "KestrinVantle", "%s",
                                         "SuperSprite mesh warp effect is not supported; the sprite shows without it");
    }
    return PushIntegerResult(context, 0);
  }
  return kInvalidMethodIndex;
}

const char *BVSSuperSprite::SetEffectParameter(BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 2 && arguments.count != 3) return BVSMessage::kArgumentCount;
  BVSStructure *param = BVSSpriteObjects::SpriteStructureArgument(arguments, 1, L"EffectParam");
  if (param == nullptr) return kRequiresEffectParam;
  SuperEffectRecord r;
  const EWideString type = param->GetMemberText(L"strType", L"");
  bool unknown = false;
  r.kind = KindOfName(type.GetText(), &unknown);
  // An unknown name is logged and goes on as kind 0: any running effect is still released, no new
  // one is made, and the script gets 0.
  if (unknown) {
    kestrin::platform::sdl::LogMessage(3, "KestrinVantle", "SuperSprite effect unavailable: %ls; the sprite shows without it",
                                       type.GetText());
  }
  r.flags = param->GetMemberInteger(L"nFlags", 0);
  r.interval = param->GetMemberInteger(L"nInterval", 0);
  r.degreeStep = param->GetMemberInteger(L"nDegreeStep", 0);
  r.shakingWidth = param->GetMemberInteger(L"nShakingWidth", 0);
  r.meshSize = param->GetMemberInteger(L"nMeshSize", 0);
  r.meshDivision = param->GetMemberInteger(L"nMeshDivision", 0);
  r.frequency = param->GetMemberInteger(L"nFrequency", 0);
  ReadPoint(param, L"sizeView", L"w", L"h", &r.viewWidth, &r.viewHeight);
  ReadPoint(param, L"ptSpeed", L"x", L"y", &r.speedX, &r.speedY);
  r.alphaRange = param->GetMemberInteger(L"nAlphaRange", 1);
  r.milliSecPerDegree = param->GetMemberInteger(L"nMilliSecPerDegree", 1000);
  ReadPoint(param, L"ptSmashPoint", L"x", L"y", &r.smashX, &r.smashY);
  r.smashDelay = ToF32(param->GetMemberReal(L"rSmashDelay", 0));
  r.smashPower = ToF32(param->GetMemberReal(L"rSmashPower", 0));
  r.randomPower = ToF32(param->GetMemberReal(L"rRandomPower", 0));
  r.deceleration = ToF32(param->GetMemberReal(L"rDeceleration", 0));
  ReadVector(param, L"vVelocity", r.velocity);
  ReadVector(param, L"vGravity", r.gravity);
  ReadVector(param, L"vRevSpeed", r.revSpeed);
  ReadVector(param, L"vRevRandom", r.revRandom);
  // Checked before the lock is taken and before anything changes, so an infinite or NaN value
  // costs the sprite nothing.
  if (!AllFinite(r)) return Code(3);
  BVSResource *image = nullptr;
  if (arguments.count == 3) {
    // An absent or null image means an effect without one; an object that is not a Resource is
    // refused with code 3.
    if (BVSObject *given = BVSSpriteObjects::SpriteArgumentObject(arguments, 2)) {
      image = BVSSpriteObjects::AsSpriteResource(given);
      if (image == nullptr) return Code(3);
    }
  }
  // ApplyEffect does not take the lock for its own steps, so its callers hold it around the whole
  // call.
  SpriteSystemLockHold hold;
  if (const char *failed = ApplyEffect(r, image, context)) return failed;
  return PushIntegerResult(context, 0);
}

// Tests a record without changing the sprite. Kind 0 passes, since it is the way to switch an
// effect off.
const char *BVSSuperSprite::CheckRecord(const SuperEffectRecord &r) {
  if (r.kind == BVSSpriteObjects::kSuperEffectRasterScroll && (r.meshSize == 0 || r.shakingWidth < 0)) return Code(3);
  // Names from a script cannot lead to a kind outside the table, but a record can also arrive by
  // other calls to ApplyEffect, so the number itself is tested.
  if ((r.kind >= 7 && r.kind <= 9) || r.kind > 11) return kEffectNotImplemented;
  if (r.kind == BVSSpriteObjects::kSuperEffectTileImage &&
      (r.viewWidth < 1 || r.viewWidth > kMaxTileSide || r.viewHeight < 1 || r.viewHeight > kMaxTileSide ||
       int64_t{r.viewWidth} * r.viewHeight > kMaxTilePixels || r.interval < 0)) {
    return Code(3);
  }
  return nullptr;
}

int32_t BVSSuperSprite::CurrentBlendDegree() {
  SpriteSystemLockHold hold;
  std::shared_ptr<BVSSpriteObjects::LegacySpriteDrawState> state = GetDrawState();
  // While an effect is running, its own degree is the current one; the stored blendDegree counts
  // only without an effect.
  return state->blendEffect ? state->blendEffect->GetDegree() : state->blendDegree;
}

// ReleaseEffects clears all three pointers before a new effect is made, so at most one is set and
// the order of the tests does not matter. A tile image is no blend effect and gives null.
BVSSpriteObjects::LegacySpriteBlendEffect *BVSSuperSprite::CurrentEffect() const {
  if (colorEffect) return colorEffect.get();
  if (rasterEffect) return rasterEffect.get();
  return shadingEffect.get();
}

// The record must not be this object's own effectRecord: ReleaseEffects resets that member before
// the argument is copied, and the new effect would be built from an empty record.
const char *BVSSuperSprite::ApplyEffect(const SuperEffectRecord &record, BVSResource *image,
                                        BVSContextServices *context) {
  if (const char *refused = CheckRecord(record)) return refused;
  std::unique_ptr<MovenaGL::MGLImage> shared;
  if (record.kind == BVSSpriteObjects::kSuperEffectTileImage) {
    // In tile mode the source is the kept tileImage, because the native sprite may be showing
    // tileTarget, the composed picture, and tiling that again would not start from the original.
    MovenaGL::MGLImageObject *source = tileMode ? tileImage.get() : (native_ != nullptr ? native_->GetImage() : nullptr);
    MovenaGL::MGLImageBufferInfo info = {};
    if (source == nullptr || source->GetImageInfo(&info) != 0 || info.width == 0 || info.height == 0) {
      return kTileNeedsImage;
    }
    // Taken before the release, so that failing to get a reference still leaves the previous
    // effect in place.
    MovenaGL::MGLImageObject *reference = source->NewReference(nullptr, -1, 0);
    if (reference == nullptr) return Code(1);
    shared = std::make_unique<MovenaGL::MGLImage>(reference, true);
  }
  // Held for the call: the release below may drop the last other holder.
  BVSReference holder;
  if (image != nullptr) holder.SetReference(image, nullptr);
  // Read before ReleaseEffects, which removes the effect holding the degree; the new effect then
  // starts where the old one stood.
  const int32_t degree = CurrentBlendDegree();
  ReleaseEffects();
  effectRecord = record;
  effectRecord.reserved = 0;
  effectImageRef.SetReference(image, context);
  if (record.kind == BVSSpriteObjects::kSuperEffectTileImage) {
    tileImage = std::move(shared);
    tileMode = true;
    tileDirty = true;
    if (native_ != nullptr) native_->AttachImage(tileImage.get(), nullptr);
    tileViewWidth = record.viewWidth;
    tileViewHeight = record.viewHeight;
    stepInterval = static_cast<uint32_t>(record.interval);
    tileSpeedX = record.speedX;
    tileSpeedY = record.speedY;
  }
  CreateBlendEffect(record, degree);
  if (native_ != nullptr) {
    native_->PostUpdateToParent();
    native_->RenderBuffer(-1);
  }
  holder.SetReference(nullptr, nullptr);
  return nullptr;
}

void BVSSuperSprite::ReleaseEffects() {
  SpriteSystemLockHold hold;
  // The base sprite lets go of the effect first, then the typed pointers, which share ownership of
  // the same object, are reset.
  SetBlendEffect(nullptr);
  colorEffect.reset();
  rasterEffect.reset();
  shadingEffect.reset();
  // If the composed tileTarget is on show, the source image takes its place before tileTarget is
  // destroyed, so the native sprite is not left with a dangling pointer. tileImage itself is kept,
  // since the sprite goes on showing it.
  if (native_ != nullptr && tileImage != nullptr && native_->GetImage() == tileTarget.get()) {
    native_->AttachImage(tileImage.get(), nullptr);
  }
  tileMode = false;
  tileTarget.reset();
  tileDirty = false;
  effectRecord = SuperEffectRecord();
  tileViewWidth = tileViewHeight = 0;
  stepInterval = 0;
  stepElapsed = 0;
  tileSpeedX = tileSpeedY = 0;
  tileOffsetX = tileOffsetY = 0;
  effectImageRef.SetReference(nullptr, nullptr);
  effectRestorePending = false;
}

// Each effect is held twice: by its typed pointer, which CurrentEffect reads, and by the base
// sprite through SetBlendEffect.
void BVSSuperSprite::CreateBlendEffect(const SuperEffectRecord &record, int32_t degree) {
  SpriteSystemLockHold hold;
  std::shared_ptr<BVSSpriteObjects::LegacySpriteBlendEffect> made;
  switch (record.kind) {
    case BVSSpriteObjects::kSuperEffectFilterWhite:
    case BVSSpriteObjects::kSuperEffectFilterLight:
    case BVSSpriteObjects::kSuperEffectFilterBlack:
    case BVSSpriteObjects::kSuperEffectFilterDark:
      colorEffect = std::make_shared<ColorEffect>(native_, record.kind, degree);
      made = colorEffect;
      break;
    case BVSSpriteObjects::kSuperEffectRasterScroll:
      rasterEffect = std::make_shared<BVSSpriteObjects::LegacySuperRaster>(native_, record, degree);
      made = rasterEffect;
      break;
    case BVSSpriteObjects::kSuperEffectShadingOff:
    case BVSSpriteObjects::kSuperEffectShadingLight:
      shadingEffect = std::make_shared<BVSSpriteObjects::LegacySuperShadingState>(native_, record, degree);
      made = shadingEffect;
      break;
    // Kind 0 and TileImage end here without a blend effect; the tile state has already been set by
    // ApplyEffect.
    default:
      break;
  }
  if (made) SetBlendEffect(std::move(made));
  // A negative interval becomes 0 instead of wrapping to a huge unsigned number: -5 gives 0, 40
  // stays 40.
  stepInterval = record.interval > 0 ? static_cast<uint32_t>(record.interval) : 0;
}

// Builds the record a script would give for TileImage and sends it through ApplyEffect, so the
// same limits hold: a view width of 0 returns code 3, and a sprite without an image is refused.
const char *BVSSuperSprite::ApplyTileScroll(int32_t speedX, int32_t speedY, int32_t viewWidth, int32_t viewHeight,
                                            int32_t interval) {
  SpriteSystemLockHold hold;
  SuperEffectRecord record;
  record.kind = BVSSpriteObjects::kSuperEffectTileImage;
  record.interval = interval;
  record.viewWidth = viewWidth;
  record.viewHeight = viewHeight;
  record.speedX = speedX;
  record.speedY = speedY;
  return ApplyEffect(record, nullptr, nullptr);
}

const char *BVSSuperSprite::ReleaseMedia() {
  SpriteSystemLockHold hold;
  // Effects go first, while the images they use still exist. After the base class has released its
  // media, tileImage is detached if the native sprite still shows it, and only then freed.
  ReleaseEffects();
  const char *result = BVSSprite::ReleaseMedia();
  if (native_ != nullptr && tileImage != nullptr && native_->GetImage() == tileImage.get()) {
    native_->AttachImage(nullptr, nullptr);
  }
  tileImage.reset();
  return result;
}

BVSObject *BVSSuperSprite::Duplicate() {
  SpriteSystemLockHold hold;
  auto *copy = new (std::nothrow) BVSSuperSprite();
  if (copy == nullptr) return nullptr;
  // A non-null result is an error text; the half-made copy is deleted, and the caller sees only
  // null.
  if (copy->CopyFrom(this) != nullptr) {
    delete copy;
    return nullptr;
  }
  copy->effectRecord = effectRecord;
  copy->effectImageRef.SetReference(effectImageRef.GetTarget(), nullptr);
  copy->imageSourceRef.SetReference(imageSourceRef.GetTarget(), nullptr);
  copy->imageSourceFrame = imageSourceFrame;
  for (int i = 0; i < 4; ++i) copy->imageSourceRect[i] = imageSourceRect[i];
  // Tile state is copied field by field instead of through ApplyEffect, which would reset the
  // offsets and the elapsed time; this way the copy scrolls on from the same place. It gets its
  // own image reference, so either sprite can go first.
  if (tileMode) {
    copy->tileMode = true;
    copy->tileDirty = true;
    copy->tileViewWidth = tileViewWidth;
    copy->tileViewHeight = tileViewHeight;
    copy->stepInterval = stepInterval;
    copy->stepElapsed = stepElapsed;
    copy->tileSpeedX = tileSpeedX;
    copy->tileSpeedY = tileSpeedY;
    copy->tileOffsetX = tileOffsetX;
    copy->tileOffsetY = tileOffsetY;
    if (tileImage != nullptr) {
      if (MovenaGL::MGLImageObject *reference = tileImage->NewReference(nullptr, -1, 0)) {
        copy->tileImage = std::make_unique<MovenaGL::MGLImage>(reference, true);
        if (copy->native_ != nullptr) copy->native_->AttachImage(copy->tileImage.get(), nullptr);
      }
    }
  }
  // Without a blend effect the copy is complete, in tile mode as well as with no effect at all.
  if (CurrentEffect() == nullptr) return copy;
  BVSResource *image = BVSSpriteObjects::AsSpriteResource(effectImageRef.GetTarget());
  const SuperEffectRecord record = effectRecord;
  if (copy->ApplyEffect(record, image, nullptr) != nullptr) {
    delete copy;
    return nullptr;
  }
  // The degree comes from this sprite's running effect, so the copy starts at the same point of
  // the blend.
  if (BVSSpriteObjects::LegacySpriteBlendEffect *effect = copy->CurrentEffect()) effect->SetDegree(CurrentBlendDegree());
  return copy;
}
