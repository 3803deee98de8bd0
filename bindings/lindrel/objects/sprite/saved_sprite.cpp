// A script sprite in a saved script state. What it owns natively (buffer, images, animator,
// running action, 3D view) cannot be written as it is, so it writes where things came from
// (its Resource part, the sources of its image and mask, its skin page) and the old engine's
// sprite parameters and animation state. Reading only records; the commit after the whole
// state was read rebuilds native state once every object it depends on exists, committing
// the sprites it depends on first.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/bsl_file_object.h"
#include "base/e_memory_file.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "bindings/lindrel/objects/resources/bvs_resource_manager.h"
#include "bindings/lindrel/objects/sprite/bvs_sprite.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_callback.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_draw_state.h"
#include "bindings/lindrel/objects/sprite/saved_sprite_io.h"
#include "bindings/lindrel/objects/sprite/saved_sprite_limits.h"
#include "bindings/lindrel/objects/sprite/sprite_drawing_methods.h"
#include "bindings/lindrel/objects/sprite/sprite_resource_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "system/platform/port_log.h"

// Serialize returns this from a finished Deserialize until ResolveLoadedReferences succeeds. In
// that span the native sprite does not yet hold the saved parameters, image or parent, so writing
// it would record a half-restored sprite.
const char BVSSprite::kSaveBeforeCommit[] = "Sprite cannot save before restoration is committed";
// Given when a sprite is entered again while its own commit is running, and also when nested
// commits reach kMaxSavedCommitDepth, so a very long chain of dependencies ends in this text as
// well as a true cycle.
const char BVSSprite::kDependencyCycle[] = "Saved Sprite graphics dependency cycle cannot be reconstructed";

namespace {

using BVSSpriteObjects::LegacyAction;
using BVSSpriteObjects::LegacySpriteDrawState;
using BVSSpriteObjects::SavedReader;
using BVSSpriteObjects::SavedWriter;
using BVSSpriteObjects::SpriteSystemLockHold;
using ActionGroup = MovenaGL::MGLSpriteAction::Group;

const char kNoManagerProvenance[] = "Sprite skin page has no script ResourceManager provenance";
const char kZBufferNotSaved[] = "Sprite Z-buffer serialization is not implemented";
const char kImplicitParent[] = "Saved Sprite uses an unsupported implicit main parent";
const char kZBufferUnsupported[] = "Saved Sprite Z-buffer is not supported";
const char kLegacy3DBuffer[] = "Saved Sprite needs legacy 3D buffer rendering that is not implemented";
const char kColourFadeCurves[] = "Saved Sprite colour-fade curves have not been ported";
const char kSkinPageUnavailable[] = "Saved Sprite skin page or ResourceManager is unavailable";
const char kNoDecodedImage[] = "Saved Sprite image reference has no decoded image";
const char kAnimationNoSource[] = "Saved Sprite animation has no source image";
const char kFormPropertyNeedsFormed[] = "Saved Sprite form property needs a native formed Sprite";
const char kCommandNotRestored[] = "Saved Sprite command cannot be restored on its skin item";
const char kItemMissing[] = "Saved Sprite item cannot be found in the reloaded skin page";
const char kParentCycle[] = "Saved Sprite parent graph contains a cycle";
constexpr char kRestoreLogTag[] = "KestrinVantle";

// Takes the place of a format when the sprite has no buffer. With it the reader accepts a zero
// width or height and Deserialize creates no buffer; with any other format both sides must be
// non-zero.
constexpr uint32_t kNoBuffer = 0xFFFFFFFFu;
using BVSSpriteObjects::kMaxSavedBufferPixels;
using BVSSpriteObjects::kMaxSavedBufferSide;
using BVSSpriteObjects::kMaxSavedCurvePoints;
using BVSSpriteObjects::kMaxSavedSegments;

// Errors travel as text and nullptr means success. Here 1 goes with failed reads and writes or a
// missing native sprite, and 3 with values that fail a check.
const char *Code(int32_t code) { return BVSContext::ResultCode(code); }

// A curve: a count, then count points of dimension values (f32, or f64 when wide).
void WriteCurve(SavedWriter &out, const std::vector<double> &chain, uint32_t dimension, bool wide, double scale) {
  // The count is in points, not values: a chain of 12 doubles with dimension 3 is written as 4.
  // The division drops a trailing incomplete point, and the loop bound follows the count, so the
  // reader finds exactly count * dimension values.
  const auto count = static_cast<uint32_t>(chain.size() / dimension);
  out.U32(count);
  for (size_t i = 0; i < static_cast<size_t>(count) * dimension; ++i) {
    if (wide) {
      out.F64(chain[i] * scale);
    } else {
      out.F32(chain[i] * scale);
    }
  }
}

// Counts other than 0, 1 and 3k + 1 are refused at once, unless any count is allowed (camera
// curves take what they are given); with widen a single point becomes four equal points.
const char *ReadCurve(SavedReader &in, uint32_t dimension, bool wide, double scale, bool widen,
                      std::vector<double> *chain, bool anyCount = false) {
  uint32_t count = 0;
  if (!in.U32(&count)) return Code(1);
  if (count > kMaxSavedCurvePoints) return Code(3);
  // So 4, 7 and 10 pass, while 2, 3, 5 and 6 do not.
  if (!anyCount && !(count <= 1 || (count >= 4 && (count - 1) % 3 == 0))) return Code(3);
  const uint64_t values = uint64_t{count} * dimension;
  // Tested before the reserve, so a damaged count fails here instead of causing a large
  // allocation. Seven narrow points of dimension 3 need 21 * 4 = 84 bytes left. The product is
  // taken in 64 bits and cannot wrap.
  if (values * (wide ? 8 : 4) > in.Left()) return Code(1);
  chain->clear();
  chain->reserve(values);
  for (uint64_t i = 0; i < values; ++i) {
    double value = 0;
    if (!(wide ? in.F64(&value) : in.F32(&value))) return Code(1);
    // An infinity or NaN is stopped here, before it can enter a chain and spread through later
    // arithmetic.
    if (!std::isfinite(value)) return Code(3);
    chain->push_back(value * scale);
  }
  if (widen && count == 1) {
    // The point is copied out first because a vector may not insert a range of its own elements
    // into itself. A single position of 3 values ends up as 12.
    const std::vector<double> one = *chain;
    for (int i = 0; i < 3; ++i) chain->insert(chain->end(), one.begin(), one.end());
  }
  return nullptr;
}

// A position in saved units: halves away from zero; false outside the 32-bit range.
bool SavedCoordinate(double value, double scale, int32_t *out) {
  // With scale 65536, 1.5 becomes 98304. The same scale leaves room for -32768 but not for 32768,
  // which would be 2^31, one past the largest value.
  const double scaled = std::round(value * scale);
  // Written as a negated "in range" test so that NaN, for which both comparisons are false, is
  // refused too instead of reaching the cast.
  if (!(scaled >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
        scaled <= static_cast<double>(std::numeric_limits<int32_t>::max()))) {
    return false;
  }
  *out = static_cast<int32_t>(scaled);
  return true;
}

BVSSprite *AsSprite(BVSObject *object) { return BVSSpriteObjects::AsScriptSprite(object); }

MovenaGL::MGLSpriteFormed *AsFormed(MovenaGL::MGLSprite *native) {
  return native != nullptr ? static_cast<MovenaGL::MGLSpriteFormed *>(
                                 native->DynamicCast(BSL_RUNTIME_CLASS(MovenaGL::MGLSpriteFormed)))
                           : nullptr;
}

// Holds a flag true for one scope and clears it on every way out. It sets false rather than the
// earlier value, so two of these nested on one flag would clear it when the inner one ends.
// Copying is barred because a copy's destructor would clear the flag early.
struct FlagReset {
  bool &flag;
  explicit FlagReset(bool &f) : flag(f) { flag = true; }
  ~FlagReset() { flag = false; }
  FlagReset(const FlagReset &) = delete;
  FlagReset &operator=(const FlagReset &) = delete;
};

}  // namespace

// ---- owner links

void BVSSprite::LinkChildren() {
  SpriteSystemLockHold hold;
  // While a restore is pending, parentOwnerRef holds the parent read from the stream, which the
  // native sprite is not attached to yet. Refreshing it from the native tree then would lose the
  // saved parent before the commit uses it. Otherwise the native tree decides, and the reference
  // merely follows it.
  if (!restorePending) {
    MovenaGL::MGLSprite *parent = native_ != nullptr ? native_->GetParent() : nullptr;
    parentOwnerRef.SetReference(FindOwner(parent), nullptr);
  }
  BVSResource::LinkChildren();
  // The place in this array gives each reference its child number: imageSourceRef gets -2 and
  // toneFilterRef -6. Reordering the array therefore renumbers them.
  BVSReference *members[5] = {&imageSourceRef, &alphaSourceRef, &parentOwnerRef, &formManagerRef, &toneFilterRef};
  for (int32_t i = 0; i < 5; ++i) {
    members[i]->LinkChildren();
    members[i]->SetParent(this, -2 - i);
  }
  itemProperties.LinkChildren();
  BVSSpriteObjects::LegacySpriteCallback::LinkReferences(this);
}

// Runs against the order of LinkChildren at both ends: the callbacks, which are linked last, are
// detached first, and the base class, which is linked first, is told last.
void BVSSprite::NotifyReferences(BVSContextServices *context) {
  SpriteSystemLockHold hold;
  BVSSpriteObjects::LegacySpriteCallback::DetachCallbacks(this, context);
  for (BVSReference *member : {&imageSourceRef, &alphaSourceRef, &parentOwnerRef, &formManagerRef, &toneFilterRef}) {
    member->NotifyReferences(context);
  }
  itemProperties.NotifyReferences(context);
  BVSResource::NotifyReferences(context);
}

// ---- writing

namespace {

// The values form an untagged sequence that ReadLegacyState takes back in the same order and
// widths, so a field changed here must change there. Everything that can be refused is worked out
// before the first write, so the error return leaves the output untouched.
const char *WriteLegacyState(BVSSprite &sprite, SavedWriter &out) {
  MovenaGL::MGLSprite *native = sprite.GetNative();
  // The shared pointer keeps the state alive for as long as the draw reference is used. A sprite
  // with no draw state is written from a default one.
  std::shared_ptr<LegacySpriteDrawState> state = sprite.PeekDrawState();
  const LegacySpriteDrawState fallback;
  const LegacySpriteDrawState &draw = state ? *state : fallback;
  const MovenaGL::MGLSprite::Parameter param = native->GetParameter();
  const uint64_t ui = native->GetUIFlags();
  // Bit 0x4 is set without any UI flag behind it, and CommitDrawState does not look at it. The
  // other five are remapped UI flags: 0x120 gives 0x4 + 0x1 + 0x2 = 0x7. With all of them set the
  // value is 0x3F, the reader's upper limit.
  uint32_t attributes = 0x4;
  if ((ui & 0x20) != 0) attributes |= 0x1;
  if ((ui & 0x100) != 0) attributes |= 0x2;
  if ((ui & 0x40) != 0) attributes |= 0x8;
  if ((ui & 0x200) != 0) attributes |= 0x10;
  if ((ui & 0x400) != 0) attributes |= 0x20;
  uint32_t stateFlags = native->IsEnabled() ? 0x1 : 0;
  // UI bits 0x2 and 0x4 are stored inverted. An enabled sprite with neither bit is written as 7,
  // and one with UI bit 0x2 set as 5. CommitDrawState inverts them back.
  if ((ui & 0x2) == 0) stateFlags |= 0x2;
  if ((ui & 0x4) == 0) stateFlags |= 0x4;
  uint32_t fillColor = 0;
  const bool fill = native->GetFillBackColor(&fillColor);
  // Flags recorded in the draw state win; without them the value is derived from the native flags.
  // The choice must come before the scale, which depends on bit 0x40 of it.
  const uint32_t flags = draw.legacyFlagsSet ? draw.legacyFlags : BVSSpriteObjects::LegacyFlagsFromNative(param.nFlags);
  // Bit 0x40 means positions carry 16 fractional bits. A position of 10.5 is then written as
  // 688128; without the bit it is rounded to 11 and the fraction is lost.
  const double scale = (flags & 0x40) != 0 ? 65536.0 : 1.0;
  int32_t position[4] = {0, 0, 0, 0};
  if (!SavedCoordinate(param.vDst[0], scale, &position[0]) || !SavedCoordinate(param.vDst[1], scale, &position[1]) ||
      !SavedCoordinate(param.vCenter[0], scale, &position[2]) ||
      !SavedCoordinate(param.vCenter[1], scale, &position[3])) {
    return Code(3);
  }
  BVSSpriteObjects::LegacyAlphaFilter *filter = draw.alphaFilter.Get();
  // The blend effect has first say. Next comes an alpha filter that has a mask and a degree of at
  // most 255. If neither applies, the plain transparency is saved as the blend degree too.
  int32_t blendDegree = param.nTransparency;
  if (draw.blendEffect) {
    blendDegree = draw.blendEffect->GetDegree();
  } else if (filter != nullptr && filter->GetAlphaMask() != nullptr && filter->GetAlphaDegree() <= 255) {
    blendDegree = filter->GetBlendDegree();
  }
  // The screen centre and distance come from the virtual camera if there is one, else from the
  // image: 640 by 480 gives 320, 240 and 480. These starting values remain when there is neither,
  // or when the image information cannot be read.
  float projection[3] = {0, 0, 1024.0f};
  double cameraPosition[3] = {draw.cameraPosition[0], draw.cameraPosition[1], draw.cameraPosition[2]};
  double cameraTarget[3] = {draw.cameraTarget[0], draw.cameraTarget[1], draw.cameraTarget[2]};
  {
    // The camera and image pointers are fetched and used inside this lock, and just plain numbers
    // leave the block.
    MovenaGL::SpriteLists::LockScope lock(native, __LINE__);
    if (const MovenaGL::MGLSprite::Virtual3DParam *view = native->GetVirtualCamera()) {
      for (int i = 0; i < 3; ++i) projection[i] = view->vScreen[i];
      // A virtual camera can exist while cameraEnabled is off. Then its screen is still saved, but
      // the camera position and target stay those of the draw state.
      if (draw.cameraEnabled) {
        for (int i = 0; i < 3; ++i) {
          cameraPosition[i] = view->vCamera[i];
          cameraTarget[i] = view->vTarget[i];
        }
      }
    } else if (MovenaGL::MGLImageObject *image = native->GetImage()) {
      MovenaGL::MGLImageBufferInfo info = {};
      if (image->GetImageInfo(&info) == 0) {
        projection[0] = static_cast<float>(info.width) / 2.0f;
        projection[1] = static_cast<float>(info.height) / 2.0f;
        projection[2] = static_cast<float>(std::min(info.width, info.height));
      }
    }
  }
  SSystem::SString id = native->GetId();
  out.U32(attributes);
  out.U32(stateFlags);
  out.U32(fill ? 1 : 0);
  out.U32(fillColor);
  out.U32(sprite.IsDynamicMode() ? 1 : 0);
  out.I32(native->GetPriority());
  out.U32(native->IsVisible() ? 1 : 0);
  out.U32(flags);
  for (int32_t value : position) out.I32(value);
  out.F32(param.vZoom[0]);
  out.F32(param.vZoom[1]);
  out.F32(param.zAngle);
  out.F32(param.xyCross);
  out.U32(draw.dimColor);
  out.U32(draw.lightColor);
  out.U32(static_cast<uint32_t>(param.nTransparency));
  out.F32(param.vDst[2]);
  out.U32(param.rgbColorParam);
  out.F32(draw.zScale);
  // Without a filter 256 is written, one past the largest degree that the blend choice above
  // accepts.
  out.U32(filter != nullptr ? static_cast<uint32_t>(filter->GetAlphaDegree()) : 256);
  out.U32(static_cast<uint32_t>(blendDegree));
  for (float value : projection) out.F32(value);
  // Two fields that ReadLegacyState insists are zero; anything else makes it answer
  // kLegacy3DBuffer. The last zero of this record is checked as well.
  out.U32(0);
  out.U32(0);
  out.Text(EWideString(id.GetWideCharArray()));
  out.U32(draw.cameraEnabled ? 1 : 0);
  for (double value : cameraPosition) out.F32(value);
  for (double value : cameraTarget) out.F32(value);
  out.F64(draw.cameraRoll);
  out.U32(0);
  return nullptr;
}

// Writes five animator numbers, then the action with its curves. ReadAnimationState expects
// exactly this layout, so a sprite without an animator still writes five zeros, and a curve that
// is not in use is still written.
void WriteAnimationState(BVSSprite &sprite, SavedWriter &out) {
  std::shared_ptr<LegacySpriteDrawState> state = sprite.PeekDrawState();
  BVSSpriteObjects::LegacyAnimator *animator = state ? state->animator.Get() : nullptr;
  if (animator != nullptr) {
    out.U32(static_cast<uint32_t>(animator->loopsRemaining));
    out.U32(static_cast<uint32_t>(animator->currentFrame));
    out.U32(static_cast<uint32_t>(animator->loopStartFrame));
    // The last frame is stored as an index, so 8 frames give 7. A frame count of 0 is written as
    // 0, because subtracting one would store 0xFFFFFFFF.
    out.U32(animator->frameCount != 0 ? static_cast<uint32_t>(animator->frameCount - 1) : 0);
    out.U32(static_cast<uint32_t>(animator->period));
  } else {
    for (int i = 0; i < 5; ++i) out.U32(0);
  }
  const LegacyAction empty;
  LegacyAction *running = state ? BVSSpriteObjects::RunningLegacyAction(*state) : nullptr;
  // A running action is preferred, then the one kept in the draw state, then an empty one. Elapsed
  // time and duration are written as 0 unless an action is running, and with duration 0
  // CommitDrawState does not start the action after loading.
  const LegacyAction &action = running != nullptr ? *running : state ? state->action : empty;
  out.U32(running != nullptr ? running->elapsed : 0);
  out.U32((action.setMask & 0x2000) != 0 ? 1 : 0);
  // Transparency is stored as a fraction of 256: 128 is written as 0.5, and the reader multiplies
  // by 256 again.
  WriteCurve(out, action.GetChain(ActionGroup::groupTransparency), 1, true, 1.0 / 256.0);
  // The place of a colour-fade curve count. The reader refuses a value other than 0.
  out.U32(0);
  // One flag answers for the position, angle and zoom curves together. When it is 0 the reader
  // still consumes all three but applies none.
  out.U32((action.setMask & 0x1307) != 0 ? 1 : 0);
  WriteCurve(out, action.GetChain(ActionGroup::groupPosition), 3, false, 1.0);
  WriteCurve(out, action.GetChain(ActionGroup::groupAngle), 1, true, 1.0);
  WriteCurve(out, action.GetChain(ActionGroup::groupZoom), 2, false, 1.0);
  out.U32(action.cameraCurvesEnabled ? 1 : 0);
  WriteCurve(out, action.cameraPositionCurve, 3, false, 1.0);
  WriteCurve(out, action.cameraTargetCurve, 3, false, 1.0);
  WriteCurve(out, action.cameraRollCurve, 1, true, 1.0);
  out.U32(action.type);
  out.U32(running != nullptr ? running->duration : 0);
  out.U32(static_cast<uint32_t>(action.segmentDurations.size()));
  for (uint32_t duration : action.segmentDurations) out.U32(duration);
  out.U32(0);
}

}  // namespace

// Cases that cannot be saved are refused before anything is staged. After that the order of the
// writes is the format: ReadSavedRecord takes the fields and nested objects back in this same
// order.
const char *BVSSprite::Serialize(BSLFileObject *file, BVSContextServices *context) {
  SpriteSystemLockHold hold;
  if (restorePending) return kSaveBeforeCommit;
  // ResolveLoadedReferences can rebuild a skin page just through its manager, so a page name
  // without one is refused now instead of failing after a load.
  if (formPageName.GetLength() != 0 && formManagerRef.GetTarget() == nullptr) return kNoManagerProvenance;
  if (native_ == nullptr) return Code(1);
  uint32_t format = kNoBuffer, width = 0, height = 0;
  // Format and size are recorded, not the pixels; loading creates a new buffer from these three
  // numbers.
  if (MovenaGL::MGLSprite::Buffer *buffer = native_->GetBuffer()) {
    if (buffer->depth) return kZBufferNotSaved;
    MovenaGL::MGLImageBufferInfo info = {};
    if (buffer->image.GetImageInfo(&info) != 0) return Code(1);
    format = info.format == 0 ? 0x04000001u : info.format;
    width = info.width;
    height = info.height;
  }
  // Brings parentOwnerRef in line with the native tree before it is written below; without this a
  // sprite moved under another parent could be saved with the old one.
  LinkChildren();
  // Staged in memory: a save that fails part-way leaves the stream as it was.
  EMemoryFile staged;
  if (staged.SetBufferLength(1024) != 0) return Code(1);
  SavedWriter out{&staged};
  out.U32(1);
  // Direct writes report failure through out.ok rather than a return value, so it is looked at
  // before another object goes on writing to the same memory file.
  if (!out.ok) return Code(1);
  if (const char *failed = parentOwnerRef.Serialize(&staged, context)) return failed;
  out.U32(format);
  out.U32(width);
  out.U32(height);
  // Stands for the Z-buffer. A buffer with depth was refused above, so 0 is the one value written,
  // and the reader accepts no other.
  out.U32(0);
  out.Text(formPageName);
  if (!out.ok) return Code(1);
  if (const char *failed = formManagerRef.Serialize(&staged, context)) return failed;
  if (const char *failed = BVSResource::Serialize(&staged, context)) return failed;
  if (const char *failed = itemProperties.Serialize(&staged, context)) return failed;
  if (const char *failed = toneFilterRef.Serialize(&staged, context)) return failed;
  out.U32(0);
  if (!out.ok) return Code(1);
  if (const char *failed = BVSSpriteObjects::LegacySpriteCallback::SaveCallbacks(this, &staged, context)) {
    return failed;
  }
  if (const char *failed = WriteLegacyState(*this, out)) return failed;
  out.I32(imageSourceFrame);
  for (int32_t value : imageSourceRect) out.I32(value);
  if (!out.ok) return Code(1);
  if (const char *failed = imageSourceRef.Serialize(&staged, context)) return failed;
  if (const char *failed = alphaSourceRef.Serialize(&staged, context)) return failed;
  WriteAnimationState(*this, out);
  if (!out.ok) return Code(1);
  // The caller's file is first touched here, by a single write. A count shorter than the staged
  // length, on the way out of memory or into the file, is a failure.
  const uint64_t length = staged.GetLength();
  std::vector<uint8_t> bytes(length);
  staged.Seek(0, 0);
  if (staged.Read(bytes.data(), length) != length) return Code(1);
  if (file->Write(bytes.data(), length) != length) return Code(1);
  return nullptr;
}

// ---- reading

namespace {

// Leaves the native sprite alone: the values are parked in the draw state for CommitDrawState.
// Some are stored before the checks run, but the draw state's restorePending is set as the last
// step, so a refused record is not marked for commit.
const char *ReadLegacyState(BVSSprite &sprite, SavedReader &in) {
  std::shared_ptr<LegacySpriteDrawState> state = sprite.GetDrawState();
  uint32_t attributes = 0, stateFlags = 0, fillOn = 0, fillColor = 0, dynamic = 0, visible = 0, flags = 0;
  int32_t priority = 0;
  if (!in.U32(&attributes) || !in.U32(&stateFlags) || !in.U32(&fillOn) || !in.U32(&fillColor) ||
      !in.U32(&dynamic) || !in.I32(&priority) || !in.U32(&visible) || !in.U32(&flags)) {
    return Code(1);
  }
  state->restoredAttributes = static_cast<int32_t>(attributes);
  state->restoredStateFlags = static_cast<int32_t>(stateFlags);
  state->restoredFillEnabled = fillOn != 0;
  state->restoredFillColor = static_cast<int32_t>(fillColor);
  state->restoredDynamicMode = dynamic != 0;
  state->restoredPriority = priority;
  state->restoredVisible = visible != 0;
  // The raw bits are kept beside their native translation, so that a later save writes these
  // rather than bits derived from the native flags.
  state->legacyFlags = flags;
  state->legacyFlagsSet = true;
  uint32_t nativeFlags = 0;
  if (const char *refused = BVSSpriteObjects::TranslateLegacyDrawFlags(flags, &nativeFlags)) return refused;
  // Must match the scale in WriteLegacyState: with bit 0x40 set, 688128 read back is 10.5.
  const double scale = (flags & 0x40) != 0 ? 65536.0 : 1.0;
  int32_t position[4] = {0, 0, 0, 0};
  double units[4] = {0, 0, 0, 0};
  uint32_t dim = 0, light = 0, transparency = 0, colorParam = 0, alphaDegree = 0, blendDegree = 0;
  double zOrder = 0, zScale = 0, projection[3] = {0, 0, 0};
  uint32_t reserved[3] = {0, 0, 0};
  EWideString name;
  uint32_t cameraOn = 0;
  double camera[6] = {0, 0, 0, 0, 0, 0};
  double roll = 0;
  for (int32_t &value : position) {
    if (!in.I32(&value)) return Code(1);
  }
  for (double &value : units) {
    if (!in.F32(&value)) return Code(1);
  }
  if (!in.U32(&dim) || !in.U32(&light) || !in.U32(&transparency) || !in.F32(&zOrder) || !in.U32(&colorParam) ||
      !in.F32(&zScale) || !in.U32(&alphaDegree) || !in.U32(&blendDegree)) {
    return Code(1);
  }
  for (double &value : projection) {
    if (!in.F32(&value)) return Code(1);
  }
  if (!in.U32(&reserved[0]) || !in.U32(&reserved[1]) || !in.Text(&name) || !in.U32(&cameraOn)) return Code(1);
  for (double &value : camera) {
    if (!in.F32(&value)) return Code(1);
  }
  if (!in.F64(&roll) || !in.U32(&reserved[2])) return Code(1);
  if (reserved[0] != 0 || reserved[1] != 0) return kLegacy3DBuffer;
  // The limits follow from the writer: six attribute bits, three state bits, and a transparency
  // from 0 to 256. A negative transparency arrives as a huge unsigned number and fails here as
  // well.
  if (attributes > 0x3F || stateFlags > 7 || transparency > 256) return Code(3);
  for (double value : {units[0], units[1], units[2], units[3], zOrder, zScale, projection[0], projection[1],
                       projection[2], camera[0], camera[1], camera[2], camera[3], camera[4], camera[5], roll}) {
    if (!std::isfinite(value)) return Code(3);
  }
  if (reserved[2] != 0) return Code(3);
  MovenaGL::MGLSprite::Parameter &param = state->restoredParameter;
  param.nFlags = nativeFlags;
  // Z scaling is carried in nSpriteFlags, apart from the translated draw flags, so it has to be
  // added by hand.
  if ((flags & 0x8000) != 0) param.nSpriteFlags |= MovenaGL::MGLSprite::flagZScale;
  param.vDst[0] = position[0] / scale;
  param.vDst[1] = position[1] / scale;
  param.vCenter[0] = position[2] / scale;
  param.vCenter[1] = position[3] / scale;
  param.vZoom[0] = units[0];
  param.vZoom[1] = units[1];
  param.zAngle = units[2];
  param.xyCross = units[3];
  param.nTransparency = static_cast<int32_t>(transparency);
  param.vDst[2] = zOrder;
  param.rgbColorParam = colorParam;
  state->dimColor = dim;
  state->lightColor = light;
  state->zScale = zScale;
  state->restoredAlphaDegree = static_cast<int32_t>(alphaDegree);
  state->restoredBlendDegree = static_cast<int32_t>(blendDegree);
  for (int i = 0; i < 3; ++i) state->restoredProjection[i] = static_cast<float>(projection[i]);
  state->restoredName = name;
  // The lowest bit alone decides, so a stored 2 reads as off.
  state->cameraEnabled = (cameraOn & 1) != 0;
  for (int i = 0; i < 3; ++i) {
    state->cameraPosition[i] = camera[i];
    state->cameraTarget[i] = camera[3 + i];
  }
  state->cameraRoll = roll;
  state->blendDegree = state->restoredBlendDegree;
  // This flag belongs to the draw state and tells CommitDrawState to apply the parameters. The
  // sprite's own restorePending is set later, by Deserialize.
  state->restorePending = true;
  return nullptr;
}

// Reads what WriteAnimationState wrote. The transparency and motion curves are gathered in local
// vectors and reach the action after the section has been read, once their flags are known; the
// camera curves are read straight into the action.
const char *ReadAnimationState(BVSSprite &sprite, SavedReader &in) {
  std::shared_ptr<LegacySpriteDrawState> state = sprite.GetDrawState();
  uint32_t animation[5] = {0, 0, 0, 0, 0};
  for (uint32_t &value : animation) {
    if (!in.U32(&value)) return Code(1);
  }
  for (int i = 0; i < 5; ++i) state->restoredAnimation[i] = static_cast<int32_t>(animation[i]);
  LegacyAction &action = state->action;
  // Starts from an empty action so that curves from before the load cannot mix with the saved
  // ones.
  action.AssignFrom(LegacyAction());
  uint32_t elapsed = 0, transparencyFlag = 0, fadeCount = 0, motionFlag = 0, cameraFlag = 0;
  std::vector<double> transparency, position, angle, zoom;
  if (!in.U32(&elapsed) || !in.U32(&transparencyFlag)) return Code(1);
  // Undoes the writer's division, so 0.5 becomes 128 again. A lone point is widened to four equal
  // ones, giving a full chain that holds one value.
  if (const char *failed = ReadCurve(in, 1, true, 256.0, true, &transparency)) return failed;
  if (!in.U32(&fadeCount)) return Code(1);
  if (fadeCount > kMaxSavedCurvePoints) return Code(3);
  if (fadeCount != 0) return kColourFadeCurves;
  if (!in.U32(&motionFlag)) return Code(1);
  if (const char *failed = ReadCurve(in, 3, false, 1.0, true, &position)) return failed;
  if (const char *failed = ReadCurve(in, 1, true, 1.0, true, &angle)) return failed;
  if (const char *failed = ReadCurve(in, 2, false, 1.0, true, &zoom)) return failed;
  if (!in.U32(&cameraFlag)) return Code(1);
  if (const char *failed = ReadCurve(in, 3, false, 1.0, false, &action.cameraPositionCurve, true)) return failed;
  if (const char *failed = ReadCurve(in, 3, false, 1.0, false, &action.cameraTargetCurve, true)) return failed;
  if (const char *failed = ReadCurve(in, 1, true, 1.0, false, &action.cameraRollCurve, true)) return failed;
  uint32_t loopMode = 0, duration = 0, segments = 0;
  if (!in.U32(&loopMode)) return Code(1);
  if (loopMode > 2) return Code(3);
  if (!in.U32(&duration)) return Code(1);
  // The duration is held to the signed range: 0x80000000 and above would be negative as an int32_t
  // and are refused.
  if (static_cast<int32_t>(duration) < 0) return Code(3);
  if (!in.U32(&segments)) return Code(1);
  if (segments > kMaxSavedSegments) return Code(3);
  if (uint64_t{segments} * 4 > in.Left()) return Code(1);
  action.segmentDurations.clear();
  action.segmentDurations.reserve(segments);
  // Summed in 64 bits, because a few large durations could wrap a 32-bit sum back into the
  // accepted range.
  uint64_t sum = 0;
  for (uint32_t i = 0; i < segments; ++i) {
    uint32_t value = 0;
    if (!in.U32(&value)) return Code(1);
    action.segmentDurations.push_back(value);
    sum += value;
  }
  uint32_t reserved = 0;
  if (!in.U32(&reserved)) return Code(1);
  if (reserved != 0) return Code(3);
  action.elapsed = elapsed;
  // The flag decides whether a curve is used. The curve had to be read either way, or every later
  // field would be taken from the wrong place in the stream.
  if (transparencyFlag != 0) action.SetChain(ActionGroup::groupTransparency, transparency, !transparency.empty());
  if (motionFlag != 0) {
    action.SetChain(ActionGroup::groupPosition, position, !position.empty());
    action.SetChain(ActionGroup::groupAngle, angle, !angle.empty());
    action.SetChain(ActionGroup::groupZoom, zoom, !zoom.empty());
  }
  action.type = loopMode;
  action.duration = duration;
  // Camera movement needs both a position and a target curve. A roll curve alone does not switch
  // it on, and a missing one does not switch it off.
  action.cameraCurvesEnabled =
      cameraFlag != 0 && !action.cameraPositionCurve.empty() && !action.cameraTargetCurve.empty();
  // Segments of 300 and 700 fit a duration of 1000, while 300 and 600 are refused. A duration of 0
  // skips the comparison, since an action that was not running is written with its segments but no
  // duration.
  if (sum > 0x7FFFFFFFu || (segments != 0 && duration != 0 && sum != duration)) return Code(3);
  state->actionPending = action.cameraCurvesEnabled || motionFlag != 0 || transparencyFlag != 0;
  state->restoredAnimationPending = true;
  return nullptr;
}

}  // namespace

// The direct reads and the nested Deserialize calls take turns on one file, so order and widths
// must match Serialize exactly. The format is handed out at the very end, so after a failure the
// caller still has its own starting value.
const char *BVSSprite::ReadSavedRecord(BSLFileObject *file, BVSContextServices *context, uint32_t *bufferFormat) {
  SavedReader in{file};
  uint32_t marker = 0;
  // A stream too short for the marker and a marker other than 1 give the same error.
  if (!in.U32(&marker) || marker != 1) return kImplicitParent;
  if (const char *failed = parentOwnerRef.Deserialize(file, context)) return failed;
  uint32_t format = 0, width = 0, height = 0, zBuffer = 0;
  if (!in.U32(&format) || !in.U32(&width)) return Code(1);
  createdFormat = static_cast<int32_t>(format);
  createdWidth = static_cast<int32_t>(width);
  if (width > kMaxSavedBufferSide) return Code(3);
  if (!in.U32(&height)) return Code(1);
  createdHeight = static_cast<int32_t>(height);
  if (height > kMaxSavedBufferSide) return Code(3);
  // The area is limited as well as each side, and is multiplied in 64 bits so that it cannot wrap.
  // A record without a buffer may have zero sides.
  if (format != kNoBuffer && (width == 0 || height == 0 || uint64_t{width} * height > kMaxSavedBufferPixels)) {
    return Code(3);
  }
  if (!in.U32(&zBuffer)) return Code(1);
  if (zBuffer != 0) return kZBufferUnsupported;
  if (!in.Text(&formPageName)) return Code(1);
  if (const char *failed = formManagerRef.Deserialize(file, context)) return failed;
  if (const char *failed = BVSResource::Deserialize(file, context)) return failed;
  if (const char *failed = itemProperties.Deserialize(file, context)) return failed;
  if (const char *failed = toneFilterRef.Deserialize(file, context)) return failed;
  uint32_t reserved = 0;
  if (!in.U32(&reserved)) return Code(1);
  if (reserved != 0) return Code(3);
  if (const char *failed = BVSSpriteObjects::LegacySpriteCallback::LoadCallbacks(this, file, context)) return failed;
  if (const char *failed = ReadLegacyState(*this, in)) return failed;
  if (!in.I32(&imageSourceFrame)) return Code(1);
  for (int32_t &value : imageSourceRect) {
    if (!in.I32(&value)) return Code(1);
  }
  if (const char *failed = imageSourceRef.Deserialize(file, context)) return failed;
  if (const char *failed = alphaSourceRef.Deserialize(file, context)) return failed;
  if (const char *failed = ReadAnimationState(*this, in)) return failed;
  *bufferFormat = format;
  return nullptr;
}

// Drops the old media, callbacks and references, reads the record and creates an empty buffer if
// one was saved; the rest waits for ResolveLoadedReferences. After a failure restorePending stays
// false, so a later ResolveLoadedReferences returns at once without committing the partial record.
const char *BVSSprite::Deserialize(BSLFileObject *file, BVSContextServices *context) {
  SpriteSystemLockHold hold;
  restorePending = false;
  ReleaseMedia();
  BVSSpriteObjects::LegacySpriteCallback::ClearCallbacks(this);
  for (BVSReference *member : {&imageSourceRef, &alphaSourceRef, &parentOwnerRef, &formManagerRef, &toneFilterRef}) {
    member->SetReference(nullptr, context);
  }
  if (native_ == nullptr) return Code(1);
  uint32_t format = kNoBuffer;
  const char *failed = nullptr;
  {
    // The restoring flag covers just the reading of the record and falls on every exit from this
    // block, so the buffer below is created with it already false.
    FlagReset reading(restoring);
    failed = ReadSavedRecord(file, context, &format);
  }
  if (failed != nullptr) return failed;
  if (format != kNoBuffer) {
    // The low byte of the format chooses the pixel depth: 2 gives 8 bits, others 32. The
    // 0x04000001 that Serialize writes for format 0 ends in 1 and so gives 32.
    const uint32_t depth = (format & 0xFF) == 2 ? 8 : 32;
    // Made now rather than at commit, because CommitDrawState asks whether a buffer exists before
    // it falls back to the sprite's own resource image.
    const int32_t made = native_->CreateBuffer(static_cast<uint32_t>(createdWidth),
                                               static_cast<uint32_t>(createdHeight), format, depth, 0, false,
                                               false, 1);
    if (made != 0) return Code(made);
  }
  restorePending = true;
  return nullptr;
}

// ---- committing

namespace {

// The skin page's item that an id path names, or the native sprite for an empty path.
MovenaGL::MGLSprite *FindRestoredItem(MovenaGL::MGLSprite *native, const EWideString &path) {
  if (path.GetLength() == 0) return native;
  return native->FindSprite(path.GetText());
}

}  // namespace

// Logs the sprite, its page and its children, changes nothing, and returns the reason it was given
// so that a caller can report and fail in one statement. It copes with a missing native sprite or
// manager.
const char *BVSSprite::ReportItemRestoreFailure(const wchar_t *path, const wchar_t *property, const char *reason) {
  SSystem::SString id = native_ != nullptr ? native_->GetId() : SSystem::SString(L"");
  auto *manager = BSLCast<BVSResourceManager>(FollowReferences(formManagerRef.GetTarget()));
  const EWideString skin(manager != nullptr ? manager->GetSkinPath().GetText() : L"<unknown>");
  const size_t children = native_ != nullptr ? native_->GetChildCount() : 0;
  kestrin::platform::sdl::LogMessage(
      4, kRestoreLogTag,
      "Legacy Sprite restore item failure: object=%p type=%ls nativeID=%ls page=%ls skin=%ls manager=%p "
      "provider=%p item=%ls property=%ls children=%zu reason=%s",
      static_cast<void *>(this), GetTypeName(), id.GetWideCharArray(), formPageName.GetText(), skin.GetText(),
      static_cast<void *>(manager), static_cast<void *>(skinProvider.get()), path != nullptr ? path : L"",
      property != nullptr ? property : L"", children, reason);
  // At most 12 children are listed, to bound the log; the message above has already given the full
  // count.
  for (size_t i = 0; native_ != nullptr && i < children && i < 12; ++i) {
    MovenaGL::MGLSprite *child = native_->GetChildAt(static_cast<uint32_t>(i));
    SSystem::SString childId = child != nullptr ? child->GetId() : SSystem::SString(L"");
    kestrin::platform::sdl::LogMessage(4, kRestoreLogTag, "Legacy Sprite restore child[%zu]: id=%ls scriptOwner=%p native=%p",
                                       i, childId.GetWideCharArray(), static_cast<void *>(FindOwner(child)),
                                       static_cast<void *>(child));
  }
  return reason;
}

// Each entry's tag is an item path and its value a hash of properties. It must run after the skin
// page is built, since the paths name items below the native sprite. A null entry is skipped, but
// a value that is not a hash fails the whole commit.
const char *BVSSprite::RestoreItemProperties() {
  BVSWStrTagArray &entries = itemProperties.Entries();
  auto *formed = AsFormed(native_);
  for (uint32_t i = 0; i < entries.GetLength(); ++i) {
    auto *entry = entries.GetAt(i);
    if (entry == nullptr) continue;
    const EWideString path = entry->GetTag();
    BVSObject *value = FollowReferences(entry->GetValue());
    auto *properties = value != nullptr ? BSLCast<BVSHash>(value) : nullptr;
    if (properties == nullptr) return Code(3);
    MovenaGL::MGLSprite *item = FindRestoredItem(native_, path);
    // Gives null both for a property that is absent and for one that is not a string, so either is
    // passed over without an error.
    auto textOf = [properties](const wchar_t *name) -> const wchar_t * {
      BVSObject *found = FollowReferences(properties->Find(name));
      auto *text = found != nullptr && found->GetKind() == BVSKind::kString ? static_cast<BVSString *>(found) : nullptr;
      return text != nullptr ? text->GetText() : nullptr;
    };
    for (const wchar_t *name : {L"text", L"font", L"image"}) {
      const wchar_t *text = textOf(name);
      if (text == nullptr) continue;
      if (formed == nullptr) return kFormPropertyNeedsFormed;
      // The first letter is enough to tell the three names apart. These calls take the path
      // itself, so a missing item is not checked here as it is below.
      if (name[0] == L't') {
        formed->SetSpriteText(path.GetText(), SSystem::SString(text));
      } else if (name[0] == L'f') {
        formed->SetSpriteTextFont(path.GetText(), text, 0);
      } else {
        formed->SetSpriteImage(path.GetText(), text);
      }
    }
    // Runs before the numbers below are set, so a saved number replaces whatever the command did
    // to the same property. A missing item and a non-zero result are both failures.
    if (const wchar_t *command = textOf(L"command")) {
      if (item == nullptr || item->InvokeCommands(command, nullptr) != 0) {
        return ReportItemRestoreFailure(path.GetText(), L"command", kCommandNotRestored);
      }
    }
    // The order matters for scrolling: each range is listed ahead of its position, so the position
    // is set with the saved range already in place.
    for (const wchar_t *name : {L"transparency", L"enabled", L"priority", L"checked", L"vscrollrange", L"vscrollpos",
                                L"hscrollrange", L"hscrollpos"}) {
      BVSObject *found = FollowReferences(properties->Find(name));
      if (found == nullptr || found->GetKind() != BVSKind::kInteger) continue;
      const auto number = static_cast<int32_t>(static_cast<BVSInteger *>(found)->GetValue());
      const std::wstring property(name);
      if (item == nullptr) {
        // A missing item is tolerated for this one property on a formed sprite. The entry is
        // detached from the hash and deleted, so a later save no longer carries it, and found must
        // not be used afterwards. Any other number for a missing item fails the commit.
        if (property == L"checked" && formed != nullptr) {
          formed->CheckSpriteButton(path.GetText(), number != 0);
          delete properties->DetachByKey(name);
          kestrin::platform::sdl::LogMessage(2, kRestoreLogTag,
                                             "Legacy Sprite restore optional CheckButton no-op: page=%ls item=%ls",
                                             formPageName.GetText(), path.GetText());
          continue;
        }
        return ReportItemRestoreFailure(path.GetText(), name, kItemMissing);
      }
      if (property == L"transparency") {
        item->SetTransparency(number);
      } else if (property == L"enabled") {
        item->SetEnable(number != 0);
      } else if (property == L"priority") {
        item->ChangePriority(number);
      } else if (property == L"checked") {
        item->CheckButton(number != 0);
      } else if (property == L"vscrollrange") {
        // The second argument chooses the bar: 2 for the vertical one and 1 for the horizontal
        // one.
        item->SetScrollRange(number, 2);
      } else if (property == L"vscrollpos") {
        item->SetScrollPos(number, 2);
      } else if (property == L"hscrollrange") {
        item->SetScrollRange(number, 1);
      } else {
        item->SetScrollPos(number, 1);
      }
    }
  }
  return nullptr;
}

// Applies what the read parked, in order: image or animator, alpha mask, parameters, blend degree,
// running action. The sources must have been committed already, because their images are used at
// once.
const char *BVSSprite::CommitDrawState(BVSContextServices *context, BVSResource *imageSource, BVSResource *alphaSource) {
  std::shared_ptr<LegacySpriteDrawState> state = GetDrawState();
  MovenaGL::MGLImageObject *image = nullptr;
  // A named source must have an image. Without one the sprite falls back to its own resource
  // image, but not when it has a buffer, in which case no image is attached here.
  if (imageSource != nullptr) {
    image = imageSource->GetImage();
    if (image == nullptr) return kNoDecodedImage;
  } else if (native_->GetBuffer() == nullptr) {
    image = BVSResource::GetImage();
  }
  if (image == nullptr) {
    // Missing an image matters if animation loops were still to run; with a loop count of 0 the
    // commit goes on without one.
    if (state->restoredAnimationPending && state->restoredAnimation[0] != 0) return kAnimationNoSource;
  } else {
    const int32_t frame = imageSourceFrame;
    // Frame -1 selects the animator path below, and 0 or more is one fixed frame, which must
    // exist. With 4 frames, -1 to 3 are accepted.
    if (frame < -1 || (frame >= 0 && static_cast<uint32_t>(frame) >= image->GetFrameCount())) return Code(3);
    const int32_t *r = imageSourceRect;
    // Saved corners may be any numbers: a size is taken in 64 bits and held to what a
    // rectangle carries (the image clips it).
    const auto span = [](int32_t from, int32_t to) {
      return static_cast<int32_t>(std::min<int64_t>(int64_t{to} - from + 1, std::numeric_limits<int32_t>::max()));
    };
    const MovenaGL::MGLRect clip{r[0], r[1], span(r[0], r[2]), span(r[1], r[3])};
    // Corners are inclusive, so 10 to 19 spans 10 pixels. A far corner before the near one, such
    // as 0, 0, -1, -1, means the whole image, and clip is then ignored.
    const bool whole = r[2] < r[0] || r[3] < r[1];
    MovenaGL::MGLImageObject *reference = image->NewReference(whole ? nullptr : &clip, frame, 0);
    if (reference == nullptr) return Code(1);
    // The draw state owns this image wrapper; the sprite or animator below is handed a bare
    // pointer to it.
    state->image = std::make_unique<MovenaGL::MGLImage>(reference, true);
    if (frame >= 0) {
      native_->AttachImage(state->image.get(), nullptr);
    } else {
      auto *animator = new BVSSpriteObjects::LegacyAnimator();
      animator->AttachImage(state->image.get(), nullptr);
      state->animator = animator;
      {
        MovenaGL::SpriteLists::LockScope lock(native_, __LINE__);
        native_->SetImager(animator);
      }
      // Replayed also for an animation that had ended (loop count 0): its frame range,
      // period and current frame come back with it.
      const int32_t *a = state->restoredAnimation;
      if (state->restoredAnimationPending) {
        // Begin takes the numbers in another order than they are saved. A stored 3, 5, 0, 7, 40
        // (loops, current, first, last, period) is passed as 3, 5, 40, 0, 7.
        const int32_t begun = animator->Begin(native_, a[0], a[1], a[4], a[2], a[3]);
        if (begun != 0) return Code(begun);
      }
    }
  }
  if (alphaSource != nullptr) {
    int32_t code = 0;
    // Failure can come back as a text or as a code, and both have to be checked.
    if (const char *failed = BVSSpriteObjects::SetSpriteAlphaImage(context, this, alphaSource,
                                                                   state->restoredAlphaDegree, &code)) {
      return failed;
    }
    if (code != 0) return Code(code);
  }
  if (state->restorePending) {
    const int32_t attributes = state->restoredAttributes, flags = state->restoredStateFlags;
    // Reverses the mapping in WriteLegacyState: attributes 0x7 give UI flags 0x120, and a clear
    // state bit 0x2 or 0x4 sets the UI bit of the same value.
    uint64_t set = 0;
    if ((attributes & 0x1) != 0) set |= 0x20;
    if ((attributes & 0x2) != 0) set |= 0x100;
    if ((attributes & 0x8) != 0) set |= 0x40;
    if ((attributes & 0x10) != 0) set |= 0x200;
    if ((attributes & 0x20) != 0) set |= 0x400;
    if ((flags & 0x2) == 0) set |= 0x2;
    if ((flags & 0x4) == 0) set |= 0x4;
    // 0x766 is the sum of the seven mapped bits. They are cleared first so that a flag set before
    // the load does not survive, while UI flags outside the mask are left as they are.
    native_->ModifyUIFlags(0, 0x766);
    native_->ModifyUIFlags(set, 0);
    native_->SetEnable((flags & 0x1) != 0);
    native_->SetVisible(state->restoredVisible);
    native_->ChangePriority(state->restoredPriority);
    native_->SetParameter(state->restoredParameter);
    native_->SetId(SSystem::SString(state->restoredName.GetText()));
    SetDynamicMode(state->restoredDynamicMode);
    native_->SetFillBackColor(static_cast<uint32_t>(state->restoredFillColor), state->restoredFillEnabled);
    if (state->restoredFillEnabled) native_->PostUpdate(nullptr);
    // A zero third value means there is no usable projection, and the sprite keeps the one it has.
    if (state->restoredProjection[2] != 0) native_->SetProjectionScreen(state->restoredProjection, 1.0, 1.0);
    if (state->cameraEnabled) {
      BVSSpriteObjects::PrepareLegacyProjection(native_);
      native_->SetVirtualCamera(state->cameraPosition, state->cameraTarget);
    }
    BVSSpriteObjects::ApplyLegacyZScale(native_, *state);
  }
  if (BVSSpriteObjects::LegacyAlphaFilter *filter = state->alphaFilter.Get()) {
    filter->SetBlendDegree(state->restoredBlendDegree);
    native_->PostUpdate(nullptr);
  }
  if (state->restoredAnimationPending && state->actionPending && state->action.duration != 0) {
    // The native sprite runs a copy, and the draw state keeps its own action. The copy also needs
    // the filter, blend effect and native sprite of this restored object, which the record could
    // not hold.
    auto copy = std::make_unique<LegacyAction>(state->action);
    copy->alphaFilter = state->alphaFilter;
    copy->blendEffect = state->blendEffect;
    copy->cameraSprite = native_;
    // Cleared after the copy was made, so the running copy keeps its camera curves while the
    // stored action no longer claims them. Swapping the two steps would lose the camera movement.
    state->action.cameraCurvesEnabled = false;
    // From here the unique_ptr no longer deletes the action; the draw state's two members and the
    // native sprite all refer to this one object.
    LegacyAction *running = copy.release();
    state->running = running;
    state->runningAction = running;
    native_->AddAction(running);
  }
  // Reached on success alone. An error return above leaves both flags set, so another attempt
  // applies the saved values again.
  state->restorePending = false;
  state->restoredAnimationPending = false;
  return nullptr;
}

// Resolves references, commits the sprites this one needs, then builds page, image, item
// properties, parent link, tone filter and callbacks. A sprite may be reached in its own turn and
// through others that depend on it; once committed, it returns at once.
const char *BVSSprite::ResolveLoadedReferences(BVSContextServices *context) {
  SpriteSystemLockHold hold;
  if (!restorePending) return nullptr;
  // If A draws from B and B from A, committing A enters B, which enters A again while committing
  // is set. The error then passes back up through both.
  if (committing || BVSSpriteObjects::t_savedCommitDepth >= BVSSpriteObjects::kMaxSavedCommitDepth) {
    return kDependencyCycle;
  }
  // Undoes the flag and the depth together on every return. If either stayed behind after a
  // failure, a later attempt could be reported as a cycle.
  struct CommitGuard {
    bool &flag;
    explicit CommitGuard(bool &f) : flag(f) {
      flag = true;
      ++BVSSpriteObjects::t_savedCommitDepth;
    }
    ~CommitGuard() {
      flag = false;
      --BVSSpriteObjects::t_savedCommitDepth;
    }
    CommitGuard(const CommitGuard &) = delete;
    CommitGuard &operator=(const CommitGuard &) = delete;
  } guard(committing);
  if (native_ == nullptr) return Code(1);
  if (const char *failed = BVSResource::ResolveLoadedReferences(context)) return failed;
  // Must come before the GetTarget calls below, which depend on the loaded references having been
  // resolved.
  for (BVSReference *member : {&imageSourceRef, &alphaSourceRef, &parentOwnerRef, &formManagerRef, &toneFilterRef}) {
    if (const char *failed = member->ResolveLoadedReferences(context)) return failed;
  }
  if (const char *failed = itemProperties.ResolveLoadedReferences(context)) return failed;
  // The sprites this one draws from or hangs below are rebuilt first.
  for (BVSReference *source : {&imageSourceRef, &alphaSourceRef, &parentOwnerRef}) {
    BVSSprite *sprite = AsSprite(source->GetTarget());
    // A sprite already committing is entered on purpose: the call answers with the cycle error,
    // where skipping it would let this sprite draw from a half-built one.
    if (sprite != nullptr && (sprite->restorePending || sprite->committing)) {
      if (const char *failed = sprite->ResolveLoadedReferences(context)) return failed;
    }
  }
  if (formPageName.GetLength() != 0) {
    auto *manager = BSLCast<BVSResourceManager>(FollowReferences(formManagerRef.GetTarget()));
    std::shared_ptr<MovenaGL::MGLSkinManager> skin = manager != nullptr ? manager->GetSharedSkin() : nullptr;
    MovenaGL::MGLSpriteFormed *formed = AsFormed(native_);
    if (!skin || formed == nullptr || skin->FindPage(formPageName.GetText()) == nullptr) {
      return kSkinPageUnavailable;
    }
    // The page's items draw from the skin: the sprite shares it, as a page built live does, so
    // the manager may load another skin or none meanwhile.
    skinProvider = skin;
    // The page is built before the draw state and item properties are applied, so the saved values
    // go on top of it and the item paths have something to find.
    if (skin->BuildFormedPage(formed, formPageName.GetText()) != 0) return Code(1);
  }
  if (const char *failed = CommitDrawState(context, BVSSpriteObjects::AsSpriteResource(imageSourceRef.GetTarget()),
                                           BVSSpriteObjects::AsSpriteResource(alphaSourceRef.GetTarget()))) {
    return failed;
  }
  if (const char *failed = RestoreItemProperties()) return failed;
  if (BVSSprite *parent = AsSprite(parentOwnerRef.GetTarget())) {
    MovenaGL::MGLSprite *above = parent->GetNative();
    // Walks from the new parent to the root. Meeting this sprite on the way means that attaching
    // it would close the tree into a loop, which walks like this one would never leave.
    for (MovenaGL::MGLSprite *walk = above; walk != nullptr; walk = walk->GetParent()) {
      if (walk == native_) return kParentCycle;
    }
    // A sprite already under the right parent is not moved. Otherwise it leaves its old parent
    // before joining the new one, so it is not a child of both.
    if (above != nullptr && native_->GetParent() != above) {
      if (MovenaGL::MGLSprite *old = native_->GetParent()) old->DetachChild(native_);
      above->AddChild(native_);
    }
  }
  if (BVSObject *tone = FollowReferences(toneFilterRef.GetTarget())) {
    int32_t code = 0;
    if (const char *failed = BVSSpriteObjects::AttachSpriteToneFilter(context, this, tone, &code)) return failed;
    if (code != 0) return Code(code);
  }
  if (const char *failed = BVSSpriteObjects::LegacySpriteCallback::CommitCallbacks(this, context)) return failed;
  // Cleared only after every step has succeeded. Until then Serialize keeps refusing, and the
  // commit can be entered again.
  restorePending = false;
  return nullptr;
}
