/*
 * Declares the script record for a media file's loop points and texts, and copies its values to
 * and from the engine's record. DeclareMembers builds the template that gives instances their
 * members, and ReadOptionalInfo and WriteOptionalInfo use the same member names. Text members are
 * paired with engine fields by index. Exceptions are cleared member by member, so one bad member
 * does not stop the rest, and a null object makes either conversion do nothing.
 */
#include "bindings/calmeth/media/cm_media_optional_info.h"

#include "bindings/calmeth/cm_integer_constants.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "common/movenagl/movie/mgl_media_player_interface.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMMediaOptionalInfoClass, "Calmeth::CMMediaOptionalInfoClass", CMClass)

namespace media_optional_info {

// Each flag is a single bit, so they combine: title and composer together are 4 + 16 = 20.
constexpr CMIntegerConstant kConstants[] = {
    {L"flagLoopStart", 1}, {L"flagLoopEnd", 2},   {L"flagTitle", 4},
    {L"flagVocalPlayer", 8}, {L"flagComposer", 16}, {L"flagArranger", 32},
};

// The order must match the table in TextField; index 2 is the composer in both.
const wchar_t *const kTextMembers[] = {L"m_strTitle", L"m_strPlayer", L"m_strComposer", L"m_strArranger"};

// The index is not checked, so i must lie in 0 to 3. The pointer leads into info and lives no
// longer than it.
SSystem::SString *TextField(MovenaGL::MGLMediaOptionalInfo &info, int i) {
  SSystem::SString *fields[] = {&info.m_strTitle, &info.m_strPlayer, &info.m_strComposer, &info.m_strArranger};
  return fields[i];
}

// The integer of a member that is there and has one.
bool MemberInteger(CMContext *ctx, CMObject *object, const wchar_t *name, int64_t &out) {
  // The member is released even when it holds no integer. Callers may use out only when the answer
  // is true.
  CMObject *member = object->GetMember(ctx, name);
  const bool found = member != nullptr && member->Dereference() != nullptr && member->GetInteger(out);
  ctx->ReleaseObject(member);
  if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
  return found;
}

void SetMember(CMContext *ctx, CMObject *object, const wchar_t *name, CMObject *value) {
  ctx->ReleaseObject(object->SetMember(ctx, name, value));
  if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
}

}  // namespace media_optional_info

void CMMediaOptionalInfoClass::DeclareMembers(CMContext *ctx) {
  auto *record = new CMGenericObject(this);
  auto define = [&](const wchar_t *name, CMObject *value) {
    ctx->ReleaseObject(record->DefineMember(ctx, name, value));
    if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
  };
  // Members start as 0 or empty text, so a fresh record has no flag set.
  for (const wchar_t *name : {L"m_nFlags", L"m_nLoopStart", L"m_nLoopEnd"}) define(name, ctx->NewInteger(0, 7));
  for (const wchar_t *name : media_optional_info::kTextMembers) define(name, ctx->NewString(L""));
  SetInstanceTemplate(ctx, record);
  CMNativeDeclarer declare(ctx, this);
  DeclareIntegerConstants(declare, media_optional_info::kConstants);
}

void ReadOptionalInfo(CMContext *ctx, CMObject *object, MovenaGL::MGLMediaOptionalInfo &info) {
  using namespace media_optional_info;
  if (object == nullptr) return;
  int64_t number = 0;
  // The cast changes the type but not the bits, so flags with the top bit set survive the way back
  // through WriteOptionalInfo.
  if (MemberInteger(ctx, object, L"m_nFlags", number)) info.m_nFlags = static_cast<uint64_t>(number);
  // The shared number may still hold the value of an earlier member, so a field is assigned only
  // when its own read succeeds.
  if (MemberInteger(ctx, object, L"m_nLoopStart", number)) info.m_nLoopStart = number;
  if (MemberInteger(ctx, object, L"m_nLoopEnd", number)) info.m_nLoopEnd = number;
  for (int i = 0; i < 4; ++i) {
    SSystem::SString *field = TextField(info, i);
    bool missing = false;
    SSystem::SString text = CMObject::GetMemberText(object, ctx, kTextMembers[i], field->GetWideCharArray(), &missing);
    if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
    *field = missing ? SSystem::SString() : text;
  }
}

void WriteOptionalInfo(CMContext *ctx, CMObject *object, const MovenaGL::MGLMediaOptionalInfo &info) {
  using namespace media_optional_info;
  if (object == nullptr) return;
  SetMember(ctx, object, L"m_nFlags", ctx->NewInteger(static_cast<int64_t>(info.m_nFlags), 7));
  SetMember(ctx, object, L"m_nLoopStart", ctx->NewInteger(info.m_nLoopStart, 7));
  SetMember(ctx, object, L"m_nLoopEnd", ctx->NewInteger(info.m_nLoopEnd, 7));
  // TextField takes a record that may be changed, hence the cast; here the strings it finds are
  // only read.
  auto &record = const_cast<MovenaGL::MGLMediaOptionalInfo &>(info);
  for (int i = 0; i < 4; ++i) SetMember(ctx, object, kTextMembers[i], NewStringResult(ctx, *TextField(record, i)));
}

}  // namespace Calmeth
