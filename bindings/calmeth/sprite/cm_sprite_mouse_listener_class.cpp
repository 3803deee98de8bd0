/*
 * Delivers a sprite's mouse events to the handlers of a script object and lets scripts query the
 * pointer records kept inside that object. CMSpriteMouseState is the engine side: its overrides
 * turn an event's values into script values and call a handler by name on the owner. The native
 * members are the script side and read the same records through Records, which holds the system
 * lock meanwhile. DeclareMembers joins the two by declaring a default for every handler name the
 * engine side calls. Handler names and argument order must therefore stay the same in both places.
 */
#include "bindings/calmeth/sprite/cm_sprite_mouse_listener_class.h"

#include <vector>

#include "bindings/calmeth/cm_structure_bytes.h"
#include "bindings/calmeth/sprite/cm_script_event_call.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/interpreter/cm_context.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "system/thread/system_locks.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMSpriteMouseListener, "Calmeth::CMSpriteMouseListener", CMGenericObject)
BSL_IMPLEMENT_RUNTIME_CLASS(CMSpriteMouseListenerClass, "Calmeth::CMSpriteMouseListenerClass", CMClass)

bool CMSpriteMouseState::Pointer(const wchar_t *handler, MovenaGL::MGLSprite *sprite, uint64_t flags, double x,
                                 double y) {
  // An event arrives with no script context of its own, so one is made on the owner's machine to
  // create the argument values.
  CMContext ctx(owner_->GetMachine(), nullptr);
  // The sprite is passed apart from the list, which follows the declared order after it: x, y,
  // then flags. The handler's boolean result goes back to the engine.
  return CallScriptHandler(owner_->GetMachine(), owner_, handler, sprite,
                           {ctx.NewNumber(x), ctx.NewNumber(y), ctx.NewInteger(static_cast<int64_t>(flags), 7)});
}

bool CMSpriteMouseState::OnMouseMove(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) {
  // The record is brought up to date first, so a handler that asks for this pointer's position
  // gets the one of this very move.
  GetPointerState(flags, x, y);
  return Pointer(L"onMouseMove", sprite, flags, x, y);
}

void CMSpriteMouseState::OnMouseLeave(MovenaGL::MGLSprite *sprite, uint64_t flags) {
  // The base class handles the leave before the script hears of it. The override replaces that
  // handling, so without this call it would not run at all.
  MGLSpriteMouseStateListener::OnMouseLeave(sprite, flags);
  CMContext ctx(owner_->GetMachine(), nullptr);
  CallScriptHandler(owner_->GetMachine(), owner_, L"onMouseLeave", sprite,
                    {ctx.NewInteger(static_cast<int64_t>(flags), 7)});
}

bool CMSpriteMouseState::OnMouseWheel(MovenaGL::MGLSprite *sprite, int32_t delta, uint64_t flags, double x,
                                      double y) {
  CMContext ctx(owner_->GetMachine(), nullptr);
  // The wheel has its own argument list, with the delta ahead of the position, so it can't go
  // through Pointer.
  return CallScriptHandler(owner_->GetMachine(), owner_, L"onMouseWheel", sprite,
                           {ctx.NewInteger(delta, 7), ctx.NewNumber(x), ctx.NewNumber(y),
                            ctx.NewInteger(static_cast<int64_t>(flags), 7)});
}

// Defines one override per button event, each differing only in the handler name. A new event
// needs a line here, a declaration in the class and its name in the list in DeclareMembers.
#define RUXAL_CM_POINTER_HANDLER(Engine, Script)                                                         \
  bool CMSpriteMouseState::Engine(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) {     \
    return Pointer(Script, sprite, flags, x, y);                                                         \
  }
RUXAL_CM_POINTER_HANDLER(OnLButtonDown, L"onLButtonDown")
RUXAL_CM_POINTER_HANDLER(OnLButtonUp, L"onLButtonUp")
RUXAL_CM_POINTER_HANDLER(OnLButtonDblClk, L"onLButtonDblClk")
RUXAL_CM_POINTER_HANDLER(OnRButtonDown, L"onRButtonDown")
RUXAL_CM_POINTER_HANDLER(OnRButtonUp, L"onRButtonUp")
RUXAL_CM_POINTER_HANDLER(OnRButtonDblClk, L"onRButtonDblClk")
RUXAL_CM_POINTER_HANDLER(OnMButtonDown, L"onMButtonDown")
RUXAL_CM_POINTER_HANDLER(OnMButtonUp, L"onMButtonUp")
RUXAL_CM_POINTER_HANDLER(OnMButtonDblClk, L"onMButtonDblClk")
RUXAL_CM_POINTER_HANDLER(AfterLButtonDown, L"afterLButtonDown")
RUXAL_CM_POINTER_HANDLER(AfterLButtonUp, L"afterLButtonUp")
RUXAL_CM_POINTER_HANDLER(AfterLButtonDblClk, L"afterLButtonDblClk")
RUXAL_CM_POINTER_HANDLER(AfterRButtonDown, L"afterRButtonDown")
RUXAL_CM_POINTER_HANDLER(AfterRButtonUp, L"afterRButtonUp")
RUXAL_CM_POINTER_HANDLER(AfterRButtonDblClk, L"afterRButtonDblClk")
RUXAL_CM_POINTER_HANDLER(AfterMButtonDown, L"afterMButtonDown")
RUXAL_CM_POINTER_HANDLER(AfterMButtonUp, L"afterMButtonUp")
RUXAL_CM_POINTER_HANDLER(AfterMButtonDblClk, L"afterMButtonDblClk")
#undef RUXAL_CM_POINTER_HANDLER

// Copies take the members only: no records, no sprite.
CMObject *CMSpriteMouseListener::Clone(CMContext *ctx) {
  // Without a context the copy stays on this object's machine. The copy starts with a link count
  // of 0 and a state that names the copy as owner, so its events run its own handlers.
  auto *copy = new CMSpriteMouseListener(GetClassField(), ctx != nullptr ? ctx->GetMachine() : machine_);
  copy->CloneMembersFrom(ctx, *this);
  return copy;
}

CMObject *CMSpriteMouseListener::CloneDeep(CMContext *ctx) {
  auto *copy = new CMSpriteMouseListener(GetClassField(), ctx != nullptr ? ctx->GetMachine() : machine_);
  // Differs from Clone only in how members are taken over: they are duplicated rather than cloned.
  copy->DuplicateMembersFrom(ctx, *this);
  return copy;
}

namespace mouse_members {

using MovenaGL::MGLSpriteMouseStateListener;

// The records of `this`, read under the sprite lock the input thread writes them under.
class Records {
 public:
  // Resolves `this` and then takes the lock. When `this` is not a mouse listener, it raises,
  // leaves the state null and takes no lock, so callers must test Get() before they use anything
  // else.
  Records(CMContext *ctx, CMObject *self) {
    auto *listener = BSLCast<CMSpriteMouseListener>(self != nullptr ? self->Dereference() : nullptr);
    if (listener == nullptr) {
      RaiseOnce(ctx, L"this が SpriteMouseStateListener ではありません");
      return;
    }
    state_ = &listener->GetState();
    if (SSystem::SystemLock != nullptr) SSystem::SystemLock->Lock(-1);
  }
  ~Records() {
    // Mirrors the constructor: a null state means the lock was never taken and must not be
    // released.
    if (state_ != nullptr && SSystem::SystemLock != nullptr) SSystem::SystemLock->Unlock();
  }
  Records(const Records &) = delete;
  Records &operator=(const Records &) = delete;
  MGLSpriteMouseStateListener *Get() const { return state_; }
  const MGLSpriteMouseStateListener::PointerState *At(int64_t i) const {
    // The index is checked as a 64-bit value before it is narrowed. Otherwise 4294967296 would
    // become 0 and name the first record. A negative or too large index gives null.
    return i >= 0 && i < state_->GetStateCount() ? state_->GetStateAt(static_cast<uint32_t>(i)) : nullptr;
  }

 private:
  MGLSpriteMouseStateListener *state_ = nullptr;
};

CMObject *GetPointerCount(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  Records records(ctx, self);
  return records.Get() != nullptr ? ctx->NewInteger(records.Get()->GetStateCount(), 7) : nullptr;
}

CMObject *FindMouseIndexById(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Records records(ctx, self);
  if (records.Get() == nullptr) return nullptr;
  // A negative id becomes a large unsigned value, so -1 turns into 0xFFFFFFFF and ends up as "not
  // found" below.
  const auto id = static_cast<uint32_t>(CMNativeArguments(arguments, count).GetInteger(0));
  // Records hold 16-bit ids: a wider one names no pointer (the engine's lookup would mask it).
  return ctx->NewInteger(id <= 0xFFFF ? records.Get()->FindStateIndex(id) : -1, 7);
}

CMObject *GetMousePointAt(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Records records(ctx, self);
  if (records.Get() == nullptr) return nullptr;
  const auto *state = records.At(CMNativeArguments(arguments, count).GetInteger(0));
  // An index without a record gives the script null, not a point at (0, 0), which could be a real
  // position.
  if (state == nullptr) return nullptr;
  uint8_t *bytes = nullptr;
  CMObject *point = NewStructureResult(ctx, L"Vector2D", bytes);
  if (bytes != nullptr) {
    // A Vector2D is two 4-byte floats, x at offset 0 and y at 4, so the record's values are
    // narrowed here.
    StoreFloat(bytes, static_cast<float>(state->x));
    StoreFloat(bytes + 4, static_cast<float>(state->y));
  }
  return point;
}

CMObject *IsLButtonDownAt(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Records records(ctx, self);
  if (records.Get() == nullptr) return nullptr;
  const auto *state = records.At(CMNativeArguments(arguments, count).GetInteger(0));
  // An index without a record reads as "not down" and raises nothing, unlike a wrong `this`, which
  // gives null.
  return ctx->NewBoolean(state != nullptr && state->left != 0);
}

CMObject *IsRButtonDownAt(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Records records(ctx, self);
  if (records.Get() == nullptr) return nullptr;
  const auto *state = records.At(CMNativeArguments(arguments, count).GetInteger(0));
  return ctx->NewBoolean(state != nullptr && state->right != 0);
}

CMObject *EnumerateLDownPoints(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  // Filled under the lock and used after it: the inner block ends the lock before the script array
  // is allocated, so the input thread doesn't wait for that.
  std::vector<float> points;
  {
    Records records(ctx, self);
    if (records.Get() == nullptr) return nullptr;
    for (uint32_t i = 0; i < records.Get()->GetStateCount(); ++i) {
      const auto *state = records.Get()->GetStateAt(i);
      // Only pointers with the left button down are kept, in record order. An entry's place in the
      // result is thus not its record index.
      if (state == nullptr || state->left == 0) continue;
      points.push_back(static_cast<float>(state->x));
      points.push_back(static_cast<float>(state->y));
    }
  }
  // Each point takes two floats, so 6 floats make 3 elements. With no button down the script gets
  // an array of length 0.
  CMObject *array = ctx->NewStructure(L"Vector2D", points.size() / 2);
  if (!points.empty()) {
    if (uint8_t *at = ViewBytes(array, points.size() * 4)) StoreFloats(at, points.data(), static_cast<int>(points.size()));
  }
  return array;
}

// The default for the boolean handlers: a script class that doesn't override one answers false to
// the event.
CMObject *NoHandler(CMContext *ctx, void *, CMObject *, CMObject **, uint32_t) { return ctx->NewBoolean(false); }
CMObject *NoLeaveHandler(CMContext *, void *, CMObject *, CMObject **, uint32_t) { return nullptr; }

CMObject *GetMouseID(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  // Keeps the low 16 bits, the width of the ids in the records: 0x12345 gives 0x2345.
  return ctx->NewInteger(CMNativeArguments(arguments, count).GetInteger(0) & 0xFFFF, 7);
}

}  // namespace mouse_members

void CMSpriteMouseListenerClass::DeclareMembers(CMContext *ctx) {
  namespace m = mouse_members;
  // The template is a full listener, so it carries its own state and machine; the machine is null
  // when there is no context.
  SetInstanceTemplate(ctx, new CMSpriteMouseListener(this, ctx != nullptr ? ctx->GetMachine() : nullptr));
  CMNativeDeclarer declare(ctx, this);
  declare.Method(L"getPointerCount", L"int", L"", &m::GetPointerCount, kNativeConst);
  declare.Method(L"findMouseIndexById", L"int", L"int idMouse", &m::FindMouseIndexById, kNativeConst);
  declare.Method(L"getMousePointAt", L"Vector2D", L"int i", &m::GetMousePointAt, kNativeConst);
  declare.Method(L"isLButtonDownAt", L"boolean", L"int i", &m::IsLButtonDownAt, kNativeConst);
  declare.Method(L"isRButtonDownAt", L"boolean", L"int i", &m::IsRButtonDownAt, kNativeConst);
  declare.Method(L"enumerateLDownPoints", L"Vector2D", L"", &m::EnumerateLDownPoints, kNativeConst);
  const wchar_t *pointer = L"Sprite sprite, double xPos, double yPos, long nFlags";
  // Declared as replaceable methods with a native default, so the call by name finds a method even
  // when the script defines none.
  declare.Method(L"onMouseMove", L"boolean", pointer, &m::NoHandler);
  declare.Method(L"onMouseLeave", nullptr, L"Sprite sprite, long nFlags", &m::NoLeaveHandler);
  declare.Method(L"onMouseWheel", L"boolean", L"Sprite sprite, int zDelta, double xPos, double yPos, long nFlags",
                 &m::NoHandler);
  // These names must match the strings given to RUXAL_CM_POINTER_HANDLER letter for letter, as the
  // call is made by name.
  for (const wchar_t *name :
       {L"onLButtonDown", L"onLButtonUp", L"onLButtonDblClk", L"onRButtonDown", L"onRButtonUp", L"onRButtonDblClk",
        L"onMButtonDown", L"onMButtonUp", L"onMButtonDblClk", L"afterLButtonDown", L"afterLButtonUp",
        L"afterLButtonDblClk", L"afterRButtonDown", L"afterRButtonUp", L"afterRButtonDblClk", L"afterMButtonDown",
        L"afterMButtonUp", L"afterMButtonDblClk"}) {
    declare.Method(name, L"boolean", pointer, &m::NoHandler);
  }
  // Declared as a function, not a method: it works on its argument alone and needs no listener.
  declare.Function(L"getMouseID", L"int", L"long nFlags", &m::GetMouseID);
}

}  // namespace Calmeth
