// RuxalTez4.SceneSequencer: the key frames of a sequencer (read, edited, searched), the eased
// progress inside a segment and the sequencer's value at a frame. The values themselves go
// through the SceneParameter methods on the same object.
#include <cstring>

#include "bindings/sorvath/scene/parameter_scene_hold.h"
#include "bindings/sorvath/frame/engine_text.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/scene/keyframe_progress.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

using Sequencer = MovenaGL::S3DSceneComposer::Sequencer;

// Key frame records cross between script memory and the engine by plain memcpy in
// getKeyFrameParameter, setKeyFrameParameter and insertKeyFrame. A change to the engine struct's
// size therefore has to stop the build here, or those copies would run past the 16 bytes scripts
// provide.
static_assert(sizeof(Sequencer::KeyFrame) == 16, "scripts pass the key frame record as 16 bytes");
// The size alone would not notice two fields trading places, so the offsets are pinned as well.
static_assert(offsetof(Sequencer::KeyFrame, flags) == 4 && offsetof(Sequencer::KeyFrame, in_speed) == 8 &&
                  offsetof(Sequencer::KeyFrame, out_speed) == 12,
              "frame, flags, speed in, speed out");

// Takes the first argument, so each native calls it before reading any other. On null the caller
// returns at once without setting a result.
Sequencer *This(LNativeArgs &args) { return args.NeedEngineObject<Sequencer>(); }

// Indices reach the engine as unsigned numbers: a negative one is past the end.
bool Within(const Sequencer &sequencer, int64_t index) {
  // One comparison covers both ends. With 3 key frames, 0 to 2 pass, while -1 turns into
  // 18446744073709551615 and fails. With no key frames nothing passes.
  return static_cast<uint64_t>(index) < sequencer.GetKeyFrameCount();
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_SceneSequencer_getInterpolateMethod) {
  LNativeArgs args(context);
  Sequencer *sequencer = This(args);
  if (sequencer == nullptr) return;
  context.SetResultInteger(int64_t{static_cast<uint32_t>(sequencer->GetInterpolation())});
}

SORVATH_NATIVE(RuxalTez4_SceneSequencer_getKeyFrameRange) {
  LNativeArgs args(context);
  Sequencer *sequencer = This(args);
  if (sequencer == nullptr) return;
  // Both out pointers are obtained before either is written, so a bad second one leaves the first
  // target untouched.
  void *first = args.NeedPointer(uint64_t{4});
  if (first == nullptr) return;
  void *last = args.NeedPointer(uint64_t{4});
  if (last == nullptr) return;
  Sequencer::KeyFrame a;
  Sequencer::KeyFrame b;
  const uint32_t count = sequencer->GetKeyFrameCount();
  // The count test has to come first: on an empty sequencer the unsigned count - 1 would wrap to
  // 4294967295. The range comes from the first and last positions, not from a scan for extremes,
  // so key frames stored as 5, 20, 10 give 5 and 10.
  const bool any = count > 0 && sequencer->GetKeyFrame(0, a) && sequencer->GetKeyFrame(count - 1, b);
  // An empty sequencer still writes 0 and 0. Only the boolean result tells that apart from a
  // single key frame at frame 0.
  const int32_t from = any ? a.frame : 0;
  const int32_t to = any ? b.frame : 0;
  std::memcpy(first, &from, 4);
  std::memcpy(last, &to, 4);
  context.SetResultBoolean(any);
}

SORVATH_NATIVE(RuxalTez4_SceneSequencer_getKeyFrameParameter) {
  LNativeArgs args(context);
  Sequencer *sequencer = This(args);
  if (sequencer == nullptr) return;
  const int64_t index = args.NextInt64();
  void *record = args.NeedPointer(uint64_t{sizeof(Sequencer::KeyFrame)});
  if (record == nullptr) return;
  Sequencer::KeyFrame keyframe;
  // The index is checked before the engine is asked, and the script's record is written only on
  // success, so after false it keeps its earlier bytes.
  const bool got = Within(*sequencer, index) && sequencer->GetKeyFrame(index, keyframe);
  if (got) std::memcpy(record, &keyframe, sizeof keyframe);
  context.SetResultBoolean(got);
}

SORVATH_NATIVE(RuxalTez4_SceneSequencer_setKeyFrameParameter) {
  LNativeArgs args(context);
  Sequencer *sequencer = This(args);
  if (sequencer == nullptr) return;
  const int64_t index = args.NextInt64();
  const void *record = args.NeedPointer(uint64_t{sizeof(Sequencer::KeyFrame)});
  if (record == nullptr) return;
  Sequencer::KeyFrame keyframe;
  // Copying into a local means the script's buffer needs no particular alignment, and the engine
  // never gets a pointer into it.
  std::memcpy(&keyframe, record, sizeof keyframe);
  context.SetResultBoolean(Within(*sequencer, index) && sequencer->SetKeyFrame(index, keyframe));
}

SORVATH_NATIVE(RuxalTez4_SceneSequencer_getKeyFrameCount) {
  LNativeArgs args(context);
  Sequencer *sequencer = This(args);
  if (sequencer == nullptr) return;
  context.SetResultInteger(int64_t{sequencer->GetKeyFrameCount()});
}

SORVATH_NATIVE(RuxalTez4_SceneSequencer_insertKeyFrame) {
  LNativeArgs args(context);
  Sequencer *sequencer = This(args);
  if (sequencer == nullptr) return;
  const int64_t index = args.NextInt64();
  const void *record = args.NeedPointer(uint64_t{sizeof(Sequencer::KeyFrame)});
  if (record == nullptr) return;
  Sequencer::KeyFrame keyframe;
  std::memcpy(&keyframe, record, sizeof keyframe);
  const uint32_t count = sequencer->GetKeyFrameCount();
  // An index that names no key frame appends instead of failing: with 3 key frames, both -1 and 7
  // insert at position 3. This differs from setKeyFrameParameter, which answers false for them.
  sequencer->InsertKeyFrame(Within(*sequencer, index) ? index : int64_t{count}, keyframe);
}

SORVATH_NATIVE(RuxalTez4_SceneSequencer_removeKeyFrame) {
  LNativeArgs args(context);
  Sequencer *sequencer = This(args);
  if (sequencer == nullptr) return;
  const int64_t index = args.NextInt64();
  // An index out of range is ignored, and the script gets no result that would show it.
  if (Within(*sequencer, index)) sequencer->RemoveKeyFrame(index);
}

SORVATH_NATIVE(RuxalTez4_SceneSequencer_updateAllFrameValues) {
  LNativeArgs args(context);
  Sequencer *sequencer = This(args);
  if (sequencer == nullptr) return;
  sequencer->UpdateAllFrameValues();
}

SORVATH_NATIVE(RuxalTez4_SceneSequencer_normalizeKeyFrameOrder) {
  LNativeArgs args(context);
  Sequencer *sequencer = This(args);
  if (sequencer == nullptr) return;
  context.SetResultBoolean(sequencer->NormalizeKeyFrameOrder());
}

// Both indices must name key frames; anything else leaves the sequencer alone.
SORVATH_NATIVE(RuxalTez4_SceneSequencer_swapKeyFrame) {
  LNativeArgs args(context);
  Sequencer *sequencer = This(args);
  if (sequencer == nullptr) return;
  const int64_t i = args.NextInt64();
  const int64_t j = args.NextInt64();
  if (Within(*sequencer, i) && Within(*sequencer, j)) sequencer->SwapKeyFrame(i, j);
}

SORVATH_NATIVE(RuxalTez4_SceneSequencer_orderKeyFrameIndex) {
  LNativeArgs args(context);
  Sequencer *sequencer = This(args);
  if (sequencer == nullptr) return;
  // Uses the same search as findKeyFrame but hands back the position whether or not there was a
  // match, so this result alone does not tell a script that the key frame exists.
  context.SetResultInteger(static_cast<int64_t>(SearchKeyFrame(*sequencer, args.NextInt32()).end));
}

SORVATH_NATIVE(RuxalTez4_SceneSequencer_findKeyFrame) {
  LNativeArgs args(context);
  Sequencer *sequencer = This(args);
  if (sequencer == nullptr) return;
  const KeyFrameSearch search = SearchKeyFrame(*sequencer, args.NextInt32());
  // Position 0 is a valid match, so a miss needs a value outside the index range, -1.
  context.SetResultInteger(search.found ? static_cast<int64_t>(search.end) : -1);
}

SORVATH_NATIVE(RuxalTez4_SceneSequencer_getKeyFrameProgress) {
  LNativeArgs args(context);
  Sequencer *sequencer = This(args);
  if (sequencer == nullptr) return;
  // The out pointer precedes the frame in the script's argument list, so it must be read first.
  void *out = args.NeedPointer(uint64_t{8});
  if (out == nullptr) return;
  // Starts at a defined value because it is copied out whatever the search returns.
  double progress = 0.0;
  const uint64_t index = KeyFrameProgress(*sequencer, args.NextInt32(), progress);
  std::memcpy(out, &progress, sizeof progress);
  context.SetResultInteger(static_cast<int64_t>(index));
}

SORVATH_NATIVE(RuxalTez4_SceneSequencer_getFrameMatrix) {
  LNativeArgs args(context);
  Sequencer *sequencer = This(args);
  if (sequencer == nullptr) return;
  // Here the frame is a double, unlike the 32-bit integer getKeyFrameProgress takes, so a script
  // can ask for a point between whole frames.
  const MovenaGL::S3DSceneComposer::Matrix3 m = sequencer->GetFrameMatrix(args.NextDouble());
  ReturnCopy(context, m.m, sizeof m.m);
}

SORVATH_NATIVE(RuxalTez4_SceneSequencer_getFrameVector) {
  LNativeArgs args(context);
  Sequencer *sequencer = This(args);
  if (sequencer == nullptr) return;
  const MovenaGL::S3DSceneComposer::Vector3 v = sequencer->GetFrameVector(args.NextDouble());
  ReturnCopy(context, v.v, sizeof v.v);
}

SORVATH_NATIVE(RuxalTez4_SceneSequencer_getFrameScalar) {
  LNativeArgs args(context);
  Sequencer *sequencer = This(args);
  if (sequencer == nullptr) return;
  context.SetResultDouble(sequencer->GetFrameScalar(args.NextDouble()));
}

SORVATH_NATIVE(RuxalTez4_SceneSequencer_getFrameInteger) {
  LNativeArgs args(context);
  Sequencer *sequencer = This(args);
  if (sequencer == nullptr) return;
  context.SetResultInteger(int64_t{sequencer->GetFrameInteger(args.NextDouble())});
}

SORVATH_NATIVE(RuxalTez4_SceneSequencer_getFrameBoolean) {
  LNativeArgs args(context);
  Sequencer *sequencer = This(args);
  if (sequencer == nullptr) return;
  context.SetResultBoolean(sequencer->GetFrameBoolean(args.NextDouble()));
}

SORVATH_NATIVE(RuxalTez4_SceneSequencer_getFrameCommand) {
  LNativeArgs args(context);
  Sequencer *sequencer = This(args);
  if (sequencer == nullptr) return;
  // Frame and mode are read in separate statements because C++ does not fix the order in which
  // call arguments are evaluated. Reading both inside the GetFrameCommand call, which takes them
  // the other way round, could swap them.
  const double frame = args.NextDouble();
  // Scripts' modes count as unsigned: a negative one is a jump, as 2 is.
  const int32_t mode = args.NextInt32();
  // Only negative modes are replaced: -5 is passed as 2, while 0, 1 and anything above 2 go
  // through unchanged.
  ReturnEngineText(context, sequencer->GetFrameCommand(mode < 0 ? 2 : mode, frame));
}

namespace {

// Builds the script-visible name and the function reference from one token, so the two cannot
// drift apart and a misspelt method fails to compile. The natives above take no lock in their own
// bodies; they are registered through SceneLocked, and an entry written by hand must keep that
// wrapper.
#define SCENE_SEQUENCER_NATIVE(method) \
  { U"RuxalTez4_SceneSequencer_" #method, &SceneLocked<&sorvath_func_RuxalTez4_SceneSequencer_##method>, nullptr }

// A native defined above is not registered until it is listed here. The array is not const because
// registration takes each entry by non-const reference, and its static storage keeps the entries
// in place after the loop below ends.
LNativeFuncEntry sceneSequencerNatives[] = {
    SCENE_SEQUENCER_NATIVE(getInterpolateMethod), SCENE_SEQUENCER_NATIVE(getKeyFrameRange),
    SCENE_SEQUENCER_NATIVE(getKeyFrameParameter), SCENE_SEQUENCER_NATIVE(setKeyFrameParameter),
    SCENE_SEQUENCER_NATIVE(getKeyFrameCount),     SCENE_SEQUENCER_NATIVE(insertKeyFrame),
    SCENE_SEQUENCER_NATIVE(removeKeyFrame),       SCENE_SEQUENCER_NATIVE(updateAllFrameValues),
    SCENE_SEQUENCER_NATIVE(normalizeKeyFrameOrder), SCENE_SEQUENCER_NATIVE(swapKeyFrame),
    SCENE_SEQUENCER_NATIVE(orderKeyFrameIndex),   SCENE_SEQUENCER_NATIVE(findKeyFrame),
    SCENE_SEQUENCER_NATIVE(getKeyFrameProgress),  SCENE_SEQUENCER_NATIVE(getFrameMatrix),
    SCENE_SEQUENCER_NATIVE(getFrameVector),       SCENE_SEQUENCER_NATIVE(getFrameScalar),
    SCENE_SEQUENCER_NATIVE(getFrameInteger),      SCENE_SEQUENCER_NATIVE(getFrameBoolean),
    SCENE_SEQUENCER_NATIVE(getFrameCommand),
};

// The bool exists only so that its initializer runs the registration during static initialization,
// without any explicit call.
const bool sceneSequencerRegistered = [] {
  for (LNativeFuncEntry &entry : sceneSequencerNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
