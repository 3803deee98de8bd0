// `Sprite`'s operations on a descendant named by an id path: the engine looks the sprite up
// and acts on it under this sprite's lock; an id that names nothing is no error.
#include "bindings/calmeth/cm_structure_bytes.h"
#include "bindings/calmeth/sprite/cm_sprite_access.h"
#include "bindings/calmeth/sprite/cm_sprite_members.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/interpreter/cm_context.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace Calmeth {
namespace sprite_members {

using MovenaGL::MGLSprite;

namespace {

// `this` and the id path of a by-id method; the path's wide text lives as long as this. The
// sprite lock is taken first and held for the call (see CMSpriteLockScope).
class ById {
 public:
  // Members initialise in declaration order, not in the order written here: the lock is taken,
  // then the arguments are wrapped, then `this` is resolved, and last the path is read from the
  // wrapped arguments. Moving a declaration below would change that order.
  ById(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count)
      : args_(arguments, count), sprite_(SpriteThis(ctx, self)), path_(args_.GetTextOrEmpty(0)) {}

  // Null when `self` resolves to no sprite. The constructor reports nothing, so each method below
  // tests this before its engine call and hands back null instead of a value.
  MGLSprite *Sprite() const { return sprite_; }
  const wchar_t *Path() { return path_.GetWideCharArray(); }
  // Index 0 is the id path, so a method's own arguments start at 1. The engine calls take 32-bit
  // values; a wider number keeps only its low 32 bits, so 4294967297 would arrive as 1.
  int32_t Integer(uint32_t i) const { return static_cast<int32_t>(args_.GetInteger(i)); }
  bool Boolean(uint32_t i) const { return args_.GetBoolean(i); }
  // Returns the text by value. Callers that pass a bare wide pointer to the engine first keep the
  // string in a local, which holds the characters for the length of the call.
  SSystem::SString Text(uint32_t i) const { return args_.GetTextOrEmpty(i); }

 private:
  // Declared first: taken before `this` is resolved.
  CMSpriteLockScope lock_;
  // Has to stay above path_, whose initialiser reads argument 0 through it.
  CMNativeArguments args_;
  // Resolved under lock_ and used only while it is held. Destruction runs in reverse order, so the
  // path text goes first and the lock is released last.
  MGLSprite *sprite_;
  SSystem::SString path_;
};

// The 64-bit parameter widens whatever the caller passes: a signed 32-bit value keeps its sign, an
// unsigned one is filled with zeros. The caller's type therefore decides whether a script sees a
// negative number.
CMObject *Long(CMContext *ctx, int64_t value) { return ctx->NewInteger(value, 7); }

}  // namespace

// Null means that `this` is no sprite, which differs from a boolean false. `call` lives to the end
// of the function, so the result object is also made under the lock.
CMObject *IsSpriteVisible(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ById call(ctx, self, arguments, count);
  return call.Sprite() != nullptr ? ctx->NewBoolean(call.Sprite()->IsSpriteVisible(call.Path())) : nullptr;
}

CMObject *SetSpriteVisible(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ById call(ctx, self, arguments, count);
  if (call.Sprite() != nullptr) call.Sprite()->SetSpriteVisible(call.Path(), call.Boolean(1));
  return nullptr;
}

CMObject *GetSpritePriority(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ById call(ctx, self, arguments, count);
  return call.Sprite() != nullptr ? Long(ctx, call.Sprite()->GetSpritePriority(call.Path())) : nullptr;
}

CMObject *ChangeSpritePriority(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ById call(ctx, self, arguments, count);
  // The priority stays signed on its way through Integer, so a negative one such as -5 reaches the
  // engine unchanged.
  if (call.Sprite() != nullptr) call.Sprite()->ChangeSpritePriority(call.Path(), call.Integer(1));
  return nullptr;
}

CMObject *GetSpriteTransparency(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ById call(ctx, self, arguments, count);
  if (call.Sprite() == nullptr) return nullptr;
  // The cast makes Long widen without a sign: if all 32 bits are set, the script gets 4294967295
  // and not -1.
  return Long(ctx, static_cast<uint32_t>(call.Sprite()->GetSpriteTransparency(call.Path())));
}

CMObject *SetSpriteTransparency(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ById call(ctx, self, arguments, count);
  if (call.Sprite() != nullptr) call.Sprite()->SetSpriteTransparency(call.Path(), call.Integer(1));
  return nullptr;
}

CMObject *GetSpriteRectangle(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ById call(ctx, self, arguments, count);
  if (call.Sprite() == nullptr) return nullptr;
  // Only a placeholder until the engine fills it in. On a false return the method leaves with
  // null, so these starting values never become a script Rect.
  MovenaGL::MGLSpriteRect box = {0, 0, -1, -1};
  if (!call.Sprite()->GetSpriteRectangle(call.Path(), &box)) return nullptr;
  return NewRectResult(ctx, box);
}

CMObject *GetSpriteText(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ById call(ctx, self, arguments, count);
  return call.Sprite() != nullptr ? NewStringResult(ctx, call.Sprite()->GetSpriteText(call.Path())) : nullptr;
}

CMObject *SetSpriteText(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ById call(ctx, self, arguments, count);
  // Passes the string object itself, unlike the font and image setters below, which pass a wide
  // character pointer.
  if (call.Sprite() != nullptr) call.Sprite()->SetSpriteText(call.Path(), call.Text(1));
  return nullptr;
}

CMObject *SetSpriteTextFont(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ById call(ctx, self, arguments, count);
  if (call.Sprite() == nullptr) return nullptr;
  SSystem::SString font = call.Text(1);
  // Argument 2 is the size; the script declaration gives it a default of 0.
  call.Sprite()->SetSpriteTextFont(call.Path(), font.GetWideCharArray(), call.Integer(2));
  return nullptr;
}

CMObject *SetSpriteImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ById call(ctx, self, arguments, count);
  if (call.Sprite() == nullptr) return nullptr;
  SSystem::SString image = call.Text(1);
  call.Sprite()->SetSpriteImage(call.Path(), image.GetWideCharArray());
  return nullptr;
}

CMObject *IsSpriteEnabled(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ById call(ctx, self, arguments, count);
  return call.Sprite() != nullptr ? ctx->NewBoolean(call.Sprite()->IsSpriteEnabled(call.Path())) : nullptr;
}

CMObject *SetSpriteEnable(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ById call(ctx, self, arguments, count);
  if (call.Sprite() != nullptr) call.Sprite()->SetSpriteEnable(call.Path(), call.Boolean(1));
  return nullptr;
}

CMObject *GetSpriteScrollPos(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ById call(ctx, self, arguments, count);
  // In the scroll getters argument 1 is the direction, as there is no value before it: for
  // ("list", 2) Integer(1) is 2, the value of scrollVert.
  return call.Sprite() != nullptr ? Long(ctx, call.Sprite()->GetSpriteScrollPos(call.Path(), call.Integer(1)))
                                  : nullptr;
}

CMObject *SetSpriteScrollPos(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ById call(ctx, self, arguments, count);
  // In the scroll setters the value comes before the direction: for ("list", 40, 2) Integer(1) is
  // the position 40 and Integer(2) the direction 2. This order must match the signature text
  // declared for the script method.
  if (call.Sprite() != nullptr) call.Sprite()->SetSpriteScrollPos(call.Path(), call.Integer(1), call.Integer(2));
  return nullptr;
}

CMObject *GetSpriteScrollRange(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ById call(ctx, self, arguments, count);
  return call.Sprite() != nullptr ? Long(ctx, call.Sprite()->GetSpriteScrollRange(call.Path(), call.Integer(1)))
                                  : nullptr;
}

CMObject *SetSpriteScrollRange(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ById call(ctx, self, arguments, count);
  // Same order as the position setter: range first, direction second.
  if (call.Sprite() != nullptr) call.Sprite()->SetSpriteScrollRange(call.Path(), call.Integer(1), call.Integer(2));
  return nullptr;
}

CMObject *GetSpriteScrollPageSize(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ById call(ctx, self, arguments, count);
  return call.Sprite() != nullptr ? Long(ctx, call.Sprite()->GetSpriteScrollPageSize(call.Path(), call.Integer(1)))
                                  : nullptr;
}

CMObject *SetSpriteScrollPageSize(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ById call(ctx, self, arguments, count);
  if (call.Sprite() != nullptr) {
    // Page size first, direction second, as in the other two scroll setters.
    call.Sprite()->SetSpriteScrollPageSize(call.Path(), call.Integer(1), call.Integer(2));
  }
  return nullptr;
}

CMObject *IsSpriteButtonChecked(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ById call(ctx, self, arguments, count);
  return call.Sprite() != nullptr ? ctx->NewBoolean(call.Sprite()->IsSpriteButtonChecked(call.Path())) : nullptr;
}

CMObject *CheckSpriteButton(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ById call(ctx, self, arguments, count);
  // The new state is argument 1. Nothing is returned, so a script reads the outcome back through
  // IsSpriteButtonChecked.
  if (call.Sprite() != nullptr) call.Sprite()->CheckSpriteButton(call.Path(), call.Boolean(1));
  return nullptr;
}

}  // namespace sprite_members
}  // namespace Calmeth
