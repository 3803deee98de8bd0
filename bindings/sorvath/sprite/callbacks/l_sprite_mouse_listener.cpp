/*
 * Passes a sprite's pointer events to the script and lets the script read the pointer records
 * back. Except for the wheel, an event goes first to the base state listener, which keeps the
 * records, and only then to the script's method, so a handler that asks for a position or a button
 * sees its own event already applied. The natives further down that take a listener read the same
 * records under the system lock, which input dispatch also holds. The table at the end registers
 * the natives while the program's statics are being initialised.
 */
#include "bindings/sorvath/sprite/callbacks/l_sprite_mouse_listener.h"

#include <cstring>
#include <vector>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/frame/script_truth.h"
#include "bindings/sorvath/hosting/scene/script_method_call.h"
#include "bindings/sorvath/sprite/callbacks/system_lock_scope.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

BSL_IMPLEMENT_RUNTIME_CLASS(Sorvath::LSpriteMouseListener, "Sorvath::LSpriteMouseListener",
                            MovenaGL::MGLSpriteMouseStateListener)

namespace Sorvath {

// The references go in the destructor's body, while m_callback is still a live member; left to the
// base destructor, a sprite could still point at a listener whose callback is already destroyed.
// The callback's own destructor takes the lock again afterwards.
LSpriteMouseListener::~LSpriteMouseListener() {
  SystemLockScope hold;
  ReleaseReferencesNow();
}

namespace {

using MovenaGL::MGLSprite;
using MovenaGL::MGLSpriteMouseStateListener;
using State = MGLSpriteMouseStateListener::PointerState;

// The answer of a call: false for a missing method or a throw.
bool Answer(const LScriptCallback::Outcome &outcome) {
  // The result is looked at only when the call ran to its end; in the other cases it is just the
  // default value of Outcome.
  return outcome.called && !outcome.threw && IsTrueResult(outcome.result);
}

}  // namespace

bool LSpriteMouseListener::AskPointer(const char32_t *name, MGLSprite *sprite, uint64_t flags, double x, double y) {
  // The script gets the flags last, although the engine passes them before the point. The cast to
  // int64 keeps all 64 bits, and the type tag tells the script to read them as unsigned.
  const LValue args[4] = {m_callback.SpriteValue(sprite), RealValue(x), RealValue(y),
                          IntValue(LType::typeUint64, static_cast<int64_t>(flags))};
  // The script may drop the last count of its object during the call, and this listener with it.
  // Answer reads only the returned outcome, so no member may be touched from here on.
  return Answer(m_callback.Call(name, args, 4));
}

bool LSpriteMouseListener::OnMouseMove(MGLSprite *sprite, uint64_t flags, double x, double y) {
  // The base comes first for two reasons: the script must find the record up to date, and after
  // the script call this listener may no longer exist. The button overrides below keep the same
  // order.
  MGLSpriteMouseStateListener::OnMouseMove(sprite, flags, x, y);
  return AskPointer(U"onMouseMove", sprite, flags, x, y);
}

// A leave has no point and no answer to give, so the outcome is dropped: a missing method changes
// nothing, and a throw is still reported by Call.
void LSpriteMouseListener::OnMouseLeave(MGLSprite *sprite, uint64_t flags) {
  MGLSpriteMouseStateListener::OnMouseLeave(sprite, flags);
  const LValue args[2] = {m_callback.SpriteValue(sprite), IntValue(LType::typeUint64, static_cast<int64_t>(flags))};
  m_callback.Call(U"onMouseLeave", args, 2);
}

// The wheel leaves the pointer records as they are, so it goes straight to the script. The delta
// is passed as a signed 32-bit value and keeps its direction.
bool LSpriteMouseListener::OnMouseWheel(MGLSprite *sprite, int32_t delta, uint64_t flags, double x, double y) {
  const LValue args[5] = {m_callback.SpriteValue(sprite), IntValue(LType::typeInt32, delta), RealValue(x), RealValue(y),
                          IntValue(LType::typeUint64, static_cast<int64_t>(flags))};
  return Answer(m_callback.Call(U"onMouseWheel", args, 5));
}

bool LSpriteMouseListener::OnButtonDown(MGLSprite *sprite, uint64_t flags, double x, double y) {
  MGLSpriteMouseStateListener::OnButtonDown(sprite, flags, x, y);
  return AskPointer(U"onButtonDown", sprite, flags, x, y);
}

bool LSpriteMouseListener::OnButtonUp(MGLSprite *sprite, uint64_t flags, double x, double y) {
  MGLSpriteMouseStateListener::OnButtonUp(sprite, flags, x, y);
  return AskPointer(U"onButtonUp", sprite, flags, x, y);
}

bool LSpriteMouseListener::OnButtonDblClk(MGLSprite *sprite, uint64_t flags, double x, double y) {
  MGLSpriteMouseStateListener::OnButtonDblClk(sprite, flags, x, y);
  return AskPointer(U"onButtonDblClk", sprite, flags, x, y);
}

bool LSpriteMouseListener::AfterButtonDown(MGLSprite *sprite, uint64_t flags, double x, double y) {
  MGLSpriteMouseStateListener::AfterButtonDown(sprite, flags, x, y);
  return AskPointer(U"afterButtonDown", sprite, flags, x, y);
}

bool LSpriteMouseListener::AfterButtonUp(MGLSprite *sprite, uint64_t flags, double x, double y) {
  MGLSpriteMouseStateListener::AfterButtonUp(sprite, flags, x, y);
  return AskPointer(U"afterButtonUp", sprite, flags, x, y);
}

bool LSpriteMouseListener::AfterButtonDblClk(MGLSprite *sprite, uint64_t flags, double x, double y) {
  MGLSpriteMouseStateListener::AfterButtonDblClk(sprite, flags, x, y);
  return AskPointer(U"afterButtonDblClk", sprite, flags, x, y);
}

// The natives. The pointer records change on the thread that dispatches input, under the
// system lock: they are read under it too.

namespace {

// Callers return at once on null and set no result of their own.
LSpriteMouseListener *This(LNativeArgs &args) { return args.NeedEngineObject<LSpriteMouseListener>(); }

// The record at a script index (compared without sign), or null.
const State *StateAt(LSpriteMouseListener &listener, int64_t index) {
  // One comparison covers both ends: -1 becomes 18446744073709551615, which is beyond the count
  // like any index that is too large. The cut to 32 bits comes only after this check.
  const auto at = static_cast<uint64_t>(index);
  return at < listener.GetStateCount() ? listener.GetStateAt(static_cast<uint32_t>(at)) : nullptr;
}

// The index of the first record of that id; -1 for none. Records hold ids of 16 bits, so an id
// outside them matches nothing (it is not cut to its low bits).
int64_t IndexOfId(LSpriteMouseListener &listener, int32_t id) {
  // Without the range check an id of 65537, cut to 16 bits, would match the record of id 1. The -1
  // can go straight to StateAt, which answers null for it.
  return id >= 0 && id <= 0xFFFF ? listener.FindStateIndex(static_cast<uint32_t>(id)) : -1;
}

// The caller holds the system lock, since state points into the listener's records. For null the
// script's 16 bytes stay untouched and the answer is false.
void CopyPoint(LContext &context, const State *state, void *at) {
  if (state != nullptr) {
    const double xy[2] = {state->x, state->y};
    std::memcpy(at, xy, sizeof(xy));
  }
  context.SetResultBoolean(state != nullptr);
}

}  // namespace

// This and the next two natives only take apart the flags of an event and need no listener. Flags
// of 0x01020003 give button 2 (bits 16 to 23), mouse 3 (bits 0 to 15) and true for touch (bit 24).
SORVATH_NATIVE(RuxalTez4_SpriteMouseListener_getButtonID) {
  LNativeArgs args(context);
  context.SetResultInteger(static_cast<int64_t>((static_cast<uint64_t>(args.NextInt64()) >> 16) & 0xFF));
}

SORVATH_NATIVE(RuxalTez4_SpriteMouseListener_getMouseID) {
  LNativeArgs args(context);
  context.SetResultInteger(static_cast<int64_t>(static_cast<uint64_t>(args.NextInt64()) & 0xFFFF));
}

SORVATH_NATIVE(RuxalTez4_SpriteMouseListener_isFromTouch) {
  LNativeArgs args(context);
  context.SetResultBoolean(((static_cast<uint64_t>(args.NextInt64()) >> 24) & 1) != 0);
}

SORVATH_NATIVE(RuxalTez4_SpriteMouseListener_init) {
  LNativeArgs args(context);
  // A separate reader fetches the object under construction, so args keeps its own place for
  // Construct. The listener stores the pointer uncounted: the script object owns the listener, and
  // a count back would keep both alive for ever.
  LArgumentReader peek(context);
  LObjPtr self = peek.NextObject();
  args.Construct<LSpriteMouseListener>(new LSpriteMouseListener(context, self.Get()));
}

SORVATH_NATIVE(RuxalTez4_SpriteMouseListener_getPointerCount) {
  LNativeArgs args(context);
  LSpriteMouseListener *listener = This(args);
  if (listener == nullptr) return;
  SystemLockScope hold;
  // The count holds only while the lock does. A record may be gone by the script's next call,
  // which is why the natives that take an index check it again.
  context.SetResultInteger(listener->GetStateCount());
}

SORVATH_NATIVE(RuxalTez4_SpriteMouseListener_findMouseIndexById) {
  LNativeArgs args(context);
  LSpriteMouseListener *listener = This(args);
  if (listener == nullptr) return;
  const int32_t id = args.NextInt32();
  SystemLockScope hold;
  context.SetResultInteger(IndexOfId(*listener, id));
}

SORVATH_NATIVE(RuxalTez4_SpriteMouseListener_getMousePointAt) {
  LNativeArgs args(context);
  LSpriteMouseListener *listener = This(args);
  if (listener == nullptr) return;
  const int64_t index = args.NextInt64();
  void *at = args.NeedPointer(16);
  if (at == nullptr) return;
  SystemLockScope hold;
  CopyPoint(context, StateAt(*listener, index), at);
}

SORVATH_NATIVE(RuxalTez4_SpriteMouseListener_getMousePointAs) {
  LNativeArgs args(context);
  LSpriteMouseListener *listener = This(args);
  if (listener == nullptr) return;
  const int32_t id = args.NextInt32();
  void *at = args.NeedPointer(16);
  if (at == nullptr) return;
  SystemLockScope hold;
  // The id is turned into an index and the record is read within one hold of the lock, so the
  // index cannot go stale in between. An unknown id gives -1, then null, then false.
  CopyPoint(context, StateAt(*listener, IndexOfId(*listener, id)), at);
}

SORVATH_NATIVE(RuxalTez4_SpriteMouseListener_isLButtonDownAt) {
  LNativeArgs args(context);
  LSpriteMouseListener *listener = This(args);
  if (listener == nullptr) return;
  const int64_t index = args.NextInt64();
  SystemLockScope hold;
  const State *state = StateAt(*listener, index);
  // False means either that the button is up or that there is no such record; the script cannot
  // tell the two apart.
  context.SetResultBoolean(state != nullptr && state->left != 0);
}

SORVATH_NATIVE(RuxalTez4_SpriteMouseListener_isRButtonDownAt) {
  LNativeArgs args(context);
  LSpriteMouseListener *listener = This(args);
  if (listener == nullptr) return;
  const int64_t index = args.NextInt64();
  SystemLockScope hold;
  const State *state = StateAt(*listener, index);
  context.SetResultBoolean(state != nullptr && state->right != 0);
}

SORVATH_NATIVE(RuxalTez4_SpriteMouseListener_getLDownPointsCount) {
  LNativeArgs args(context);
  LSpriteMouseListener *listener = This(args);
  if (listener == nullptr) return;
  SystemLockScope hold;
  int64_t down = 0;
  for (uint32_t i = 0; i < listener->GetStateCount(); ++i) down += listener->GetStateAt(i)->left != 0 ? 1 : 0;
  context.SetResultInteger(down);
}

SORVATH_NATIVE(RuxalTez4_SpriteMouseListener_enumerateLDownPoints) {
  LNativeArgs args(context);
  LSpriteMouseListener *listener = This(args);
  if (listener == nullptr) return;
  // The points are gathered under the lock and handed to the script after it is released, so the
  // script's copy is made without holding up input.
  std::vector<double> points;
  {
    SystemLockScope hold;
    for (uint32_t i = 0; i < listener->GetStateCount(); ++i) {
      const State *state = listener->GetStateAt(i);
      if (state->left == 0) continue;
      points.push_back(state->x);
      points.push_back(state->y);
    }
  }
  // With no left button down the script gets null, not an empty block.
  if (points.empty()) {
    ReturnObject(context, nullptr);
    return;
  }
  // The block holds x and y in turn: pointers down at (10, 20) and (30, 40) give 10, 20, 30, 40,
  // which is 32 bytes.
  ReturnCopy(context, points.data(), points.size() * sizeof(double));
}

namespace {

// A native is registered under its name only through a row here. The constructor's script name has
// angle brackets, so its function is called init instead.
LNativeFuncEntry mouseListenerNatives[] = {
    {U"RuxalTez4_SpriteMouseListener_getButtonID", &sorvath_func_RuxalTez4_SpriteMouseListener_getButtonID, nullptr},
    {U"RuxalTez4_SpriteMouseListener_getMouseID", &sorvath_func_RuxalTez4_SpriteMouseListener_getMouseID, nullptr},
    {U"RuxalTez4_SpriteMouseListener_isFromTouch", &sorvath_func_RuxalTez4_SpriteMouseListener_isFromTouch, nullptr},
    {U"RuxalTez4_SpriteMouseListener_<init>", &sorvath_func_RuxalTez4_SpriteMouseListener_init, nullptr},
    {U"RuxalTez4_SpriteMouseListener_getPointerCount", &sorvath_func_RuxalTez4_SpriteMouseListener_getPointerCount, nullptr},
    {U"RuxalTez4_SpriteMouseListener_findMouseIndexById", &sorvath_func_RuxalTez4_SpriteMouseListener_findMouseIndexById, nullptr},
    {U"RuxalTez4_SpriteMouseListener_getMousePointAt", &sorvath_func_RuxalTez4_SpriteMouseListener_getMousePointAt, nullptr},
    {U"RuxalTez4_SpriteMouseListener_getMousePointAs", &sorvath_func_RuxalTez4_SpriteMouseListener_getMousePointAs, nullptr},
    {U"RuxalTez4_SpriteMouseListener_isLButtonDownAt", &sorvath_func_RuxalTez4_SpriteMouseListener_isLButtonDownAt, nullptr},
    {U"RuxalTez4_SpriteMouseListener_isRButtonDownAt", &sorvath_func_RuxalTez4_SpriteMouseListener_isRButtonDownAt, nullptr},
    {U"RuxalTez4_SpriteMouseListener_getLDownPointsCount", &sorvath_func_RuxalTez4_SpriteMouseListener_getLDownPointsCount, nullptr},
    {U"RuxalTez4_SpriteMouseListener_enumerateLDownPoints", &sorvath_func_RuxalTez4_SpriteMouseListener_enumerateLDownPoints, nullptr},
};

// The constant exists only so that its initialiser runs. It must stay below the table, because
// statics of one source file are initialised in order. The loop takes references, so the table's
// own entries are registered and not copies that die with each pass.
const bool mouseListenerRegistered = [] {
  for (LNativeFuncEntry &entry : mouseListenerNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
