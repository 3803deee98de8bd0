// `Sprite`'s draw parameters: the Parameter record both ways, the single-field getters and
// setters, the UI flags, the clickable rectangle and the buffer-update guard. Each member takes
// the sprite lock before it resolves `this` (see CMSpriteLockScope).
#include <cstring>
#include <vector>

#include "bindings/calmeth/cm_member_value.h"
#include "bindings/calmeth/cm_structure_bytes.h"
#include "bindings/calmeth/sprite/cm_sprite_access.h"
#include "bindings/calmeth/sprite/cm_sprite_members.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace Calmeth {
namespace sprite_members {

using MovenaGL::MGLSprite;

namespace {

// Makes the integer results of this part. The parameter is 64 bits wide, so the caller's cast
// decides whether a 32-bit field is widened with or without its sign.
CMObject *Long(CMContext *ctx, int64_t value) { return ctx->NewInteger(value, 7); }

// A new Vector2D of the pair (the structure keeps floats).
CMObject *NewVector2D(CMContext *ctx, double x, double y) {
  // `bytes` is set by the call and stays null when there is no storage to fill; the result is then
  // returned as it came.
  uint8_t *bytes = nullptr;
  CMObject *vector = NewStructureResult(ctx, L"Vector2D", bytes);
  if (bytes != nullptr) {
    StoreFloat(bytes, static_cast<float>(x));
    StoreFloat(bytes + 4, static_cast<float>(y));
  }
  return vector;
}

// Writes the first n components into the vector the owner already holds, and skips a member that
// designates nothing. n must not exceed 3, the length of the name table.
void StoreComponents(CMContext *ctx, CMObject *owner, const wchar_t *name, const double *values, int n) {
  static const wchar_t *const kNames[] = {L"x", L"y", L"z"};
  CMMemberValue vector(ctx, owner, name);
  if (CMObject *at = vector.Designated()) {
    for (int i = 0; i < n; ++i) WriteMemberNumber(ctx, at, kNames[i], values[i]);
  }
}

// The components of a vector member into the record; a missing member keeps the start values,
// a missing component reads 0 (fallback for zoom).
void ReadComponents(CMContext *ctx, CMObject *owner, const wchar_t *name, double *values, int n,
                    double fallback) {
  static const wchar_t *const kNames[] = {L"x", L"y", L"z"};
  CMMemberValue vector(ctx, owner, name);
  CMObject *at = vector.Designated();
  // Returning before any write is what keeps the start values the caller's record was built with.
  if (at == nullptr) return;
  for (int i = 0; i < n; ++i) {
    CMMemberValue component(ctx, at, kNames[i]);
    // Set anew for each component, so one without a usable number can't inherit its neighbour's
    // value. With a fallback of 1, a zoom that has only x = 2 reads as (2, 1).
    double number = fallback;
    if (CMObject *value = component.Designated()) {
      if (!value->GetNumber(number)) number = fallback;
    }
    values[i] = number;
  }
}

// One filter parameter (0 first, 1 second): the sprite stores and posts it only when it changes.
void SetFilterField(MGLSprite *sprite, int which, int32_t value) {
  // Any value other than 0 selects the second parameter. The cast to unsigned keeps the bits, so
  // -1 is stored as 0xFFFFFFFF.
  if (which == 0) {
    sprite->SetFilterParameter(static_cast<uint32_t>(value));
  } else {
    sprite->SetFilter2Parameter(static_cast<uint32_t>(value));
  }
}

}  // namespace

// Creates the engine sprite and hands it to the script wrapper, which owns it from then on. There
// is no sprite to resolve yet, so this works on the wrapper and not through SpriteThis.
CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"Sprite");
  if (wrapper != nullptr) AttachOwnedObject(wrapper, new MGLSprite());
  return nullptr;
}

CMObject *GetUIFlag(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  // The 64-bit word is handed over bit for bit, so a word with its top bit set reads as a negative
  // number in the script.
  return sprite != nullptr ? Long(ctx, static_cast<int64_t>(sprite->GetUIFlags())) : nullptr;
}

CMObject *ModifyUIFlag(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // Under the sprite lock: the input thread reads and changes the same word.
  sprite->ModifyUIFlags(static_cast<uint64_t>(args.GetInteger(0)), static_cast<uint64_t>(args.GetInteger(1)));
  // Read back under the same lock, so the script gets the word as this change left it.
  const uint64_t flags = sprite->GetUIFlags();
  return Long(ctx, static_cast<int64_t>(flags));
}

CMObject *GetClickableRect(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  uint8_t *bytes = nullptr;
  CMObject *rect = NewStructureResult(ctx, L"Rect", bytes);
  if (bytes != nullptr) {
    // Four 32-bit integers at offsets 0, 4, 8 and 12, the layout SetClickableRect reads, so a
    // rectangle from here can be passed back unchanged.
    for (int i = 0; i < 4; ++i) StoreInt32(bytes + 4 * i, sprite->GetClickableRect()[i]);
  }
  return rect;
}

CMObject *SetClickableRect(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  // Only a Rect's 16 bytes are read; anything smaller leaves the rectangle as it is.
  const uint8_t *bytes = StructureArgument(CMNativeArguments(arguments, count), 0, 16);
  if (bytes == nullptr) return nullptr;
  sprite->SetClickableRect(LoadInt32(bytes), LoadInt32(bytes + 4), LoadInt32(bytes + 8), LoadInt32(bytes + 12));
  return nullptr;
}

// Builds a script record of all the draw parameters in two stages, first a snapshot of the
// engine's values and then the script objects. The record is a copy: changing it affects the
// sprite only when it is given to SetParameter.
CMObject *GetParameter(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLSprite::Parameter param;
  std::vector<uint8_t> vertices;
  {
    // The values are copied under the lock; the record is filled after it.
    CMSpriteLockScope lock;
    MGLSprite *sprite = SpriteThis(ctx, self);
    if (sprite == nullptr) return nullptr;
    // This copies the vertex pointer, not the vertices. They are the sprite's memory, so they must
    // be copied too while the lock is held, and `param.pVertices` must not be followed after it.
    param = sprite->GetParameter();
    if (param.countVertex != 0 && param.pVertices != nullptr) {
      // A vertex is two floats, 8 bytes, so 3 vertices need 24 bytes.
      vertices.resize(static_cast<size_t>(param.countVertex) * 8);
      std::memcpy(vertices.data(), param.pVertices, vertices.size());
    }
  }
  CMObject *record = ctx->NewObjectByTypeName(L"Sprite.Parameter");
  if (record == nullptr) return nullptr;
  AssignMember(ctx, record, L"nFlags", Long(ctx, param.nFlags));
  AssignMember(ctx, record, L"nSpriteFlags", Long(ctx, param.nSpriteFlags));
  // The destination has three components, the center and the zoom two each.
  StoreComponents(ctx, record, L"vDst", param.vDst, 3);
  StoreComponents(ctx, record, L"vCenter", param.vCenter, 2);
  StoreComponents(ctx, record, L"vZoom", param.vZoom, 2);
  AssignMember(ctx, record, L"zAngle", ctx->NewNumber(param.zAngle));
  AssignMember(ctx, record, L"xyCross", ctx->NewNumber(param.xyCross));
  // Widened without its sign, unlike the filters below: a stored -1 reads as 4294967295.
  // GetTransparency does the same, so both ways of reading agree.
  AssignMember(ctx, record, L"nTransparency", Long(ctx, static_cast<uint32_t>(param.nTransparency)));
  // Widened with its sign: stored bits 0xFFFFFFFF read as -1, as in GetFilterParameter.
  AssignMember(ctx, record, L"paramFilter", Long(ctx, static_cast<int32_t>(param.paramFilter)));
  AssignMember(ctx, record, L"paramFilter2", Long(ctx, static_cast<int32_t>(param.paramFilter2)));
  AssignMember(ctx, record, L"rgbColorParam", Long(ctx, param.rgbColorParam));
  CMObject *list = nullptr;
  // Without vertices the list stays null, and the member becomes a null pointer that still has the
  // Vector2D type.
  if (!vertices.empty()) {
    list = ctx->NewStructure(L"Vector2D", param.countVertex);
    if (uint8_t *at = ViewBytes(list, vertices.size())) std::memcpy(at, vertices.data(), vertices.size());
    // An exception pending at this point is dropped, so trouble in building the list doesn't cost
    // the script the rest of the record.
    if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
  }
  AssignMember(ctx, record, L"pVertices", ctx->NewPointer(list, ctx->FindClass(L"Vector2D")));
  return record;
}

// Replaces the sprite's parameters as a whole from a script record. All fields are gathered in a
// local record first and applied by one call at the end, so a null argument leaves the sprite
// untouched.
CMObject *SetParameter(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  CMObject *source = CMNativeArguments(arguments, count).GetObject(0);
  if (source == nullptr) return nullptr;
  MGLSprite::Parameter param;
  // Script integers are 64 bits wide and the fields 32, so only the low half is kept.
  param.nFlags = static_cast<uint32_t>(ReadMemberInteger(ctx, source, L"nFlags"));
  param.nSpriteFlags = static_cast<uint32_t>(ReadMemberInteger(ctx, source, L"nSpriteFlags"));
  ReadComponents(ctx, source, L"vDst", param.vDst, 3, 0.0);
  ReadComponents(ctx, source, L"vCenter", param.vCenter, 2, 0.0);
  // The fallback is 1 here because a missing factor should leave that axis unscaled; 0 would
  // flatten it.
  ReadComponents(ctx, source, L"vZoom", param.vZoom, 2, 1.0);
  param.zAngle = ReadMemberNumber(ctx, source, L"zAngle");
  param.xyCross = ReadMemberNumber(ctx, source, L"xyCross");
  // Undoes the unsigned widening of GetParameter: 4294967295 becomes -1 again, so a record
  // survives a round trip.
  param.nTransparency = static_cast<int32_t>(ReadMemberInteger(ctx, source, L"nTransparency"));
  param.paramFilter = static_cast<uint32_t>(ReadMemberInteger(ctx, source, L"paramFilter"));
  param.paramFilter2 = static_cast<uint32_t>(ReadMemberInteger(ctx, source, L"paramFilter2"));
  param.rgbColorParam = static_cast<uint32_t>(ReadMemberInteger(ctx, source, L"rgbColorParam"));
  // The vertices a Vector2D array holds (directly or through a pointer), never more than its
  // memory has from its position.
  std::vector<float> vertices;
  {
    CMMemberValue list(ctx, source, L"pVertices");
    CMObject *at = list.Designated();
    // Counts whole vertices only: 20 bytes give 2, and the last 4 are ignored. A member that
    // designates nothing counts as 0 and leaves the record's own vertex fields as they started.
    const uint64_t n = at != nullptr ? ViewByteLength(at) / 8 : 0;
    if (n > 0) {
      // Room is rounded up to a multiple of 8 vertices, two floats each. For n = 3, (3 + 7) / 8 *
      // 8 is 8 vertices or 16 floats; for n = 9 it is 16 vertices. Those past n stay zero.
      vertices.resize(static_cast<size_t>((n + 7) / 8 * 8) * 2);
      std::memcpy(vertices.data(), ViewBytes(at, n * 8), static_cast<size_t>(n) * 8);
      // The count is the real number of vertices, not the rounded one, so the zero padding is
      // never taken for points.
      param.countVertex = n;
      param.pVertices = vertices.data();
    }
  }
  // The record points into `vertices`, which is declared outside the block above so that it is
  // still alive for this call.
  sprite->SetParameter(param);
  return nullptr;
}

CMObject *GetPosition(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  const MGLSprite::Parameter &param = sprite->GetParameter();
  // Only x and y fit a Vector2D; the third component of the destination is to be had from
  // GetParameter.
  return NewVector2D(ctx, param.vDst[0], param.vDst[1]);
}

CMObject *GetCenterPosition(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  // A reference to the sprite's own record, not a copy, so it is valid to read only while the lock
  // is held.
  const MGLSprite::Parameter &param = sprite->GetParameter();
  return NewVector2D(ctx, param.vCenter[0], param.vCenter[1]);
}

CMObject *GetZoom(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  const MGLSprite::Parameter &param = sprite->GetParameter();
  return NewVector2D(ctx, param.vZoom[0], param.vZoom[1]);
}

// Like the other getters here, gives null when `this` doesn't resolve to a sprite, so a script can
// tell that from an angle of 0.
CMObject *GetRotation(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  return sprite != nullptr ? ctx->NewNumber(sprite->GetParameter().zAngle) : nullptr;
}

CMObject *GetTransparency(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  // Through uint32_t, so the result is never negative: a stored -1 comes out as 4294967295.
  return sprite != nullptr ? Long(ctx, static_cast<uint32_t>(sprite->GetParameter().nTransparency)) : nullptr;
}

CMObject *GetFilterParameter(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  // Through int32_t, so the sign is kept, and a value set as -1 is read back as -1.
  return sprite != nullptr ? Long(ctx, static_cast<int32_t>(sprite->GetParameter().paramFilter)) : nullptr;
}

CMObject *GetFilter2Parameter(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  return sprite != nullptr ? Long(ctx, static_cast<int32_t>(sprite->GetParameter().paramFilter2)) : nullptr;
}

CMObject *IsVisible(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  // Null, not false, stands for an unresolved sprite.
  return sprite != nullptr ? ctx->NewBoolean(sprite->IsVisible()) : nullptr;
}

CMObject *GetPriority(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  return sprite != nullptr ? Long(ctx, sprite->GetPriority()) : nullptr;
}

CMObject *GetID(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  return sprite != nullptr ? NewStringResult(ctx, sprite->GetId()) : nullptr;
}

CMObject *GetRectangle(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  MovenaGL::MGLSpriteRect box = {0, 0, -1, -1};
  // The sprite reports whether it has a rectangle. When it has none the script gets null, and the
  // start values of `box` are not passed on.
  if (!sprite->GetRectangle(&box)) return nullptr;
  return NewRectResult(ctx, box);
}

CMObject *SetPosition(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  const CMNativeArguments args(arguments, count);
  // Takes no third coordinate; a script that wants to give z has to use the vDst member in
  // SetParameter.
  if (sprite != nullptr) sprite->SetPosition(args.GetNumber(0), args.GetNumber(1));
  return nullptr;
}

CMObject *SetCenterPosition(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  const CMNativeArguments args(arguments, count);
  if (sprite != nullptr) sprite->SetCenterPosition(args.GetNumber(0), args.GetNumber(1));
  return nullptr;
}

CMObject *SetZoom(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  const CMNativeArguments args(arguments, count);
  // Both factors come straight from the arguments. The fallback to 1 applies only to records read
  // by SetParameter.
  if (sprite != nullptr) sprite->SetZoom(args.GetNumber(0), args.GetNumber(1));
  return nullptr;
}

CMObject *SetRotation(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite != nullptr) sprite->SetRotation(CMNativeArguments(arguments, count).GetNumber(0));
  return nullptr;
}

CMObject *SetTransparency(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite != nullptr) {
    // The low 32 bits are kept, so 4294967295, as GetTransparency may return it, is stored as -1
    // again.
    sprite->SetTransparency(static_cast<int32_t>(CMNativeArguments(arguments, count).GetInteger(0)));
  }
  return nullptr;
}

CMObject *SetFilterParameter(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite != nullptr) {
    // The cast keeps the low 32 bits, so 4294967295 and -1 set the same parameter.
    SetFilterField(sprite, 0,
                   static_cast<int32_t>(CMNativeArguments(arguments, count).GetInteger(0)));
  }
  return nullptr;
}

CMObject *SetFilter2Parameter(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite != nullptr) {
    SetFilterField(sprite, 1,
                   static_cast<int32_t>(CMNativeArguments(arguments, count).GetInteger(0)));
  }
  return nullptr;
}

CMObject *RegulateCenter(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // The first argument is passed as an unsigned 32-bit value and the other two as numbers; the
  // sprite's own verdict is the result.
  return ctx->NewBoolean(sprite->RegulateCenter(static_cast<uint32_t>(args.GetInteger(0)), args.GetNumber(1),
                                                args.GetNumber(2)));
}

CMObject *SetVisible(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite != nullptr) sprite->SetVisible(CMNativeArguments(arguments, count).GetBoolean(0));
  return nullptr;
}

CMObject *ChangePriority(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite != nullptr) {
    sprite->ChangePriority(static_cast<int32_t>(CMNativeArguments(arguments, count).GetInteger(0)));
  }
  return nullptr;
}

CMObject *SetID(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  // The text is taken as a string value before the sprite is touched; an argument without text
  // sets an empty id.
  const SSystem::SString id = CMNativeArguments(arguments, count).GetTextOrEmpty(0);
  // Id lookups walk the tree from other threads under the lock.
  sprite->SetId(id);
  return nullptr;
}

CMObject *PostUpdate(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite != nullptr) sprite->PostUpdate(nullptr);
  return nullptr;
}

// Raises the sprite's freeze amount by one. DefrostFrameUpdate lowers it by one, so calls must be
// paired: two freezes and one defrost still leave a net of 1.
CMObject *FreezeFrameUpdate(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite != nullptr) sprite->AdjustBufferFreeze(1);
  return nullptr;
}

CMObject *DefrostFrameUpdate(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  // The counterpart of FreezeFrameUpdate, to be called once for each freeze, on the same sprite.
  if (sprite != nullptr) sprite->AdjustBufferFreeze(-1);
  return nullptr;
}

}  // namespace sprite_members
}  // namespace Calmeth
