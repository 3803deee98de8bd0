// RuxalTez4.MessageSprite: the message style, the character atlas, adding and showing message
// text over time, and what the laid-out message tells back.
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/sprite/callbacks/system_lock_scope.h"
#include "bindings/sorvath/sprite/held_sprite_this.h"
#include "bindings/sorvath/sprite/message_style_converter.h"
#include "bindings/sorvath/sprite/sprite_record.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLSpriteMessage;
using SpriteLock = MovenaGL::SpriteLists::LockScope;

// GetClassPathAs is given this path on each getMessageStyle call, so the literal must stay equal
// to the script class's full path, outer class included.
constexpr char32_t kMessageStyleClass[] = U"RuxalTez4.MessageSprite.MessageStyle";

// Looks `this` up without holding it. That is enough only while the caller keeps a SystemLockScope
// open until its last use of the sprite, as setMessageSpeedRatio does; natives that do not need a
// HeldSpriteThis.
MGLSpriteMessage *This(LNativeArgs &args) { return args.NeedEngineObject<MGLSpriteMessage>(); }
// Changes only the pointer's type and converts nothing, so it relies on wchar_t having the width
// of the string's own characters. The result points into text's buffer and must not be used after
// that LString is gone.
const wchar_t *Wide(const LString &text) { return reinterpret_cast<const wchar_t *>(text.c_str()); }

// Body of the natives that take no arguments and return nothing. The operation is a template
// argument, so each instance has the plain native signature and needs no table of its own.
template <void (MGLSpriteMessage::*Operation)()>
void PlainCall(LContext &context) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMessage> held(args);
  // With no sprite behind `this` the null exception is already raised, and the operation is
  // skipped.
  if (MGLSpriteMessage *message = held.Get()) (message->*Operation)();
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_MessageSprite_init) {
  LNativeArgs args(context);
  // HeldSpriteThis has no place here: the script object is only now being given its sprite, so
  // there is nothing to look up or hold before this call.
  args.Construct<MGLSpriteMessage>(new MGLSpriteMessage());
}

// From the engine's defaults, not the sprite's style; the sprite copies what it keeps.
SORVATH_NATIVE(RuxalTez4_MessageSprite_setMessageStyle) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMessage> held(args);
  MGLSpriteMessage *message = held.Get();
  if (message == nullptr) return;
  LObjPtr structure = args.Reader().NextObject();
  // Checked before any setter runs, so a null structure leaves the sprite's style as it was.
  if (!structure) {
    ThrowNullPointer(context);
    return;
  }
  MGLSpriteMessage::MessageStyle style;
  // The converted style points into this storage, so it has to stay alive until both setters below
  // have returned.
  LMessageStyleStorage storage;
  ConvertMessageStyle(style, storage, structure.Get());
  message->SetMessageStyle(style);
  // The view action has a setter of its own. When the structure has no "viewAction" member, style
  // still carries the default one, and this call puts that default in place of the sprite's former
  // view action.
  message->SetViewActionStyle(style.viewAction);
}

SORVATH_NATIVE(RuxalTez4_MessageSprite_getMessageStyle) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMessage> held(args);
  MGLSpriteMessage *message = held.Get();
  if (message == nullptr) return;
  LClass *cls = context.m_pVM->GetClassPathAs(kMessageStyleClass);
  // Adopt takes over the reference that CreateInstance hands out, so it is released when the
  // native ends. An unknown class or a failed creation leaves made null.
  LObjPtr made = LObjPtr::Adopt(cls != nullptr ? cls->CreateInstance() : nullptr);
  if (made) {
    MGLSpriteMessage::MessageStyle style;
    message->GetMessageStyle(&style);
    // Fetched after the main style, so the values from the view action's own getter are the ones
    // that reach the script.
    message->GetViewActionStyle(&style.viewAction);
    ConvertMessageStyleBack(made.Get(), style);
  }
  // Has to run while made still holds its reference. When no instance could be made, the script
  // receives null.
  ReturnObject(context, made.Get());
}

SORVATH_NATIVE(RuxalTez4_MessageSprite_setCharacterAtlas) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMessage> held(args);
  MGLSpriteMessage *message = held.Get();
  if (message == nullptr) return;
  // Read in separate statements because the order matters: width comes first in the script's
  // argument list, and inside a single call C++ would not fix which of the two is read first.
  const int32_t width = args.NextInt32();
  const int32_t height = args.NextInt32();
  message->SetCharacterAtlas(width, height);
}

// This and the next two natives differ only in the engine operation; none of them sets a result.
SORVATH_NATIVE(RuxalTez4_MessageSprite_releaseCharacterAtlas) { PlainCall<&MGLSpriteMessage::ReleaseCharacterAtlas>(context); }
SORVATH_NATIVE(RuxalTez4_MessageSprite_clearMessage) { PlainCall<&MGLSpriteMessage::ClearMessage>(context); }
SORVATH_NATIVE(RuxalTez4_MessageSprite_flushMessage) { PlainCall<&MGLSpriteMessage::FlushMessage>(context); }

SORVATH_NATIVE(RuxalTez4_MessageSprite_isMessagePending) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMessage> held(args);
  // The result is set only when there is a sprite; otherwise the pending null exception is the
  // outcome.
  if (MGLSpriteMessage *message = held.Get()) context.SetResultBoolean(message->IsMessagePending());
}

SORVATH_NATIVE(RuxalTez4_MessageSprite_setMessageSpeedRatio) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSpriteMessage *message = This(args);
  if (message == nullptr) return;
  // Taken from the arguments before the sprite lock, so that lock covers just the one assignment.
  const int32_t ratio = args.NextInt32();
  // Always the second lock, after the system lock above; leaving the scope releases them in
  // reverse order. Taking them the other way round elsewhere could deadlock.
  SpriteLock hold(message, __LINE__);  // the tick reads it
  message->SetMessageSpeedRatio(ratio);
}

// The text as it is, markup characters included.
SORVATH_NATIVE(RuxalTez4_MessageSprite_addMessageText) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMessage> held(args);
  MGLSpriteMessage *message = held.Get();
  if (message == nullptr) return;
  // Kept in a named local because Wide only borrows its characters for the call below.
  const LString text = args.Reader().NextString();
  message->AddMessageText(Wide(text));
}

SORVATH_NATIVE(RuxalTez4_MessageSprite_addMessageXML) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMessage> held(args);
  MGLSpriteMessage *message = held.Get();
  if (message == nullptr) return;
  const LString markup = args.Reader().NextString();
  // Same path as addMessageText, except that the engine's XML entry reads the markup instead of
  // taking it as plain characters.
  message->AddMessageXML(Wide(markup));
}

SORVATH_NATIVE(RuxalTez4_MessageSprite_verticalAlignmentMessage) {
  PlainCall<&MGLSpriteMessage::VerticalAlignmentMessage>(context);
}

SORVATH_NATIVE(RuxalTez4_MessageSprite_getNextMessagePoint) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMessage> held(args);
  MGLSpriteMessage *message = held.Get();
  if (message == nullptr) return;
  // Zeroed first, so the script gets 0, 0 if the engine writes no point. The two int32 values go
  // back as one 8-byte block.
  int32_t point[2] = {0, 0};
  message->GetNextMessagePoint(point);
  ReturnCopy(context, point, sizeof(point));
}

SORVATH_NATIVE(RuxalTez4_MessageSprite_getCircumscribedRect) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMessage> held(args);
  MGLSpriteMessage *message = held.Get();
  if (message == nullptr) return;
  // These starting values stand only if the engine writes no rectangle; the last two members then
  // lie below the first two.
  MovenaGL::MGLSpriteRect rect = {0, 0, -1, -1};
  message->GetCircumscribedRect(&rect);
  // The engine's rectangle is turned into the script's own layout first; copying rect directly
  // would tie scripts to the engine's struct.
  const ScriptRect written = ScriptRectOf(rect);
  ReturnCopy(context, &written, sizeof(written));
}

SORVATH_NATIVE(RuxalTez4_MessageSprite_getMessageCharacterCount) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMessage> held(args);
  if (MGLSpriteMessage *message = held.Get()) {
    // Going through uint32_t first widens the count without a sign: a 32-bit value of -1 would
    // reach the script as 4294967295, not as -1.
    context.SetResultInteger(static_cast<int64_t>(static_cast<uint32_t>(message->GetMessageCharacterCount())));
  }
}

SORVATH_NATIVE(RuxalTez4_MessageSprite_getPlainText) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMessage> held(args);
  MGLSpriteMessage *message = held.Get();
  if (message == nullptr) return;
  // The local owns the characters that the next line passes on, so it must not be reduced to a
  // bare pointer.
  SSystem::SString text = message->GetPlainText();
  ReturnString(context, text.GetWideCharArray());
}

namespace {

// Ties the script's native names to the functions above; a native left out of this table is not
// registered here. The constructor's script name ends in "<init>", which cannot be part of a C++
// identifier, hence the different function name.
LNativeFuncEntry messageNatives[] = {
    {U"RuxalTez4_MessageSprite_<init>", &sorvath_func_RuxalTez4_MessageSprite_init, nullptr},
    {U"RuxalTez4_MessageSprite_setMessageStyle", &sorvath_func_RuxalTez4_MessageSprite_setMessageStyle, nullptr},
    {U"RuxalTez4_MessageSprite_getMessageStyle", &sorvath_func_RuxalTez4_MessageSprite_getMessageStyle, nullptr},
    {U"RuxalTez4_MessageSprite_setCharacterAtlas", &sorvath_func_RuxalTez4_MessageSprite_setCharacterAtlas, nullptr},
    {U"RuxalTez4_MessageSprite_releaseCharacterAtlas", &sorvath_func_RuxalTez4_MessageSprite_releaseCharacterAtlas, nullptr},
    {U"RuxalTez4_MessageSprite_clearMessage", &sorvath_func_RuxalTez4_MessageSprite_clearMessage, nullptr},
    {U"RuxalTez4_MessageSprite_flushMessage", &sorvath_func_RuxalTez4_MessageSprite_flushMessage, nullptr},
    {U"RuxalTez4_MessageSprite_isMessagePending", &sorvath_func_RuxalTez4_MessageSprite_isMessagePending, nullptr},
    {U"RuxalTez4_MessageSprite_setMessageSpeedRatio", &sorvath_func_RuxalTez4_MessageSprite_setMessageSpeedRatio, nullptr},
    {U"RuxalTez4_MessageSprite_addMessageText", &sorvath_func_RuxalTez4_MessageSprite_addMessageText, nullptr},
    {U"RuxalTez4_MessageSprite_addMessageXML", &sorvath_func_RuxalTez4_MessageSprite_addMessageXML, nullptr},
    {U"RuxalTez4_MessageSprite_verticalAlignmentMessage", &sorvath_func_RuxalTez4_MessageSprite_verticalAlignmentMessage, nullptr},
    {U"RuxalTez4_MessageSprite_getNextMessagePoint", &sorvath_func_RuxalTez4_MessageSprite_getNextMessagePoint, nullptr},
    {U"RuxalTez4_MessageSprite_getCircumscribedRect", &sorvath_func_RuxalTez4_MessageSprite_getCircumscribedRect, nullptr},
    {U"RuxalTez4_MessageSprite_getMessageCharacterCount", &sorvath_func_RuxalTez4_MessageSprite_getMessageCharacterCount, nullptr},
    {U"RuxalTez4_MessageSprite_getPlainText", &sorvath_func_RuxalTez4_MessageSprite_getPlainText, nullptr},
};

// The flag exists only so that its initializer runs during static initialization and registers the
// whole table. Each registration object dies at the end of its loop step, while the entries
// themselves live as long as the program, so the table must stay static.
const bool messageRegistered = [] {
  for (LNativeFuncEntry &entry : messageNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
