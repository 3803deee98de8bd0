/*
 * Implements the script's MessageSprite, a Sprite whose native MessageBridge lays out text and
 * reveals it over time. ResolveMemberFunction turns a method name into an index, and
 * InvokeMemberFunction holds the sprite system lock while it checks the arguments and works on the
 * bridge. Beside the bridge the object keeps the message text it reports to the session hook, a
 * continuation for output spread over several calls, and a copy of the style with its own strings.
 * Creating a canvas and releasing the media both drop the text and the continuation along with the
 * native glyphs.
 */
#include "bindings/lindrel/objects/message/bvs_message_sprite.h"

#include <algorithm>
#include <cwchar>
#include <new>
#include <string>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "bindings/lindrel/objects/resources/bvs_resource_manager.h"
#include "bindings/lindrel/objects/session_hooks.h"
#include "bindings/lindrel/objects/sprite/sprite_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/structures/bvs_structure_interface.h"
#include "lindrel/runtime/structures/member_calls.h"
#include "system/platform/port_log.h"
#include "lindrel/runtime/objects/script_type_part.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMessageSprite, "BVSMessageSprite", BVSSprite)

namespace {

using BVSSpriteObjects::SpriteSystemLockHold;

// A name's position is its method number: entry i resolves to kFirstMessageMethod + i and runs
// case i in InvokeMemberFunction, so SetFontFace, entry 11, runs case 11. New names belong at the
// end, with kLastMessageMethod raised to match.
const wchar_t *const kMessageMethodNames[] = {
    L"CreateMessage",      L"OutputMessage",     L"FlushMessage",          L"ClearMessage",
    L"IsMessagePending",   L"AttachMessageStyle", L"SetDefaultMsgSpeed",   L"SetMessageEffect",
    L"SetShadowTransparency", L"SetFontBordering", L"SetFontStyle",        L"SetFontFace",
    L"SetFontColor",       L"GetCursorPos",      L"MoveCursorPos",         L"GetCharacterCount",
    L"GetMessageRect"};
// Catches a missing or extra name at compile time, but not two names in the wrong order.
static_assert(sizeof kMessageMethodNames / sizeof kMessageMethodNames[0] ==
              BVSMessageSprite::kLastMessageMethod - BVSMessageSprite::kFirstMessageMethod + 1);

const char kInvalidMessageMethodIndex[] = "Invalid MessageSprite method index";
const char kAttachRequiresResourceManager[] = "AttachMessageStyle requires ResourceManager";
const char kMissingPointClass[] = "Missing Point class";
const char kMissingRectClass[] = "Missing Rect class";
constexpr char kMessageLogTag[] = "KestrinVantle";

// Gives null when the services have no execution context; the callers report that as a missing
// class.
BVSStructureInterface *CreateNamedStructure(BVSContextServices *context, const wchar_t *name) {
  BVSContext *execution = BVSMemberCalls::ExecutionContextOf(context);
  return execution != nullptr ? execution->CreateStructureByName(name) : nullptr;
}

}  // namespace

// ---- the bridge ----

void BVSMessageSprite::MessageBridge::Refresh() {
  // The matrix is only a place for the call to write to; what matters here is whether the legacy
  // drawing rules apply.
  MovenaGL::MGLAffine affine = MovenaGL::kMGLIdentityAffine;
  const bool legacy = BVSSpriteObjects::ComputeLegacyDrawRect(this, &affine, nullptr, -1);
  MovenaGL::MGLSprite::PostUpdate(nullptr);
  if (legacy) {
    // Under the legacy rules the parent is marked for redrawing as well as the sprite itself.
    if (MovenaGL::MGLSprite *parent = GetParent()) parent->PostUpdate(nullptr);
  }
}

void BVSMessageSprite::MessageBridge::OnTimer(uint32_t elapsed) {
  // The refresh below runs after the script's timer handler, which may let go of the sprite.
  MovenaGL::MGLObjectHold hold(this);
  // Compared after the base timer has run, so a tick that reveals nothing more causes no redraw.
  const uint32_t before = GetTimeShown();
  LegacyCallbackSprite::OnTimer(elapsed);
  if (GetTimeShown() != before) Refresh();
}

// Asks for a refresh when the glyph count or the time shown has changed since the last buffer
// update. Both are remembered as they were on entry, so a change made during the base update is
// noticed next time.
void BVSMessageSprite::MessageBridge::UpdateBufferImage(int32_t view) {
  const int64_t count = GetItemCount();
  const int32_t shown = static_cast<int32_t>(GetTimeShown());
  if (count != lastGlyphCount || shown != lastDisplayTime) Refresh();
  LegacyCallbackSprite::UpdateBufferImage(view);
  lastGlyphCount = count;
  lastDisplayTime = shown;
}

void BVSMessageSprite::MessageBridge::RedrawLaidOutText() { Refresh(); }

// ---- the object ----

BVSMessageSprite::BVSMessageSprite() : BVSSprite(new MessageBridge()) {
  SpriteSystemLockHold hold;
  MessageBridge *native = GetBridge();
  native->SetPaged(true);
  MovenaGL::MGLSpriteMessage::MessageStyle style;
  native->GetMessageStyle(&style);
  // The pen starts at the top left of the writable rectangle, so the first glyph falls inside the
  // area.
  style.context.penX = writableRect.left;
  style.context.penY = writableRect.top;
  style.context.rectWritable = writableRect;
  native->SetMessageStyle(style);
  // Taken after the style is set, so the copy already has this pen and rectangle.
  TakeStyleCopy();
}

BVSMessageSprite::~BVSMessageSprite() {
  SpriteSystemLockHold hold;
  styleManagerRef.SetReference(nullptr, nullptr);
  // An empty report removes this sprite's text from the hook while native_, which identifies it,
  // still exists; the base class is destroyed only after this body.
  BVSScriptObjects::ReportMessageText(native_, nullptr, 0);
}

// The style read from the bridge holds bare string pointers. Their text is copied into the
// object's own strings and the pointers are then aimed at those, so the copy doesn't depend on the
// bridge's strings. The three strings must not be changed later without setting the pointers
// again.
void BVSMessageSprite::TakeStyleCopy() {
  GetBridge()->GetMessageStyle(&styleCopy);
  styleFace = SSystem::SString(styleCopy.font.strFace != nullptr ? styleCopy.font.strFace : L"");
  styleRubyFace = SSystem::SString(styleCopy.fontRuby.strFace != nullptr ? styleCopy.fontRuby.strFace : L"");
  styleProhibition =
      SSystem::SString(styleCopy.context.strProhibition != nullptr ? styleCopy.context.strProhibition : L"");
  styleCopy.font.strFace = styleFace.GetWideCharArray();
  styleCopy.fontRuby.strFace = styleRubyFace.GetWideCharArray();
  styleCopy.context.strProhibition = styleProhibition.GetWideCharArray();
}

const wchar_t *BVSMessageSprite::GetTypeName() const { return L"MessageSprite"; }

BVSObject *BVSMessageSprite::IsTypeOf(const wchar_t *name) {
  if (name != nullptr && std::wcscmp(name, L"MessageSprite") == 0) return this;
  return BVSSprite::IsTypeOf(name);
}

BVSObject *BVSMessageSprite::Duplicate() {
  auto *copy = new (std::nothrow) BVSMessageSprite();
  if (copy == nullptr) return nullptr;
  // A half-made copy is deleted, so the caller gets either a complete duplicate or null.
  if (copy->CopyFrom(this) != nullptr) {
    delete copy;
    return nullptr;
  }
  return copy;
}

void BVSMessageSprite::ReportText() {
  // The hook takes 32-bit characters, and the cast below is valid only where wchar_t has that
  // size; elsewhere the build stops here.
  static_assert(sizeof(wchar_t) == sizeof(std::uint32_t));
  BVSScriptObjects::ReportMessageText(native_, reinterpret_cast<const std::uint32_t *>(messageText.c_str()),
                                      messageText.size());
}

// Lets go of everything tied to the message before the Sprite releases its own media. The skin is
// detached from the bridge before styleManager and the script reference are dropped, so the bridge
// doesn't point at a manager that may be gone.
const char *BVSMessageSprite::ReleaseMedia() {
  SpriteSystemLockHold hold;
  ClearNative();
  GetBridge()->AttachSkin(nullptr);
  styleManager.reset();
  ForgetMessageText();
  outputContinuation.Reset();
  styleManagerRef.SetReference(nullptr, nullptr);
  BVSScriptObjects::ReportMessageText(native_, nullptr, 0);
  return BVSSprite::ReleaseMedia();
}

// ---- operations ----

void BVSMessageSprite::ClearNative() {
  // Only the native glyphs go; callers that also want the recorded text dropped call
  // ForgetMessageText themselves.
  GetBridge()->ClearMessage();
  GetBridge()->Refresh();
}

void BVSMessageSprite::FlushNative() {
  GetBridge()->FlushMessage();
  GetBridge()->Refresh();
}

// Makes a 32-bit canvas and starts an empty message on it. Returns 0, 3 for a size outside 1 to
// 16384, or the code CreateBuffer gave. rect may be null; otherwise it holds left, top, right and
// bottom.
int32_t BVSMessageSprite::CreateMessage(int32_t width, int32_t height, const int32_t *rect, bool bottomLimitedArg) {
  SpriteSystemLockHold hold;
  if (width < 1 || width > 16384 || height < 1 || height > 16384) {
    kestrin::platform::sdl::LogMessage(4, kMessageLogTag, "Legacy Message CreateMessage invalid canvas %dx%d", width,
                                       height);
    return 3;
  }
  ClearNative();
  MessageBridge *native = GetBridge();
  // On failure the old writable rectangle and recorded text stay, although the native glyphs have
  // already been cleared.
  if (const int32_t failed = native->CreateBuffer(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0,
                                                  32, 0, false, false, 1)) {
    return failed;
  }
  ForgetMessageText();
  outputContinuation.Reset();
  RecordCreatedImage(1, width, height);
  if (rect != nullptr) {
    // Unless the bottom is limited, 32767 replaces it so that text can run on below the given
    // rectangle.
    writableRect = {rect[0], rect[1], rect[2], bottomLimitedArg ? rect[3] : 32767};
  } else {
    // Right is inclusive: a canvas 640 wide gives 0 to 639.
    writableRect = {0, 0, width - 1, 32767};
  }
  bottomLimited = bottomLimitedArg;
  native->SetStyleWritableRect(writableRect);
  // Cleared again now that the new rectangle is in the style.
  ClearNative();
  LogState("create", 0, 0);
  return 0;
}

int32_t BVSMessageSprite::SetDefaultSpeed(int32_t speed, int32_t fade, int32_t ratio) {
  SpriteSystemLockHold hold;
  // Both factors are 32-bit, so the product is formed in 64 bits. A refused call changes nothing.
  if (speed < 0 || fade < 0 || ratio < 0 || int64_t{speed} * ratio >= (int64_t{1} << 40)) return 3;
  defaultSpeed = speed;
  defaultFade = fade;
  speedRatio = ratio;
  // The ratio is in 256ths: speed 40 with ratio 256 stays 40 ms per character, and with ratio 128
  // it becomes 20.
  GetBridge()->OutputAction().msecPerChar = static_cast<int32_t>((int64_t{speed} * ratio) >> 8);
  GetBridge()->OutputAction().msecFade = fade;
  return 0;
}

// Changes only the face, passing the current style flags and size back in. A null face is passed
// as an empty name.
int32_t BVSMessageSprite::SelectFontFace(const wchar_t *face) {
  MovenaGL::MGLSpriteMessage *native = GetBridge();
  return native->SelectOutputFont(native->GetFontStyle().nStyles, native->GetFontStyle().nSize,
                                  SSystem::SString(face != nullptr ? face : L""));
}

void BVSMessageSprite::LogState(const char *word, size_t inputLength, size_t consumed) {
  MessageBridge *native = GetBridge();
  MovenaGL::MGLImageBufferInfo info{};
  MovenaGL::MGLImageObject *image = native->GetImage();
  // Without an image, or when its information can't be read, the canvas is logged as 0x0.
  if (image == nullptr || image->GetImageInfo(&info) != 0) info = MovenaGL::MGLImageBufferInfo{};
  std::string face;
  if (const wchar_t *text = native->GetFontStyle().strFace) {
    // Cuts the face name to 79 characters and writes '?' for each one outside ASCII, which keeps
    // the log line short and plain.
    for (; *text != 0 && face.size() < 79; ++text) face += *text < 0x80 ? static_cast<char>(*text) : '?';
  }
  const MovenaGL::MGLLetteringContext &context = native->OutputContext();
  const MovenaGL::MGLSprite::Parameter &param = native->GetParameter();
  kestrin::platform::sdl::LogMessage(
      2, kMessageLogTag,
      "Legacy Message %s native=%p input=%zu consumed=%zu glyphs=%zu canvas=%dx%d rect=%d,%d,%d,%d cursor=%d,%d "
      "font=%s/%d flags=%u ink=%08x visible=%d transparency=%u pos=%.1f,%.1f parent=%p time=%u/%u speed=%u "
      "fade=%u",
      word, static_cast<void *>(native), inputLength, consumed, static_cast<size_t>(native->GetItemCount()),
      static_cast<int>(info.width), static_cast<int>(info.height), context.rectWritable.left,
      context.rectWritable.top, context.rectWritable.right, context.rectWritable.bottom, context.penX, context.penY,
      face.c_str(), static_cast<int>(native->GetFontStyle().nSize), native->GetFontStyle().nStyles,
      native->GetDecoration().rgbaBody, native->IsVisible() ? 1 : 0, static_cast<unsigned>(param.nTransparency),
      param.vDst[0], param.vDst[1], static_cast<void *>(native->GetParent()), native->GetTimeShown(),
      native->GetTimeEnd(), static_cast<unsigned>(native->OutputAction().msecPerChar),
      static_cast<unsigned>(native->OutputAction().msecFade));
  // Adds a second line for the first glyph, if there is one, to show where the text really starts.
  if (const MovenaGL::MGLSpriteMessage::MessageItem *first = native->GetItem(0)) {
    MovenaGL::MGLImageBufferInfo glyph{};
    if (first->image == nullptr || first->image->GetImageInfo(&glyph) != 0) glyph = MovenaGL::MGLImageBufferInfo{};
    kestrin::platform::sdl::LogMessage(2, kMessageLogTag,
                                       "Legacy Message glyph native=%p first=%dx%d at=%d,%d offset=%d,%d start=%u",
                                       static_cast<void *>(native), static_cast<int>(glyph.width),
                                       static_cast<int>(glyph.height), first->position[0], first->position[1],
                                       first->offset[0], first->offset[1], first->timeStart);
  }
}

// ---- the method table ----

const char *BVSMessageSprite::ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                                    const wchar_t *name) {
  // The message's own names are tried first, so one that the Sprite also had would be answered
  // here.
  if (name != nullptr) {
    for (int32_t i = 0; i <= kLastMessageMethod - kFirstMessageMethod; ++i) {
      if (std::wcscmp(name, kMessageMethodNames[i]) == 0) {
        *functionIndex = kFirstMessageMethod + i;
        return nullptr;
      }
    }
  }
  return BVSSprite::ResolveMemberFunction(context, functionIndex, name);
}

const char *BVSMessageSprite::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                                   ObjectList &arguments) {
  // Passed on before the lock is taken here; the Sprite's call looks after itself.
  if (functionIndex < kFirstMessageMethod) return BVSSprite::InvokeMemberFunction(context, functionIndex, arguments);
  if (functionIndex > kLastMessageMethod) return kInvalidMessageMethodIndex;
  using BVSSpriteObjects::SpriteIntegerArgument;
  using BVSSpriteObjects::SpriteRealArgument;
  SpriteSystemLockHold hold;
  MessageBridge *native = GetBridge();
  // A call without arguments therefore has a count of 1, and CreateMessage(640, 480) has 3.
  const uint32_t count = arguments.count;  // the receiver is entry 0
  auto push = [context](int64_t value) { return BVSSprite::PushIntegerResult(context, value); };
  switch (functionIndex - kFirstMessageMethod) {
    case 0: {  // CreateMessage
      if (count < 3 || count > 5) return BVSMessage::kArgumentCount;
      int32_t width = 1, height = 1, limited = 0;
      if (const char *failed = SpriteIntegerArgument(arguments, 1, 1, &width)) return failed;
      if (const char *failed = SpriteIntegerArgument(arguments, 2, 1, &height)) return failed;
      if (const char *failed = SpriteIntegerArgument(arguments, 4, 0, &limited)) return failed;
      BVSStructure *rect = count >= 4 ? BVSSpriteObjects::SpriteStructureArgument(arguments, 3, L"Rect") : nullptr;
      // The defaults of a Rect's right and bottom; a width the canvas check refuses must not
      // overflow here first.
      const auto last = [](int32_t size) {
        return static_cast<int32_t>(std::max<int64_t>(int64_t{size} - 1, INT32_MIN));
      };
      // Used when the Rect lacks a right or bottom member: a 640 by 480 canvas gives 639 and 479.
      int32_t values[4] = {0, 0, last(width), last(height)};
      if (rect != nullptr) {
        values[0] = rect->GetMemberInteger(L"left", 0);
        values[1] = rect->GetMemberInteger(L"top", 0);
        values[2] = rect->GetMemberInteger(L"right", values[2]);
        values[3] = rect->GetMemberInteger(L"bottom", values[3]);
      }
      // Without a Rect, null is passed instead of these defaults, and CreateMessage chooses the
      // rectangle itself.
      return push(CreateMessage(width, height, rect != nullptr ? values : nullptr, limited != 0));
    }
    case 1: {  // OutputMessage
      if (count != 2) return BVSMessage::kArgumentCount;
      EWideString text;
      if (const char *failed = BVSSpriteObjects::SpriteStringArgument(context, arguments, 1, L"", &text)) return failed;
      const std::wstring script = text.GetText() != nullptr ? text.GetText() : L"";
      // Begin decides which part of the script's text is shown in this call, and Finish turns the
      // amount consumed from that part into the number the script gets. Both must see the same
      // script text.
      const BVSTranslation::TranslationContinuation::Step step = outputContinuation.Begin(script);
      uint32_t consumed = 0;
      if (const char *failed = OutputMessage(step.shown, &consumed)) {
        // A failed output must not leave a half-finished continuation for the next call to pick
        // up.
        outputContinuation.Reset();
        return failed;
      }
      const int64_t result = outputContinuation.Finish(step, script, consumed);
      ReportText();
      return push(result);
    }
    case 2:  // FlushMessage
      if (count != 1) return BVSMessage::kArgumentCount;
      FlushNative();
      return push(0);
    case 3:  // ClearMessage
      if (count != 1) return BVSMessage::kArgumentCount;
      ClearNative();
      ForgetMessageText();
      ReportText();
      return push(0);
    case 4:  // IsMessagePending
      if (count != 1) return BVSMessage::kArgumentCount;
      // Pending means that the time shown hasn't reached the end of the text; the script's true is
      // -1.
      return push(native->GetTimeShown() < native->GetTimeEnd() ? -1 : 0);
    case 5: {  // AttachMessageStyle
      if (count != 3) return BVSMessage::kArgumentCount;
      BVSObject *object = BVSSpriteObjects::SpriteArgumentObject(arguments, 1);
      auto *manager = AsScriptNative<BVSResourceManager>(object, L"ResourceManager");
      if (manager == nullptr) return kAttachRequiresResourceManager;
      EWideString name;
      if (const char *failed = BVSSpriteObjects::SpriteStringArgument(context, arguments, 2, L"", &name)) return failed;
      const int32_t result = AttachStyleManager(manager->GetSharedSkin(), name.GetText());
      // The reference is replaced only after a successful attach, so a refused one keeps the
      // earlier manager.
      if (result == 0) styleManagerRef.SetReference(manager, context);
      return push(result);
    }
    case 6: {  // SetDefaultMsgSpeed
      if (count != 3 && count != 4) return BVSMessage::kArgumentCount;
      int32_t speed = 0, fade = 0, ratio = 256;
      if (const char *failed = SpriteIntegerArgument(arguments, 1, 0, &speed)) return failed;
      if (const char *failed = SpriteIntegerArgument(arguments, 2, 0, &fade)) return failed;
      if (const char *failed = SpriteIntegerArgument(arguments, 3, 256, &ratio)) return failed;
      return push(SetDefaultSpeed(speed, fade, ratio));
    }
    case 7: {  // SetMessageEffect
      if (count > 6) return BVSMessage::kArgumentCount;
      // Defaults for the move x and y, zoom x and y, and rotation: no move, full size, no turn.
      // Each entry is both the default and the place for the result, and nothing reaches the
      // bridge until all five have been read.
      double values[5] = {0, 0, 1.0, 1.0, 0};
      for (uint32_t i = 0; i < 5; ++i) {
        if (const char *failed = SpriteRealArgument(arguments, i + 1, values[i], &values[i])) return failed;
      }
      MovenaGL::MGLSpriteMessage::ViewActionStyle &action = native->OutputAction();
      action.vMove[0] = static_cast<float>(values[0]);
      action.vMove[1] = static_cast<float>(values[1]);
      action.vZoom[0] = static_cast<float>(values[2]);
      action.vZoom[1] = static_cast<float>(values[3]);
      action.zRotation = static_cast<float>(values[4]);
      return push(0);
    }
    case 8: {  // SetShadowTransparency
      if (count > 2) return BVSMessage::kArgumentCount;
      int32_t t = 256;
      if (const char *failed = SpriteIntegerArgument(arguments, 1, 256, &t)) return failed;
      // Transparency runs opposite to alpha: 0 gives 255, 128 gives 127 and 256 gives 0. Values
      // outside 0 to 256 are held to the nearer end.
      const uint32_t alpha = t < 0 ? 255u : t > 256 ? 0u : static_cast<uint32_t>(((256 - t) * 255) >> 8);
      uint32_t &shadow = native->OutputDecoration().rgbaShadow;
      // Only the top byte changes, so the shadow keeps its colour.
      shadow = (shadow & 0x00FFFFFFu) | (alpha << 24);
      return push(0);
    }
    case 9: {  // SetFontBordering
      if (count > 2) return BVSMessage::kArgumentCount;
      int32_t on = 0;
      if (const char *failed = SpriteIntegerArgument(arguments, 1, 0, &on)) return failed;
      MovenaGL::MGLLetteringDecoration &decoration = native->OutputDecoration();
      if (on != 0) {
        decoration.nFlags |= MovenaGL::MGLLetteringDecoration::flagBorder;
        decoration.widthBorder = 2;
      } else {
        // Only the flag is cleared; the width stays, and turning the border on sets it to 2 again.
        decoration.nFlags &= ~uint32_t{MovenaGL::MGLLetteringDecoration::flagBorder};
      }
      return push(0);
    }
    case 10: {  // SetFontStyle
      if (count > 2) return BVSMessage::kArgumentCount;
      EWideString name;
      if (const char *failed = BVSSpriteObjects::SpriteStringArgument(context, arguments, 1, L"", &name)) return failed;
      // ApplyStyle returns null on success. Its error isn't raised as a script failure; the script
      // just gets 1.
      return push(ApplyStyle(name.GetText()) == nullptr ? 0 : 1);
    }
    case 11: {  // SetFontFace
      if (count != 2) return BVSMessage::kArgumentCount;
      EWideString face;
      if (const char *failed = BVSSpriteObjects::SpriteStringArgument(context, arguments, 1, L"", &face)) return failed;
      return push(SelectFontFace(face.GetText()));
    }
    case 12: {  // SetFontColor
      if (count != 2 && count != 3) return BVSMessage::kArgumentCount;
      int32_t body = -1, shadow = 0;
      if (const char *failed = SpriteIntegerArgument(arguments, 1, -1, &body)) return failed;
      if (const char *failed = SpriteIntegerArgument(arguments, 2, 0, &shadow)) return failed;
      MovenaGL::MGLLetteringDecoration &decoration = native->OutputDecoration();
      // The top byte of each colour is kept, so this call can't undo SetShadowTransparency. The
      // default body of -1 becomes FFFFFF, white, and 0xFF112233 sets only 112233.
      decoration.rgbaBody = (decoration.rgbaBody & 0xFF000000u) | (static_cast<uint32_t>(body) & 0x00FFFFFFu);
      decoration.rgbaShadow = (decoration.rgbaShadow & 0xFF000000u) | (static_cast<uint32_t>(shadow) & 0x00FFFFFFu);
      return push(0);
    }
    case 13: {  // GetCursorPos
      if (count != 1) return BVSMessage::kArgumentCount;
      BVSStructureInterface *point = CreateNamedStructure(context, L"Point");
      if (point == nullptr) return kMissingPointClass;
      point->SetMemberInteger(L"x", native->OutputContext().penX);
      point->SetMemberInteger(L"y", native->OutputContext().penY);
      context->PushObject(point->GetStructureObject());
      return nullptr;
    }
    case 14: {  // MoveCursorPos
      if (count != 3) return BVSMessage::kArgumentCount;
      int32_t x = 0, y = 0;
      if (const char *failed = SpriteIntegerArgument(arguments, 1, 0, &x)) return failed;
      if (const char *failed = SpriteIntegerArgument(arguments, 2, 0, &y)) return failed;
      // The position is stored as given, without being held to the writable rectangle.
      native->OutputContext().penX = x;
      native->OutputContext().penY = y;
      return push(0);
    }
    case 15:  // GetCharacterCount
      if (count != 1) return BVSMessage::kArgumentCount;
      return push(native->GetItemCount());
    // The range check above leaves only number 16 for this case.
    default: {  // GetMessageRect
      if (count != 1) return BVSMessage::kArgumentCount;
      BVSStructureInterface *rect = CreateNamedStructure(context, L"Rect");
      if (rect == nullptr) return kMissingRectClass;
      // Starts as an empty rectangle, right and bottom being inclusive. The call's result isn't
      // checked, so if it writes nothing the script receives 0, 0, -1, -1.
      MovenaGL::MGLSpriteRect text{0, 0, -1, -1};
      native->GetCircumscribedRect(&text);
      rect->SetMemberInteger(L"left", text.left);
      rect->SetMemberInteger(L"top", text.top);
      rect->SetMemberInteger(L"right", text.right);
      rect->SetMemberInteger(L"bottom", text.bottom);
      context->PushObject(rect->GetStructureObject());
      return nullptr;
    }
  }
}
