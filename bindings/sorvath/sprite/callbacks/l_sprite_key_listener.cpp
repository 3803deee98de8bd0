/*
 * Passes a sprite's key, character, composition and command events to handler methods of a script
 * object, and turns what the script returns into the bool the engine expects. Each event method
 * packs its arguments as script values, calls the handler by name through m_callback and reduces
 * the outcome with the same truth test. The two composition events that carry data go through a
 * fresh script object: the start event is filled by the script and copied back into the engine's
 * record, the string event is filled here before the call. The native at the end creates the
 * listener for a script object under construction.
 */
#include "bindings/sorvath/sprite/callbacks/l_sprite_key_listener.h"
#include "bindings/sorvath/sprite/callbacks/system_lock_scope.h"

#include <algorithm>
#include <cstring>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/frame/script_truth.h"
#include "bindings/sorvath/hosting/converters/style_converters.h"
#include "bindings/sorvath/hosting/scene/script_method_call.h"
#include "common/movenagl/object/mgl_object_hold.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_virtual_machine.h"

BSL_IMPLEMENT_RUNTIME_CLASS(Sorvath::LSpriteKeyListener, "Sorvath::LSpriteKeyListener", MovenaGL::MGLSpriteKeyListener)

namespace Sorvath {

// The scope ends with this body, before the members are destroyed, so whatever must be released
// under the lock has to be released here explicitly.
LSpriteKeyListener::~LSpriteKeyListener() {
  SystemLockScope hold;
  ReleaseReferencesNow();
}

namespace {

using MovenaGL::MGLSprite;

// A missing handler, a throw and a result that is not true all count as false, so an event is
// reported as handled only when the script says so.
bool Answer(const LScriptCallback::Outcome &outcome) {
  return outcome.called && !outcome.threw && IsTrueResult(outcome.result);
}

// The value is built from the bare pointer, so callers keep their LObjPtr alive across the script
// call. A null object gives an object type with a null class.
LValue ObjectValue(LObject *object) {
  return LValue(LType(LType::typeObject, 0, object != nullptr ? object->GetClass() : nullptr), object);
}

// A new instance of the class (null: none), one count for the caller.
LObjPtr NewInstance(LClass *cls) { return LObjPtr::Adopt(cls != nullptr ? cls->CreateInstance() : nullptr); }

}  // namespace

// Both classes are looked up once here. Where a lookup gives null, the matching composition event
// returns false without calling the script.
LSpriteKeyListener::LSpriteKeyListener(LContext &context, LObject *scriptObject)
    : m_callback(context, scriptObject),
      m_pVM(context.m_pVM),
      m_pStartClass(context.m_pVM->GetClassPathAs(U"RuxalTez4.InputStartComposition")),
      m_pCompositionClass(context.m_pVM->GetClassPathAs(U"RuxalTez4.InputCompositionString")) {}

bool LSpriteKeyListener::OnKeyDown(MGLSprite *sprite, uint32_t key, uint64_t flags) {
  // The key is widened without a sign, so 0xFFFFFFFF arrives as 4294967295. The flags pass through
  // a signed cast that keeps their bits, and the type tag marks them as unsigned.
  const LValue args[3] = {m_callback.SpriteValue(sprite), IntValue(LType::typeInt64, key),
                          IntValue(LType::typeUint64, static_cast<int64_t>(flags))};
  return Answer(m_callback.Call(U"onKeyDown", args, 3));
}

bool LSpriteKeyListener::OnKeyUp(MGLSprite *sprite, uint32_t key, uint64_t flags) {
  const LValue args[3] = {m_callback.SpriteValue(sprite), IntValue(LType::typeInt64, key),
                          IntValue(LType::typeUint64, static_cast<int64_t>(flags))};
  return Answer(m_callback.Call(U"onKeyUp", args, 3));
}

// A listener that cannot answer for a character swallows it.
bool LSpriteKeyListener::OnChar(MGLSprite *sprite, uint16_t character) {
  const LValue args[2] = {m_callback.SpriteValue(sprite), IntValue(LType::typeUint32, character)};
  const LScriptCallback::Outcome outcome = m_callback.Call(U"onChar", args, 2);
  if (!outcome.called || outcome.threw) return true;
  return IsTrueResult(outcome.result);
}

bool LSpriteKeyListener::OnStartComposition(MGLSprite *sprite, MovenaGL::MGLSpriteCompositionInfo *info) {
  if (m_pStartClass == nullptr || info == nullptr) return false;
  LObjPtr start = NewInstance(m_pStartClass);
  if (!start) return false;
  // The handler may let go of this listener's script object: the listener stays to the end of
  // this call, which fills the record from it.
  MovenaGL::MGLObjectHold hold(this);
  const LValue args[2] = {m_callback.SpriteValue(sprite), ObjectValue(start.Get())};
  if (!Answer(m_callback.Call(U"onStartComposition", args, 2))) return false;
  // Reached only after a true answer; until then the engine's record is untouched. Each bit marks
  // a field the script supplied: a point and a font without an area give 1 | 4 = 5, and rect keeps
  // its old content.
  info->flags = 0;
  if (const void *point = start->GetPointerAs(U"ptStart", 8)) {
    info->flags |= 1;
    std::memcpy(info->point, point, 8);
  }
  if (const void *area = start->GetPointerAs(U"rctArea", 16)) {
    info->flags |= 2;
    std::memcpy(info->rect, area, 16);
  }
  if (LObjPtr font = LObjPtr::Adopt(start->GetElementAs(U"fsFontStyle"))) {
    MovenaGL::MGLFontStyle style{};
    ConvertFontStyle(style, m_face, font.Get());
    info->flags |= 4;
    info->fontStyles = style.nStyles;
    info->fontSize = style.nSize;
    // The record reads a copy that outlives the listener, which may end with the hold above;
    // it lasts until the next answered start with a font on this thread.
    thread_local std::u32string answeredFace;
    answeredFace = m_face;
    info->fontFace = reinterpret_cast<const wchar_t *>(answeredFace.c_str());
  }
  return true;
}

bool LSpriteKeyListener::OnEndComposition(MGLSprite *sprite) {
  const LValue args[1] = {m_callback.SpriteValue(sprite)};
  return Answer(m_callback.Call(U"onEndComposition", args, 1));
}

bool LSpriteKeyListener::OnCompositionString(MGLSprite *sprite, const MovenaGL::MGLSpriteCompositionString *composition) {
  if (m_pCompositionClass == nullptr || composition == nullptr) return false;
  LObjPtr record = NewInstance(m_pCompositionClass);
  if (!record) return false;
  // The string within the engine's text, never past its end.
  std::u32string text;
  if (composition->result != nullptr) {
    const auto *all = reinterpret_cast<const char32_t *>(composition->result);
    const size_t size = std::char_traits<char32_t>::length(all);
    // With 5 characters, start 3 and length 10, this takes min(10, 5 - 3) = 2. The test on start
    // also keeps the unsigned subtraction from wrapping; a start at or past the end leaves the
    // text empty, and the handler is still called.
    if (composition->start < size) text.assign(all + composition->start, std::min<size_t>(composition->length, size - composition->start));
  }
  record->SetIntegerAs(U"nFlags", composition->flags);
  record->SetStringAs(U"strComposition", LString(text.c_str()));
  const LValue args[2] = {m_callback.SpriteValue(sprite), ObjectValue(record.Get())};
  return Answer(m_callback.Call(U"onCompositionString", args, 2));
}

bool LSpriteKeyListener::OnCommand(MGLSprite *sprite, const wchar_t *command, int64_t param, int64_t code,
                                   int32_t priority, bool overwritable) {
  LValue boolean;
  boolean.m_type = LType(LType::typeBoolean);
  boolean.m_value = overwritable ? 1 : 0;
  const LValue args[6] = {m_callback.SpriteValue(sprite),
                          StringValue(m_pVM, command),
                          IntValue(LType::typeInt64, param),
                          IntValue(LType::typeInt64, code),
                          IntValue(LType::typeInt32, priority),
                          boolean};
  return Answer(m_callback.Call(U"onCommand", args, 6));
}

SORVATH_NATIVE(RuxalTez4_SpriteKeyListener_init) {
  LNativeArgs args(context);
  // A second reader fetches the script object, so the reader inside args has not moved when
  // Construct runs.
  LArgumentReader peek(context);
  LObjPtr self = peek.NextObject();
  args.Construct<LSpriteKeyListener>(new LSpriteKeyListener(context, self.Get()));
}

namespace {

LNativeFuncEntry keyListenerNatives[] = {
    {U"RuxalTez4_SpriteKeyListener_<init>", &sorvath_func_RuxalTez4_SpriteKeyListener_init, nullptr},
};

// Initialised after the table above, since both stand in the same source file, so the loop meets
// finished entries.
const bool keyListenerRegistered = [] {
  for (LNativeFuncEntry &entry : keyListenerNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
