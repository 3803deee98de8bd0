#include "bindings/calmeth/sprite/cm_sprite_key_listener_class.h"

#include "bindings/calmeth/cm_member_value.h"
#include "bindings/calmeth/sprite/cm_script_event_call.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMSpriteKeyListener, "Calmeth::CMSpriteKeyListener", CMGenericObject)
BSL_IMPLEMENT_RUNTIME_CLASS(CMSpriteKeyListenerClass, "Calmeth::CMSpriteKeyListenerClass", CMClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMSpriteKeyListenerClass::StartCompositionClass,
                            "Calmeth::CMSpriteKeyListenerClass::StartCompositionClass", CMClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMSpriteKeyListenerClass::CompositionStringClass,
                            "Calmeth::CMSpriteKeyListenerClass::CompositionStringClass", CMClass)

namespace key_members {

CMObject *Long(CMContext &ctx, int64_t value) { return ctx.NewInteger(value, 7); }

int64_t MemberInteger(CMContext *ctx, CMObject *owner, const wchar_t *name, int64_t preset) {
  int64_t value = preset;
  CMMemberValue(ctx, owner, name).ReadInteger(value);
  return value;
}

void Define(CMContext *ctx, CMObject *object, const wchar_t *name, CMObject *value) {
  ctx->ReleaseObject(object->DefineMember(ctx, name, value));
  if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
}

CMObject *NoHandler(CMContext *ctx, void *, CMObject *, CMObject **, uint32_t) { return ctx->NewBoolean(false); }

}  // namespace key_members

bool CMSpriteKeyHandlers::OnKeyDown(MovenaGL::MGLSprite *sprite, uint32_t key, uint64_t flags) {
  CMContext ctx(owner_->GetMachine(), nullptr);
  return CallScriptHandler(owner_->GetMachine(), owner_, L"onKeyDown", sprite,
                           {key_members::Long(ctx, key), key_members::Long(ctx, static_cast<int64_t>(flags))});
}

bool CMSpriteKeyHandlers::OnKeyUp(MovenaGL::MGLSprite *sprite, uint32_t key, uint64_t flags) {
  CMContext ctx(owner_->GetMachine(), nullptr);
  return CallScriptHandler(owner_->GetMachine(), owner_, L"onKeyUp", sprite,
                           {key_members::Long(ctx, key), key_members::Long(ctx, static_cast<int64_t>(flags))});
}

bool CMSpriteKeyHandlers::OnChar(MovenaGL::MGLSprite *sprite, uint16_t character) {
  CMContext ctx(owner_->GetMachine(), nullptr);
  return CallScriptHandler(owner_->GetMachine(), owner_, L"onChar", sprite, {key_members::Long(ctx, character)});
}

bool CMSpriteKeyHandlers::OnStartComposition(MovenaGL::MGLSprite *sprite, MovenaGL::MGLSpriteCompositionInfo *info) {
  using key_members::MemberInteger;
  CMContext ctx(owner_->GetMachine(), nullptr);
  CMObject *form = ctx.NewObjectByTypeName(L"SpriteKeyListener.StartComposition");
  if (form == nullptr) {
    ctx.ClearPendingException();
    return false;
  }
  CMObject::AddRef(form);  // kept past the call to read back
  // The handler may let go of its own listener: it is held to the end here, and a face it
  // answered stays readable after the listener's last count goes.
  CMSpriteKeyListener *const owner = owner_;
  CMObject::AddRef(owner);
  bool answered = false;
  const bool answer =
      CallScriptHandler(owner_->GetMachine(), owner_, L"onStartComposition", sprite, {form}, &answered);
  // A handler that threw, or matched no prototype, leaves the record as it was.
  if (info != nullptr && answered) {
    info->flags = static_cast<uint64_t>(MemberInteger(&ctx, form, L"nFlags", 0));
    CMMemberValue point(&ctx, form, L"ptStart");
    if (CMObject *at = point.Designated()) {
      info->point[0] = static_cast<int32_t>(MemberInteger(&ctx, at, L"x", 0));
      info->point[1] = static_cast<int32_t>(MemberInteger(&ctx, at, L"y", 0));
    }
    CMMemberValue area(&ctx, form, L"rctArea");
    if (CMObject *at = area.Designated()) {
      const wchar_t *names[] = {L"x", L"y", L"w", L"h"};
      for (int i = 0; i < 4; ++i) info->rect[i] = static_cast<int32_t>(MemberInteger(&ctx, at, names[i], 0));
    }
    CMMemberValue font(&ctx, form, L"fsFontStyle");
    if (CMObject *at = font.Designated()) {
      // Missing members keep what the record held; the face lives in the listener until its
      // next answered start.
      info->fontStyles = static_cast<uint32_t>(MemberInteger(&ctx, at, L"nStyles", info->fontStyles));
      info->fontSize = static_cast<uint32_t>(MemberInteger(&ctx, at, L"nSize", info->fontSize));
      SSystem::SString &face = owner->GetFaceName();
      face = CMObject::GetMemberText(at, &ctx, L"strFace", info->fontFace != nullptr ? info->fontFace : L"", nullptr);
      info->fontFace = face.GetWideCharArray();
    }
  }
  ctx.ReleaseObject(form);
  ctx.ClearPendingException();
  // Only this call's count and the sprites' links are left: the script let go, and a link the
  // handler detached may end the listener as soon as the sprite's call returns.
  if (info != nullptr && info->fontFace != nullptr &&
      owner->GetReferenceCount() <= 1 + owner->links.load(std::memory_order_relaxed) &&
      info->fontFace == owner->GetFaceName().GetWideCharArray()) {
    // Until the next listener that goes this way on the thread, as a live listener keeps its
    // face until its next answered start.
    thread_local SSystem::SString orphanedFace;
    orphanedFace = owner->GetFaceName();
    info->fontFace = orphanedFace.GetWideCharArray();
  }
  ctx.ReleaseObject(owner);  // may end the listener, and these handlers with it
  return answer;
}

bool CMSpriteKeyHandlers::OnEndComposition(MovenaGL::MGLSprite *sprite) {
  return CallScriptHandler(owner_->GetMachine(), owner_, L"onEndComposition", sprite, {});
}

bool CMSpriteKeyHandlers::OnCompositionString(MovenaGL::MGLSprite *sprite,
                                              const MovenaGL::MGLSpriteCompositionString *composition) {
  CMContext ctx(owner_->GetMachine(), nullptr);
  CMObject *record = ctx.NewObjectByTypeName(L"SpriteKeyListener.CompositionString");
  if (record == nullptr) ctx.ClearPendingException();
  if (record != nullptr && composition != nullptr) {
    AssignMember(&ctx, record, L"nFlags", key_members::Long(ctx, composition->flags));
    AssignMember(&ctx, record, L"strComposition",
                 ctx.NewString(composition->result != nullptr ? composition->result : L""));
    AssignMember(&ctx, record, L"nStart", key_members::Long(ctx, composition->start));
    AssignMember(&ctx, record, L"nCount", key_members::Long(ctx, composition->length));
  }
  return CallScriptHandler(owner_->GetMachine(), owner_, L"onCompositionString", sprite, {record});
}

bool CMSpriteKeyHandlers::OnCommand(MovenaGL::MGLSprite *sprite, const wchar_t *command, int64_t param, int64_t code,
                                    int32_t priority, bool overwritable) {
  CMContext ctx(owner_->GetMachine(), nullptr);
  return CallScriptHandler(owner_->GetMachine(), owner_, L"onCommand", sprite,
                           {ctx.NewString(command != nullptr ? command : L""), key_members::Long(ctx, param),
                            key_members::Long(ctx, code), key_members::Long(ctx, priority),
                            ctx.NewBoolean(overwritable)});
}

CMObject *CMSpriteKeyListener::Clone(CMContext *ctx) {
  auto *copy = new CMSpriteKeyListener(GetClassField(), ctx != nullptr ? ctx->GetMachine() : machine_);
  copy->CloneMembersFrom(ctx, *this);
  return copy;
}

CMObject *CMSpriteKeyListener::CloneDeep(CMContext *ctx) {
  auto *copy = new CMSpriteKeyListener(GetClassField(), ctx != nullptr ? ctx->GetMachine() : machine_);
  copy->DuplicateMembersFrom(ctx, *this);
  return copy;
}

void CMSpriteKeyListenerClass::StartCompositionClass::DeclareMembers(CMContext *ctx) {
  auto *record = new CMGenericObject(this);
  key_members::Define(ctx, record, L"nFlags", ctx->NewInteger(0, 7));
  key_members::Define(ctx, record, L"ptStart", ctx->NewObjectByTypeName(L"Point"));
  key_members::Define(ctx, record, L"rctArea", ctx->NewObjectByTypeName(L"Rect"));
  key_members::Define(ctx, record, L"fsFontStyle", ctx->NewObjectByClassName(L"FontStyle"));
  SetInstanceTemplate(ctx, record);
}

void CMSpriteKeyListenerClass::CompositionStringClass::DeclareMembers(CMContext *ctx) {
  auto *record = new CMGenericObject(this);
  key_members::Define(ctx, record, L"nFlags", ctx->NewInteger(0, 7));
  key_members::Define(ctx, record, L"strComposition",
                      ctx->NewPointer(ctx->NewString(L""), ctx->GetCachedClass(kCachedString)));
  key_members::Define(ctx, record, L"nStart", ctx->NewInteger(0, 7));
  key_members::Define(ctx, record, L"nCount", ctx->NewInteger(0, 7));
  SetInstanceTemplate(ctx, record);
}

void CMSpriteKeyListenerClass::DeclareMembers(CMContext *ctx) {
  CMNativeDeclarer declare(ctx, this);
  declare.NestedClass(new StartCompositionClass(ctx->GetCachedClass(kCachedClass), L"StartComposition"));
  declare.NestedClass(new CompositionStringClass(ctx->GetCachedClass(kCachedClass), L"CompositionString"));
  SetInstanceTemplate(ctx, new CMSpriteKeyListener(this, ctx != nullptr ? ctx->GetMachine() : nullptr));
  const auto none = &key_members::NoHandler;
  declare.Method(L"onKeyDown", L"boolean", L"Sprite sprite, long nVirtKey, long nFlags", none);
  declare.Method(L"onKeyUp", L"boolean", L"Sprite sprite, long nVirtKey, long nFlags", none);
  declare.Method(L"onChar", L"boolean", L"Sprite sprite, char codeChar", none);
  declare.Method(L"onStartComposition", L"boolean", L"Sprite sprite, SpriteKeyListener.StartComposition iscForm",
                 none);
  declare.Method(L"onEndComposition", L"boolean", L"Sprite sprite", none);
  declare.Method(L"onCompositionString", L"boolean", L"Sprite sprite, SpriteKeyListener.CompositionString icsComp",
                 none);
  declare.Method(L"onCommand", L"boolean",
                 L"Sprite sprite, String strCmd, long nParam, long nCode, int nPriority, boolean fOverwritable", none);
}

}  // namespace Calmeth
