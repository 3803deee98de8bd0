// `SceneSequencer`: the key frames of a parameter's track, with the record
// `SceneSequencer.KeyFrameParam` they are copied through.
#include <cstddef>
#include <cstring>

#include "bindings/calmeth/cm_engine_argument.h"
#include "bindings/calmeth/render/cm_nested_record.h"
#include "bindings/calmeth/scene/cm_scene_classes.h"
#include "bindings/calmeth/scene/cm_scene_values.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/native/cm_native_object.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMSceneSequencerClass, "Calmeth::CMSceneSequencerClass", CMClass)

namespace scene_sequencer_members {

using Sequencer = MovenaGL::S3DSceneComposer::Sequencer;
using KeyFrame = Sequencer::KeyFrame;

// The script record is the engine's, byte for byte.
static_assert(sizeof(KeyFrame) == 16, "KeyFrameParam is 16 bytes");
// The members copy whole records with memcpy, so these offsets must agree with the order of the
// fields declared in DeclareMembers: iFrame at 0, nFlags at 4, speedIn at 8, speedOut at 12.
// Moving a field in the engine alone would hand scripts the wrong numbers without any error.
static_assert(offsetof(KeyFrame, frame) == 0 && offsetof(KeyFrame, flags) == 4 &&
                  offsetof(KeyFrame, in_speed) == 8 && offsetof(KeyFrame, out_speed) == 12,
              "KeyFrameParam field offsets");

// A track does not know the object it drives, so its edits take the lock of objects outside
// any scene (no scene given), which is the mutex every scene locks too: the composition's
// update reads the track while it applies it.
Sequencer *SequencerThis(CMContext *ctx, CMObject *self) {
  return SceneThis<Sequencer>(ctx, self, L"SceneSequencer");
}

// The record argument (position 1), or null after the method's message.
uint8_t *RecordArgument(CMContext *ctx, const CMNativeArguments &args, const wchar_t *method) {
  // The count is tested first, so position 1 is read only when it was passed. The view must cover
  // all 16 bytes of a KeyFrame; a shorter one counts as a wrong argument, which lets the callers
  // copy the full size without another check.
  uint8_t *bytes = args.GetCount() >= 2 ? StructureArgument(args, 1, sizeof(KeyFrame)) : nullptr;
  if (bytes == nullptr) {
    SSystem::SString message(L"SceneSequencer.");
    message += method;
    message += L" 関数の引数が不正です";
    // The message names the script method, for example "SceneSequencer.insertKeyFrame" followed by
    // the fixed text. Callers return null after it and raise nothing themselves.
    RaiseOnce(ctx, message.GetWideCharArray());
  }
  return bytes;
}

// The key frame is read into a local first and copied to the script's record only on success. When
// the engine answers false, the record keeps what it held and the script gets false.
CMObject *GetKeyFrameParameter(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Sequencer *sequencer = SequencerThis(ctx, self);
  if (sequencer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  uint8_t *bytes = RecordArgument(ctx, args, L"getKeyFrameParameter");
  if (bytes == nullptr) return nullptr;
  KeyFrame keyframe;
  const bool got = sequencer->GetKeyFrame(Signed32Argument(args, 0), keyframe);
  if (got) std::memcpy(bytes, &keyframe, sizeof keyframe);
  return ctx->NewBoolean(got);
}

CMObject *SetKeyFrameParameter(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Sequencer *sequencer = SequencerThis(ctx, self);
  if (sequencer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const uint8_t *bytes = RecordArgument(ctx, args, L"setKeyFrameParameter");
  if (bytes == nullptr) return nullptr;
  KeyFrame keyframe;
  // Copied rather than cast: the view is plain bytes and need not be aligned for a KeyFrame, and
  // the engine then works on a local that the script cannot alter.
  std::memcpy(&keyframe, bytes, sizeof keyframe);
  const int64_t i = Signed32Argument(args, 0);
  CMSceneGraphLock lock(nullptr);
  // The lock is declared after the arguments are read and lives until the answer has been made. An
  // index the engine refuses comes back to the script as false.
  return ctx->NewBoolean(sequencer->SetKeyFrame(i, keyframe));
}

CMObject *GetKeyFrameCount(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  Sequencer *sequencer = SequencerThis(ctx, self);
  return sequencer != nullptr ? ctx->NewInteger(sequencer->GetKeyFrameCount(), 7) : nullptr;
}

// Nothing here keeps the track ordered by frame: the record goes in at the index the script names.
// OrderIndex relies on that order, so a script should take the index from orderKeyFrameIndex.
CMObject *InsertKeyFrame(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Sequencer *sequencer = SequencerThis(ctx, self);
  if (sequencer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const uint8_t *bytes = RecordArgument(ctx, args, L"insertKeyFrame");
  if (bytes == nullptr) return nullptr;
  KeyFrame keyframe;
  std::memcpy(&keyframe, bytes, sizeof keyframe);
  const int64_t i = Signed32Argument(args, 0);
  CMSceneGraphLock lock(nullptr);
  sequencer->InsertKeyFrame(i, keyframe);
  return nullptr;
}

CMObject *RemoveKeyFrame(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Sequencer *sequencer = SequencerThis(ctx, self);
  if (sequencer == nullptr) return nullptr;
  const int64_t i = Signed32Argument(CMNativeArguments(arguments, count), 0);
  CMSceneGraphLock lock(nullptr);
  // Unlike setKeyFrameParameter, removal reports no success or failure; the script receives
  // nothing either way.
  sequencer->RemoveKeyFrame(i);
  return nullptr;
}

CMObject *UpdateAllFrameValues(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  Sequencer *sequencer = SequencerThis(ctx, self);
  if (sequencer == nullptr) return nullptr;
  // No scene is given because the track cannot name one. The lock covers the whole pass, so a
  // composition update under the same lock does not meet half-updated values.
  CMSceneGraphLock lock(nullptr);
  sequencer->UpdateAllFrameValues();
  return nullptr;
}

// Bisection over the key frames by frame: an equal key frame's index, else where one would go.
int64_t OrderIndex(const Sequencer &sequencer, int32_t frame) {
  // Needs key frames in ascending order. At each turn, those before `low` are earlier than `frame`
  // and those after `high` are later. With frames 0, 10, 20, 30 and 15 sought: middle 1 (10) sets
  // low to 2, middle 2 (20) sets high to 1, and the result is 2, where 15 would be inserted.
  const int64_t count = sequencer.GetKeyFrameCount();
  int64_t low = 0;
  // An empty track makes this -1, so the loop is skipped and the answer is 0, the place for the
  // first key frame.
  int64_t high = count - 1;
  while (low <= high) {
    const int64_t middle = (low + high) >> 1;
    KeyFrame keyframe;
    // If a key frame cannot be read, the search stops and answers with the lower bound reached so
    // far.
    if (!sequencer.GetKeyFrame(middle, keyframe)) break;
    if (frame < keyframe.frame) {
      high = middle - 1;
    } else if (frame > keyframe.frame) {
      low = middle + 1;
    } else {
      // With several key frames on the same frame, this is whichever one the halving meets first,
      // not necessarily the first of them.
      return middle;
    }
  }
  return low;
}

CMObject *OrderKeyFrameIndex(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Sequencer *sequencer = SequencerThis(ctx, self);
  if (sequencer == nullptr) return nullptr;
  const auto frame = static_cast<int32_t>(Signed32Argument(CMNativeArguments(arguments, count), 0));
  // The answer alone does not tell an exact hit from a place to insert, and for a frame later than
  // the last key it equals the key frame count. findKeyFrame makes the distinction.
  return ctx->NewInteger(OrderIndex(*sequencer, frame), 7);
}

CMObject *FindKeyFrame(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Sequencer *sequencer = SequencerThis(ctx, self);
  if (sequencer == nullptr) return nullptr;
  const auto frame = static_cast<int32_t>(Signed32Argument(CMNativeArguments(arguments, count), 0));
  const int64_t index = OrderIndex(*sequencer, frame);
  KeyFrame keyframe;
  // OrderIndex may answer with an insert position, even one past the end, so the key is read back
  // and compared. With frames 0, 10, 20, 30, seeking 15 yields index 2, whose frame is 20, hence
  // -1. The read is tested first, so a key that could not be read is never compared.
  const bool found = sequencer->GetKeyFrame(index, keyframe) && keyframe.frame == frame;
  return ctx->NewInteger(found ? index : -1, 7);
}

}  // namespace scene_sequencer_members

void CMSceneSequencerClass::Initialize(CMContext *ctx) {
  // Set only once and before CMClass::Initialize, which is to run with the base known; without a
  // SceneParameter class it runs with none.
  if (GetBaseClass() == nullptr) {
    if (CMClass *base = ctx->FindClass(L"SceneParameter")) SetBaseClass(ctx, base);
  }
  CMClass::Initialize(ctx);
}

void CMSceneSequencerClass::DeclareMembers(CMContext *ctx) {
  using namespace scene_sequencer_members;
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  // The order of the fields is their layout: four values of four bytes each make the 16 that
  // RecordArgument demands. The record is declared ahead of the methods whose signatures name it.
  DeclareNestedRecord(ctx, declare, L"KeyFrameParam",
                      {{L"iFrame", kCachedInt, nullptr},
                       {L"nFlags", kCachedInt, nullptr},
                       {L"speedIn", kCachedFloat, nullptr},
                       {L"speedOut", kCachedFloat, nullptr}});
  declare.IntegerConstant(L"keyframeCorner", 1);
  declare.Method(L"getKeyFrameParameter", L"boolean", L"int i, SceneSequencer.KeyFrameParam kfp",
                 &SceneLockedMember<&GetKeyFrameParameter>, kNativeConst);
  declare.Method(L"setKeyFrameParameter", L"boolean", L"int i, SceneSequencer.KeyFrameParam kfp",
                 &SceneLockedMember<&SetKeyFrameParameter>);
  declare.Method(L"getKeyFrameCount", L"int", L"", &SceneLockedMember<&GetKeyFrameCount>, kNativeConst);
  declare.Method(L"insertKeyFrame", nullptr, L"int i, SceneSequencer.KeyFrameParam kfp", &SceneLockedMember<&InsertKeyFrame>);
  declare.Method(L"removeKeyFrame", nullptr, L"int i", &SceneLockedMember<&RemoveKeyFrame>);
  declare.Method(L"updateAllFrameValues", nullptr, L"", &SceneLockedMember<&UpdateAllFrameValues>);
  declare.Method(L"orderKeyFrameIndex", L"int", L"int iFrame", &SceneLockedMember<&OrderKeyFrameIndex>);
  declare.Method(L"findKeyFrame", L"int", L"int iFrame", &SceneLockedMember<&FindKeyFrame>);
}

// Decides which engine objects a value of this class may refer to: a Sequencer or a class derived
// from it, and never null.
bool CMSceneSequencerClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::S3DSceneComposer::Sequencer>(object) != nullptr;
}

}  // namespace Calmeth
