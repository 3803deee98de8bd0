// The Sprite method table: the 91 names and their indices, the lookup by name, the dispatch by
// index, and the methods the Sprite performs itself.
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>

#include "base/e_string.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "common/movenaglx/sprite/button/mglx_sprite_button.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "bindings/lindrel/objects/session_hooks.h"
#include "bindings/lindrel/objects/sprite/bvs_sprite.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_callback.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_settings.h"
#include "bindings/lindrel/objects/sprite/saved_sprite_limits.h"
#include "bindings/lindrel/objects/sprite/sprite_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_drawing_methods.h"
#include "bindings/lindrel/objects/sprite/sprite_resource_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "lindrel/runtime/strings/stored_text.h"
#include "bindings/lindrel/objects/sprite/sprite_translation_hook.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/structures/bvs_structure_interface.h"
#include "lindrel/runtime/structures/member_calls.h"
#include "system/platform/port_log.h"

namespace {

using BVSSpriteObjects::kMaxSavedBufferPixels;
using BVSSpriteObjects::kMaxSavedBufferSide;
using BVSSpriteObjects::SpriteSystemLockHold;

// A name's place here is its index: entry i answers to kFirstMethod + i, both in
// ResolveMemberFunction and in MethodName. Inserting or moving a name therefore shifts the index
// of those after it. The spelling matters as well, because dispatch continues by text once the
// index has been turned back into a name.
const wchar_t *const kSpriteMethodNames[] = {
    L"GetInfo", L"GetImageInfo", L"Release", L"AttachImage", L"CreateSprite", L"SetBackColor",
    L"EnableDynamicMode", L"CreateZBuffer", L"DeleteZBuffer", L"CreateStereoBuffer",
    L"SetStereoViewInfo", L"DeleteStereoBuffer", L"Set3DViewCamera", L"Enable3DViewCamera",
    L"Get3DViewCamera", L"GetScreenPosition", L"SetScreenPosition", L"GetDrawFunctionFlags",
    L"SetDrawFunctionFlags", L"GetRenderFunctionFlags", L"SetRenderFunctionFlags", L"GetParent",
    L"IsVisible", L"SetVisible", L"GetRectangle", L"MovePosition", L"GetPosition",
    L"GetTransparency", L"SetTransparency", L"SetZPosition", L"GetZPosition", L"GetParameter",
    L"SetParameter", L"CopyParameters", L"UpdateRect", L"Refresh", L"GetPriority",
    L"ChangePriority", L"AddSprite", L"DetachSprite", L"DetachAllSprite", L"DrawImage",
    L"FillRect", L"DrawText", L"GetSpriteID", L"SetSpriteID", L"Enable", L"IsEnabled",
    L"GetSpriteText", L"SetSpriteText", L"SetSpriteFontFace", L"SetSpriteImage", L"IsHitSprite",
    L"GetSpriteAtPoint", L"GetFocus", L"SetFocus", L"KillFocus", L"MoveFocus", L"SetCapture",
    L"ReleaseCapture", L"GetVertScrollPos", L"SetVertScrollPos", L"GetVertScrollRange",
    L"SetVertScrollRange", L"GetHorzScrollPos", L"SetHorzScrollPos", L"GetHorzScrollRange",
    L"SetHorzScrollRange", L"IsButtonChecked", L"CheckButton", L"GetButtonViewStyle",
    L"SendCommand", L"SetHitTestProcedure", L"SetTimerProcedure", L"SetMouseInterface",
    L"SetKeyInterface", L"ModifyAnimationFlags", L"BeginAnimation", L"EndAnimation",
    L"IsDuringAnimation", L"SetAlphaImage", L"GetBlendDegree", L"SetBlendDegree",
    L"SetBlendingEnvelope", L"SetBezierCurve", L"SetCameraCurve", L"BeginActivation",
    L"FlushActivation", L"CancelActivation", L"IsActivation", L"AttachToneFilter"};
// This checks only that the table has as many names as the index range; a swapped order or a
// misspelt name still compiles.
static_assert(sizeof kSpriteMethodNames / sizeof kSpriteMethodNames[0] ==
              BVSSprite::kLastMethod - BVSSprite::kFirstMethod + 1);

// A method returns null for success or one of these texts for failure. They have static storage,
// so the pointer stays valid after the method has returned.
const char kInvalidSpriteMethodIndex[] = "Invalid Sprite method index";
const char kMissingImageInfoClass[] = "Missing ImageInfo class";
const char kMissingPointClass[] = "Missing Point class";
const char kNoFormItems[] = "Sprite does not support form items";
const char kChildMustBeSprite[] = "Sprite child argument must be a Sprite";
const char kParentingCycle[] = "Sprite parenting would create a cycle";
constexpr char kSpriteMethodLogTag[] = "LegacyLindrel";

// Accepts null and answers false for it. Item texts, fonts, images and button checks go through
// this test before the native sprite is asked for them.
bool IsFormed(MovenaGL::MGLSprite *native) {
  return native != nullptr && native->DynamicCast(BSL_RUNTIME_CLASS(MovenaGL::MGLSpriteFormed)) != nullptr;
}

// Callers read a null answer as "not a Sprite" and must test it before use.
BVSSprite *SpriteArgument(const ObjectList &arguments, uint32_t n) {
  return BVSSpriteObjects::AsScriptSprite(BVSSpriteObjects::SpriteArgumentObject(arguments, n));
}

// The item path argument n as text (empty when absent).
const char *ItemPathArgument(BVSContextServices *context, const ObjectList &arguments, uint32_t n,
                             EWideString *path) {
  // Returns null or an error text; the path itself comes back through the out parameter.
  return BVSSpriteObjects::SpriteStringArgument(context, arguments, n, L"", path);
}

// GetText may give null, so an empty literal stands in for it and callers can pass the answer on
// without a test. The pointer belongs to the given string and must not outlive it.
const wchar_t *TextOf(const EWideString &text) { return text.GetText() != nullptr ? text.GetText() : L""; }

// Rounds halves away from zero.
int64_t RoundAway(double value) { return static_cast<int64_t>(std::llround(value)); }

// Null text reaches the script as an empty string, not as an error.
void PushStringResult(BVSContextServices *context, const wchar_t *text) {
  context->PushObject(new BVSString(text != nullptr ? text : L""));
}

BVSStructureInterface *CreateNamedStructure(BVSContextServices *context, const wchar_t *name) {
  // Null covers two cases, no execution context and a structure that could not be created; callers
  // report both as a missing class.
  BVSContext *execution = BVSMemberCalls::ExecutionContextOf(context);
  return execution != nullptr ? execution->CreateStructureByName(name) : nullptr;
}

const char *GetInfoMethod(BVSContextServices *context, BVSSprite *sprite) {
  // The qualified call takes the base class's GetImage, whatever BVSSprite itself declares. Only
  // when there is no such image is the record built here from the native sprite's buffer.
  if (sprite->BVSResource::GetImage() != nullptr) return sprite->CreateInfoRecord(context, false);
  BVSStructureInterface *info = CreateNamedStructure(context, L"ImageInfo");
  if (info == nullptr) return kMissingImageInfoClass;
  // All members start at zero, so a sprite without an image, or one whose image cannot describe
  // itself, still yields a complete record instead of an error.
  for (const wchar_t *member : {L"nFormatType", L"nImageWidth", L"nImageHeight", L"nBitsPerPixel",
                                L"nFrameCount", L"xHotSpot", L"yHotSpot", L"nResourceBytes"}) {
    info->SetMemberInteger(member, 0);
  }
  MovenaGL::MGLImageObject *image = sprite->GetNative()->GetImage();
  MovenaGL::MGLImageBufferInfo bufferInfo = {};
  // Zero from GetImageInfo means success, and only then are the buffer's fields read.
  if (image != nullptr && image->GetImageInfo(&bufferInfo) == 0) {
    info->SetMemberInteger(L"nFormatType", static_cast<int32_t>(bufferInfo.format));
    info->SetMemberInteger(L"nImageWidth", static_cast<int32_t>(bufferInfo.width));
    info->SetMemberInteger(L"nImageHeight", static_cast<int32_t>(bufferInfo.height));
    info->SetMemberInteger(L"nBitsPerPixel", static_cast<int32_t>(bufferInfo.depth));
    info->SetMemberInteger(L"nFrameCount", 1);
    // The pitch can be negative, so its size is taken for the byte count. Widening to 64 bits
    // first keeps the negation from overflowing. A pitch of -256 with a height of 64 gives 256 *
    // 64 = 16384 bytes.
    const int64_t stride = bufferInfo.pitchLine < 0 ? -int64_t{bufferInfo.pitchLine} : bufferInfo.pitchLine;
    info->SetMemberInteger(L"nResourceBytes", static_cast<int32_t>(stride * bufferInfo.height));
  }
  context->PushObject(info->GetStructureObject());
  return nullptr;
}

// Argument 1 is the priority and argument 2 the child; the caller has already checked the count.
// All checks come before the first change, so a refused call leaves both sprites as they were.
const char *AddSpriteMethod(BVSSprite *sprite, const ObjectList &arguments) {
  int32_t priority = 0;
  if (const char *failed = BVSSpriteObjects::SpriteIntegerArgument(arguments, 1, 0, &priority)) return failed;
  BVSSprite *child = SpriteArgument(arguments, 2);
  // The wrapper alone is not enough: a Sprite object with no native sprite behind it is refused
  // too.
  if (child == nullptr || child->GetNative() == nullptr) return kChildMustBeSprite;
  MovenaGL::MGLSprite *childNative = child->GetNative();
  // The walk starts at the receiving sprite, so adding a sprite to itself is refused as well as
  // adding one of its ancestors. If A holds B, then B.AddSprite(A) visits B, then A, and stops
  // with the error. A loop in the parent links would keep this same walk from ending.
  for (MovenaGL::MGLSprite *walk = sprite->GetNative(); walk != nullptr; walk = walk->GetParent()) {
    if (walk == childNative) return kParentingCycle;
  }
  // The child leaves its old parent first, so it is never linked under two at once. This also
  // applies when the old parent is the receiving sprite, which makes a second AddSprite a move
  // with a new priority. The priority is set while the child is unlinked, so it is in place before
  // the insertion below.
  if (MovenaGL::MGLSprite *parent = childNative->GetParent()) parent->DetachChild(childNative);
  childNative->ChangePriority(priority);
  // The switch is read on each call, so changing it affects later additions and does not reorder
  // children already linked.
  if (BVSSpriteObjects::LegacySpriteChildOrder.load()) {
    sprite->GetNative()->AppendChild(childNative);
  } else {
    sprite->GetNative()->AddChild(childNative);
  }
  return nullptr;
}

// The methods CallMethod performs itself; the caller holds the system lock.
const char *PerformSpriteMethod(BVSContextServices *context, BVSSprite *sprite, const wchar_t *name,
                                ObjectList &arguments) {
  using namespace BVSSpriteObjects;
  MovenaGL::MGLSprite *native = sprite->GetNative();
  // The count includes slot 0, and script arguments start at 1. A method without arguments
  // therefore expects a count of 1, and CreateSprite with its three expects 4.
  const uint32_t count = arguments.count;
  // The match is exact and case-sensitive.
  auto is = [name](const wchar_t *candidate) { return std::wcscmp(name, candidate) == 0; };
  // Pushes the script's result and hands back the error text or null of the push, so a branch can
  // end with it directly.
  auto push = [context](int64_t value) { return BVSSprite::PushIntegerResult(context, value); };
  // The branches below use native without testing it again, so this must stay ahead of them.
  if (native == nullptr) return kNoFormItems;

  if (is(L"EnableDynamicMode")) {
    if (count != 2) return BVSMessage::kArgumentCount;
    int32_t flag = 0;
    if (const char *failed = SpriteIntegerArgument(arguments, 1, 0, &flag)) return failed;
    // Yes/no results are given to the script as -1 for true and 0 for false, here and in the
    // branches below.
    return push(sprite->SetDynamicMode(flag != 0) ? -1 : 0);
  }
  if (is(L"GetInfo") || is(L"GetImageInfo")) {
    if (count != 1) return BVSMessage::kArgumentCount;
    return GetInfoMethod(context, sprite);
  }
  if (is(L"SetBackColor")) {
    if (count != 3) return BVSMessage::kArgumentCount;
    int32_t colour = 0, enable = 0;
    if (const char *failed = SpriteIntegerArgument(arguments, 1, 0, &colour)) return failed;
    if (const char *failed = SpriteIntegerArgument(arguments, 2, 0, &enable)) return failed;
    // The cast keeps the 32 bits of the colour, so a script value of -1 arrives as 0xFFFFFFFF. The
    // native call's own answer becomes the script's result.
    return push(native->SetFillBackColor(static_cast<uint32_t>(colour), enable != 0));
  }
  if (is(L"Refresh")) {
    if (count != 1) return BVSMessage::kArgumentCount;
    native->RenderBuffer(-1);
    return push(0);
  }
  if (is(L"UpdateRect")) {
    if (count != 1 && count != 2) return BVSMessage::kArgumentCount;
    // The rectangle is optional. When it is left out, or no Rect structure is obtained from the
    // argument, a null area is posted and no error is raised.
    BVSStructure *rect = count == 2 ? SpriteStructureArgument(arguments, 1, L"Rect") : nullptr;
    if (rect == nullptr) {
      native->PostUpdate(nullptr);
    } else {
      const MovenaGL::MGLSpriteRect area = {rect->GetMemberInteger(L"left", 0), rect->GetMemberInteger(L"top", 0),
                                            rect->GetMemberInteger(L"right", 0),
                                            rect->GetMemberInteger(L"bottom", 0)};
      native->PostUpdate(&area);
    }
    return push(0);
  }
  if (is(L"SetZPosition")) {
    if (count != 2) return BVSMessage::kArgumentCount;
    double z = 0;
    if (const char *failed = SpriteRealArgument(arguments, 1, 0.0, &z)) return failed;
    // The native call sets all three coordinates together, so the current x and y are passed back
    // unchanged. They are native values already and must not go through the coordinate scale that
    // MovePosition applies.
    const MovenaGL::MGLSprite::Parameter &param = native->GetParameter();
    native->SetPosition3D(param.vDst[0], param.vDst[1], z);
    return push(0);
  }
  if (is(L"GetSpriteID")) {
    if (count != 1) return BVSMessage::kArgumentCount;
    // The converted text is a temporary that lives until the end of this statement, so the result
    // string has to be built within it.
    PushStringResult(context, BVSRuntime::CharactersOfStoredText(native->GetId()).c_str());
    return nullptr;
  }
  if (is(L"SetSpriteID")) {
    if (count != 2) return BVSMessage::kArgumentCount;
    EWideString id;
    if (const char *failed = SpriteStringArgument(context, arguments, 1, L"", &id)) return failed;
    native->SetId(SSystem::SString(TextOf(id)));
    return push(0);
  }
  // With a count of 1 the item path is absent and is taken as empty.
  if (is(L"GetSpriteText") || is(L"IsButtonChecked")) {
    if (count != 1 && count != 2) return BVSMessage::kArgumentCount;
    if (!IsFormed(native)) return kNoFormItems;
    EWideString path;
    if (const char *failed = ItemPathArgument(context, arguments, 1, &path)) return failed;
    if (is(L"GetSpriteText")) {
      PushStringResult(context, BVSRuntime::CharactersOfStoredText(native->GetSpriteText(TextOf(path))).c_str());
      return nullptr;
    }
    return push(native->IsSpriteButtonChecked(TextOf(path)) ? -1 : 0);
  }
  if (is(L"SetSpriteText") || is(L"SetSpriteFontFace") || is(L"SetSpriteImage")) {
    if (count != 3) return BVSMessage::kArgumentCount;
    if (!IsFormed(native)) return kNoFormItems;
    EWideString path, value;
    if (const char *failed = ItemPathArgument(context, arguments, 1, &path)) return failed;
    if (const char *failed = SpriteStringArgument(context, arguments, 2, L"", &value)) return failed;
    // Looked up before the change. The native setter runs whether or not the item was found, but a
    // property is recorded only for an item that exists.
    const bool exists = sprite->FindItem(TextOf(path)) != nullptr;
    if (is(L"SetSpriteText")) {
      std::wstring shown = TextOf(value);
      std::wstring replacement;
      // When a translation is found, it replaces the script's text for everything that follows:
      // the native item, the report of displayed text and the recorded property.
      if (TranslateSpriteText(shown.c_str(), &replacement)) shown = replacement;
      native->SetSpriteText(TextOf(path), SSystem::SString(shown.c_str()));
      // The cast below views the wide text as 32-bit units, which fits only where wchar_t has four
      // bytes, as on Android. Elsewhere the build stops here instead of passing on misread text.
      static_assert(sizeof(wchar_t) == sizeof(std::uint32_t));
      BVSScriptObjects::ReportDisplayedText(reinterpret_cast<const std::uint32_t *>(shown.c_str()));
      if (exists) sprite->SetItemStringProperty(TextOf(path), L"text", shown.c_str());
    } else if (is(L"SetSpriteFontFace")) {
      native->SetSpriteTextFont(TextOf(path), TextOf(value), 0);
      if (exists) sprite->SetItemStringProperty(TextOf(path), L"font", TextOf(value));
    } else {
      native->SetSpriteImage(TextOf(path), TextOf(value));
      if (exists) sprite->SetItemStringProperty(TextOf(path), L"image", TextOf(value));
    }
    return push(0);
  }
  if (is(L"CheckButton")) {
    if (count != 3) return BVSMessage::kArgumentCount;
    if (!IsFormed(native)) return kNoFormItems;
    EWideString path;
    int32_t check = 1;
    if (const char *failed = ItemPathArgument(context, arguments, 1, &path)) return failed;
    // An omitted value means checked.
    if (const char *failed = SpriteIntegerArgument(arguments, 2, 1, &check)) return failed;
    // Only a button item is checked; the value is recorded so a saved sprite checks it again.
    MovenaGL::MGLSprite *item = sprite->FindItem(TextOf(path));
    // A path that finds nothing, or finds another kind of item, changes nothing and still answers
    // 0.
    if (item != nullptr && item->IsKindOf(BSL_RUNTIME_CLASS(MovenaGL::MGLSpriteButton))) {
      native->CheckSpriteButton(TextOf(path), check != 0);
      sprite->SetItemIntegerProperty(TextOf(path), L"checked", check);
    }
    return push(0);
  }
  if (is(L"CreateSprite")) {
    if (count != 4) return BVSMessage::kArgumentCount;
    // These defaults match the fallbacks given to the argument calls below.
    int32_t format = 1, width = 16, height = 16;
    if (const char *failed = SpriteIntegerArgument(arguments, 1, 1, &format)) return failed;
    if (const char *failed = SpriteIntegerArgument(arguments, 2, 16, &width)) return failed;
    if (const char *failed = SpriteIntegerArgument(arguments, 3, 16, &height)) return failed;
    // No larger than a saved sprite's record can restore.
    if (width < 1 || static_cast<uint32_t>(width) > kMaxSavedBufferSide || height < 1 ||
        static_cast<uint32_t>(height) > kMaxSavedBufferSide ||
        uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height) > kMaxSavedBufferPixels) {
      // A refused size still empties the sprite and answers 0, so a script sees the refusal only
      // as a missing image. The pixel count is multiplied in 64 bits because 65536 x 65536 would
      // come out as 0 in 32 bits and pass the limit.
      kestrin::platform::sdl::LogMessage(3, kSpriteMethodLogTag,
                                         "CreateSprite: size %dx%d is not valid; the sprite stays empty",
                                         width, height);
      sprite->ReleaseResource();
      return push(0);
    }
    // The old image goes before the new buffer is requested, so a failed creation leaves the
    // sprite without its former picture.
    sprite->ReleaseResource();
    // Only the low byte of the format picks the depth: 0x102 has low byte 2 and gets 8 bits, while
    // 0x101 gets 32.
    const uint32_t depth = (format & 0xFF) == 2 ? 8 : 32;
    const int32_t answer = native->CreateBuffer(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                                static_cast<uint32_t>(format), depth, 0, false, false, 1);
    // Zero means the buffer was made. Recording only then keeps the record from describing an
    // image that does not exist.
    if (answer == 0) sprite->RecordCreatedImage(format, width, height);
    return push(answer);
  }
  if (is(L"Release")) {
    if (count != 1) return BVSMessage::kArgumentCount;
    // An error text from the release is reduced to the number 1, so a failed release does not
    // raise a script error.
    const char *released = sprite->ReleaseResource();
    return push(released == nullptr ? 0 : 1);
  }
  if (is(L"IsVisible")) {
    if (count != 1) return BVSMessage::kArgumentCount;
    // A sprite whose visible flag is on still counts as hidden once its transparency reaches 256:
    // 255 answers -1 and 256 answers 0.
    return push(native->IsVisible() && native->GetParameter().nTransparency < 256 ? -1 : 0);
  }
  if (is(L"GetParent")) {
    if (count != 1) return BVSMessage::kArgumentCount;
    // The parent link is kept between native sprites, so the script object has to be found from
    // the native parent.
    BVSSprite *owner = BVSSprite::FindOwner(native->GetParent());
    context->PushObject(LegacySpriteCallback::NewReference(context, owner));
    return nullptr;
  }
  if (is(L"GetZPosition")) {
    if (count != 1) return BVSMessage::kArgumentCount;
    // Depth is returned as a real number without the coordinate scale, matching SetZPosition,
    // whereas GetPosition returns scaled integers.
    context->PushObject(BVSReal::Create(context, native->GetParameter().vDst[2]));
    return nullptr;
  }
  if (is(L"GetPosition")) {
    if (count != 1) return BVSMessage::kArgumentCount;
    BVSStructureInterface *point = CreateNamedStructure(context, L"Point");
    if (point == nullptr) return kMissingPointClass;
    const double scale = sprite->GetCoordinateScale();
    const MovenaGL::MGLSprite::Parameter &param = native->GetParameter();
    for (int axis = 0; axis < 2; ++axis) {
      const double value = param.vDst[axis];
      // At a scale of exactly 1 the fraction is cut off, so -2.7 gives -2. At other scales the
      // product is rounded, so 10.5 at 1.5 is 15.75 and gives 16. Rounding also lets a position
      // set by MovePosition come back unchanged: 7 / 1.5 is stored as a fraction, and a product
      // falling just short of 7 would be cut to 6.
      const int64_t integer = scale == 1.0 ? static_cast<int64_t>(std::trunc(value)) : RoundAway(value * scale);
      point->SetMemberInteger(axis == 0 ? L"x" : L"y", static_cast<int32_t>(integer));
    }
    context->PushObject(point->GetStructureObject());
    return nullptr;
  }
  if (is(L"SetVisible")) {
    if (count != 2) return BVSMessage::kArgumentCount;
    int32_t flag = 1;
    if (const char *failed = SpriteIntegerArgument(arguments, 1, 1, &flag)) return failed;
    native->SetVisible(flag != 0);
    return push(0);
  }
  if (is(L"MovePosition")) {
    if (count != 3) return BVSMessage::kArgumentCount;
    int32_t x = 0, y = 0;
    if (const char *failed = SpriteIntegerArgument(arguments, 1, 0, &x)) return failed;
    if (const char *failed = SpriteIntegerArgument(arguments, 2, 0, &y)) return failed;
    const double scale = sprite->GetCoordinateScale();
    // The inverse of GetPosition's scaling. Dividing by a double keeps the fraction, so 7 at a
    // scale of 1.5 is stored as about 4.667.
    native->SetPosition(x / scale, y / scale);
    return push(0);
  }
  if (is(L"GetTransparency") || is(L"GetPriority") || is(L"IsEnabled")) {
    if (count != 1 && count != 2) return BVSMessage::kArgumentCount;
    EWideString path;
    if (const char *failed = ItemPathArgument(context, arguments, 1, &path)) return failed;
    MovenaGL::MGLSprite *item = sprite->FindItem(TextOf(path));
    // An unknown item answers 0 for all three methods, which a script cannot tell from a
    // transparency or priority of 0 or from a disabled item.
    if (item == nullptr) return push(0);
    if (is(L"GetTransparency")) return push(item->GetParameter().nTransparency);
    if (is(L"GetPriority")) return push(item->GetPriority());
    return push(item->IsEnabled() ? -1 : 0);
  }
  // The value comes first and the optional path last, the reverse of SetSpriteText and
  // CheckButton.
  if (is(L"SetTransparency") || is(L"ChangePriority") || is(L"Enable")) {
    if (count != 2 && count != 3) return BVSMessage::kArgumentCount;
    int32_t value = 0;
    EWideString path;
    if (const char *failed = SpriteIntegerArgument(arguments, 1, 0, &value)) return failed;
    if (const char *failed = ItemPathArgument(context, arguments, 2, &path)) return failed;
    MovenaGL::MGLSprite *item = sprite->FindItem(TextOf(path));
    if (item != nullptr) {
      // Holds the property name for Enable; the other two branches replace it.
      const wchar_t *property = L"enabled";
      if (is(L"SetTransparency")) {
        item->SetTransparency(value);
        property = L"transparency";
      } else if (is(L"ChangePriority")) {
        item->ChangePriority(value);
        property = L"priority";
      } else {
        item->SetEnable(value != 0);
      }
      // Only a change addressed to an item by path is recorded as an item property. The script's
      // number is stored as given, so Enable with 5 records 5 although the native item receives
      // just true.
      if (path.GetLength() != 0) sprite->SetItemIntegerProperty(TextOf(path), property, value);
    }
    return push(0);
  }
  if (is(L"AddSprite")) {
    if (count != 3) return BVSMessage::kArgumentCount;
    // On failure the error text is returned and no result is pushed.
    if (const char *failed = AddSpriteMethod(sprite, arguments)) return failed;
    return push(0);
  }
  if (is(L"DetachSprite")) {
    if (count != 2) return BVSMessage::kArgumentCount;
    BVSSprite *child = SpriteArgument(arguments, 1);
    if (child == nullptr || child->GetNative() == nullptr) return kChildMustBeSprite;
    native->DetachChild(child->GetNative());
    return push(0);
  }
  if (is(L"DetachAllSprite")) {
    if (count != 1) return BVSMessage::kArgumentCount;
    BVSSprite::ReleaseNativeChildLinks(native);
    return push(0);
  }
  // Each name that IsPerformedName accepts has a branch above, so control does not get here
  // through InvokeMemberFunction.
  return nullptr;
}

// The names PerformSpriteMethod knows; any other falls to the not-connected text.
bool IsPerformedName(const wchar_t *name) {
  // Keep this list in step with the branches above. A branch whose name is absent here is never
  // reached and its method is reported as not connected; a name without a branch would return
  // success with no result pushed.
  static const wchar_t *const kPerformed[] = {
      L"EnableDynamicMode", L"GetInfo", L"GetImageInfo", L"SetBackColor", L"Refresh", L"UpdateRect",
      L"SetZPosition", L"GetSpriteID", L"SetSpriteID", L"GetSpriteText", L"IsButtonChecked",
      L"SetSpriteText", L"SetSpriteFontFace", L"SetSpriteImage", L"CheckButton", L"CreateSprite",
      L"Release", L"IsVisible", L"GetParent", L"GetZPosition", L"GetPosition", L"SetVisible",
      L"MovePosition", L"GetTransparency", L"GetPriority", L"IsEnabled", L"SetTransparency",
      L"ChangePriority", L"Enable", L"AddSprite", L"DetachSprite", L"DetachAllSprite"};
  for (const wchar_t *candidate : kPerformed) {
    if (std::wcscmp(name, candidate) == 0) return true;
  }
  return false;
}

}  // namespace

const wchar_t *BVSSprite::MethodName(int32_t index) {
  // An index outside the Sprite's own range gives null, including the indices that belong to the
  // base class.
  if (index < kFirstMethod || index > kLastMethod) return nullptr;
  return kSpriteMethodNames[index - kFirstMethod];
}

const char *BVSSprite::ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                             const wchar_t *name) {
  // A null name skips the search, which would otherwise compare against it, and is left to the
  // base class.
  if (name != nullptr) {
    for (int32_t i = 0; i <= kLastMethod - kFirstMethod; ++i) {
      if (std::wcscmp(name, kSpriteMethodNames[i]) == 0) {
        *functionIndex = kFirstMethod + i;
        return nullptr;
      }
    }
  }
  // Names not in the table are tried as inherited methods. The Sprite's table is searched first,
  // so a name present in both, such as a redefined one, resolves to the Sprite's index.
  return BVSResource::ResolveMemberFunction(context, functionIndex, name);
}

const char *BVSSprite::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                            ObjectList &arguments) {
  // Indices below the Sprite's range belong to the inherited methods.
  if (functionIndex <= kFirstMethod - 1) {
    return BVSResource::InvokeMemberFunction(context, functionIndex, arguments);
  }
  // With both ends of the range checked, MethodName below cannot return null, and the name
  // comparisons that follow rely on that.
  if (functionIndex > kLastMethod) return kInvalidSpriteMethodIndex;
  const wchar_t *name = MethodName(functionIndex);
  bool handled = false;
  // Callback setters are offered the call first, then the drawing methods, then the methods
  // performed here. The handled flag is needed because a null result means success and so cannot
  // also mean that the name was not recognised.
  const char *result = BVSSpriteObjects::LegacySpriteCallback::SetCallback(context, this, name, arguments, &handled);
  if (handled) return result;
  result = BVSSpriteObjects::CallDrawingMethod(context, this, name, arguments, &handled);
  if (handled) return result;
  // Taken only after the two handlers above have declined, so this hold does not cover them. It
  // lasts until the function returns, which keeps the system lock held throughout
  // PerformSpriteMethod.
  SpriteSystemLockHold hold;
  if (!IsPerformedName(name)) {
    // Sprite.<name> is not connected to the Android graphics backend
    EString text("Sprite.");
    text = EString::Concatenate(text, EString(name, -1));
    text = EString::ConcatSuffix(text, " is not connected to the Android graphics backend");
    // With an execution context, the message is handed over to it and its answer is returned.
    if (BVSContext *execution = BVSMemberCalls::ExecutionContextOf(context)) {
      return execution->SetErrorText(text);
    }
    // The local text dies on return, so a per-thread copy keeps the returned pointer valid. It
    // holds until the next such message on the same thread replaces it.
    static thread_local EString lastText;
    lastText = text;
    return lastText.GetText();
  }
  return PerformSpriteMethod(context, this, name, arguments);
}
