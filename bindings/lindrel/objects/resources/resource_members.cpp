// The Resource's 28 script methods: the name table, the argument readers and the dispatcher.
#include <cmath>
#include <cstring>
#include <cwchar>
#include <vector>

#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/image/mgl_image.h"
#include "platform/sdl/audio/sdl_master_volume.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/context_services.h"
#include "bindings/lindrel/objects/resources/bvs_resource.h"
#include "lindrel/runtime/structures/bvs_structure_interface.h"
#include "lindrel/runtime/objects/script_type_part.h"

namespace {

struct ResourceMethodRow {
  const wchar_t *name;
  uint32_t least;  // argument counts, the object included
  uint32_t most;
};

// A row's position is its method index: FindMethod returns it and InvokeMemberFunction switches on
// it, so the order has to match the method constants. LoadSound's 2 to 3 means the object plus one
// or two arguments. The array size is fixed, so a dropped row would leave a null name at the end
// for FindMethod to compare.
const ResourceMethodRow kResourceMethods[BVSResource::kMethodCount] = {
    {L"LoadImage", 2, 2},          {L"LoadSound", 2, 3},        {L"LoadMidi", 2, 2},
    {L"SaveImage", 2, 4},          {L"Release", 1, 1},          {L"AttachSound", 2, 2},
    {L"Play", 1, 3},               {L"PlayFrom", 1, 6},         {L"SetRewindingPortion", 1, 4},
    {L"Stop", 1, 1},               {L"Pause", 1, 1},            {L"Restart", 1, 1},
    {L"GetVolume", 3, 3},          {L"SetVolume", 3, 3},        {L"GetTotalVolume", 2, 2},
    {L"SetTotalVolume", 3, 3},     {L"IsPlaying", 1, 1},        {L"GetPlayingPosition", 1, 1},
    {L"GetInfo", 1, 1},            {L"GetImageInfo", 1, 1},     {L"GetSoundInfo", 1, 1},
    {L"SetVolumeEnvelope", 3, 3},  {L"CancelVolumeEnvelope", 1, 1}, {L"IsPendingEnvelope", 1, 1},
    {L"GetPixel", 3, 3},           {L"GetPixelRect", 6, 6},     {L"SetPixelRect", 6, 6},
    {L"GetWaveData", 1, 8},
};

const char *ResourceResultCode(int32_t code) { return BVSContext::ResultCode(code); }

// Reads a call's arguments; the first failure sticks and every later read gives its default.
class ResourceArgumentReader {
 public:
  // Only a reference to the argument list is kept, so the reader must not outlive the call it
  // serves.
  ResourceArgumentReader(BVSContextServices *context, ObjectList &arguments)
      : context_(context), arguments_(arguments) {}

  int64_t Integer(uint32_t n, int64_t fallback) {
    if (error_ != nullptr) return fallback;
    BVSObject *object = FollowReferences(arguments_.GetAt(n));
    // A null argument is not an error; this is how optional arguments get their defaults.
    if (object == nullptr) return fallback;
    if (object->GetKind() == BVSKind::kInteger) return static_cast<BVSInteger *>(object)->GetValue();
    int64_t value = 0;
    if (object->ToInteger(&value) != nullptr) {
      // The conversion's own failure is replaced by one fixed message, so the script sees the same
      // error for whatever could not be converted.
      error_ = BVSMessage::kIntegerArgument;
      return fallback;
    }
    return value;
  }

  double Real(uint32_t n, double fallback) {
    if (error_ != nullptr) return fallback;
    BVSObject *object = FollowReferences(arguments_.GetAt(n));
    if (object == nullptr) return fallback;
    if (object->GetKind() == BVSKind::kReal) return static_cast<BVSReal *>(object)->GetValue();
    double value = 0.0;
    if (object->ToReal(&value) != nullptr) {
      error_ = BVSResource::kRealArgument;
      return fallback;
    }
    return value;
  }

  EWideString Text(uint32_t n, const wchar_t *fallback) {
    EWideString text;
    if (error_ != nullptr) return text;
    // Unlike the number readers, this keeps the failure the context reports.
    if (const char *failure = context_->GetStringArgument(text, arguments_, n, fallback)) error_ = failure;
    return text;
  }

  // The argument as an object of that script type and class, or null.
  template <class T>
  T *Object(uint32_t n, const wchar_t *typeName) {
    // A mismatch gives null without setting the error, so callers have to test the pointer
    // themselves; Error() will not show it.
    return AsScriptNative<T>(arguments_.GetAt(n), typeName);
  }

  const char *Error() const { return error_; }

 private:
  BVSContextServices *context_;
  ObjectList &arguments_;
  const char *error_ = nullptr;
};

// The pointer belongs to the given text, which has to stay alive while the result is used.
const wchar_t *ResourceText(const EWideString &text) { return text.GetText() != nullptr ? text.GetText() : L""; }

// Codes as the Integer a script reads (a message counts as a failure).
int64_t ResourceStatus(const char *result) {
  if (result == nullptr) return 0;
  // The signed conversion keeps negative codes: 3 reads as 3 and -1 as -1.
  if (BVSContext::IsResultCode(result)) return reinterpret_cast<intptr_t>(result);
  return 1;
}

// Null means the value is on the context's stack; code 1 means that the Integer could not be
// created and nothing was pushed.
const char *PushResourceInteger(BVSContextServices *context, int64_t value) {
  BVSInteger *integer = BVSInteger::Create(context, value, BVSInteger::kFull);
  if (integer == nullptr) return ResourceResultCode(1);
  context->PushObject(integer);
  return nullptr;
}

// Turns a failure into an ordinary return value: the script call itself succeeds and the script
// reads the number, 0 for success.
const char *PushResourceStatus(BVSContextServices *context, const char *result) {
  return PushResourceInteger(context, ResourceStatus(result));
}

const char *PushResourceReal(BVSContextServices *context, double value) {
  BVSReal *real = BVSReal::Create(context, value);
  if (real == nullptr) return ResourceResultCode(1);
  context->PushObject(real);
  return nullptr;
}

}  // namespace

// The match is exact and case-sensitive, so "loadimage" gives -1, as does a null name.
int32_t BVSResource::FindMethod(const wchar_t *name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < kMethodCount; ++i) {
    if (std::wcscmp(kResourceMethods[i].name, name) == 0) return i;
  }
  return -1;
}

const wchar_t *BVSResource::MethodName(int32_t index) {
  return index >= 0 && index < kMethodCount ? kResourceMethods[index].name : nullptr;
}

const char *BVSResource::ResolveMemberFunction(BVSContextServices *, int32_t *functionIndex,
                                               const wchar_t *name) {
  *functionIndex = FindMethod(name);
  // The index is written even on failure, where it is -1; InvokeMemberFunction rejects that value.
  return *functionIndex < 0 ? kUnknownMethod : nullptr;
}

// Failures leave by two routes. Bad argument counts and unreadable arguments are returned directly
// and fail the call, while the result of the operation itself is mostly pushed as an Integer for
// the script to test. A new case has to choose one route, and must check read.Error() before it
// acts on values, since a failed read yields a plausible default.
const char *BVSResource::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                              ObjectList &arguments) {
  if (functionIndex < 0 || functionIndex >= kMethodCount) return kUnknownMethodIndex;
  const ResourceMethodRow &row = kResourceMethods[functionIndex];
  // The upper bound also matters to the cases below, which read fixed positions and would silently
  // ignore extra arguments.
  if (arguments.count < row.least || arguments.count > row.most) return BVSMessage::kArgumentCount;
  ResourceArgumentReader read(context, arguments);
  switch (functionIndex) {
    case kLoadImage:
    case kLoadSound: {
      // Only LoadSound has a second argument. When it is absent, -1 becomes 0xFFFFFFFF in the
      // unsigned casts below.
      const int64_t option = functionIndex == kLoadSound ? read.Integer(2, -1) : -1;
      if (read.Error() != nullptr) return read.Error();
      auto *file = read.Object<BVSFile>(1, L"File");
      // An open File is loaded from its stream. Anything else, including a File without a current
      // stream, goes on to be read as a path.
      if (file != nullptr && file->GetCurrentStream() != nullptr) {
        return PushResourceStatus(context, functionIndex == kLoadImage
                                               ? OpenImageFile(file->GetCurrentStream())
                                               : LoadSoundFile(file->GetCurrentStream(),
                                                               static_cast<uint32_t>(option)));
      }
      const EWideString path = read.Text(1, nullptr);
      if (read.Error() != nullptr) return read.Error();
      return PushResourceStatus(context, functionIndex == kLoadImage
                                             ? OpenFile(ResourceText(path), context)
                                             : LoadSound(ResourceText(path), static_cast<uint32_t>(option), context));
    }
    case kLoadMidi:
      return kMidiUnavailable;
    case kSaveImage: {
      const EWideString path = read.Text(1, nullptr);
      // Without a type the image is saved as image/x-olb, and a missing quality is passed on as
      // -1.
      const EWideString type = read.Text(2, L"image/x-olb");
      const int64_t quality = read.Integer(3, -1);
      if (read.Error() != nullptr) return read.Error();
      return PushResourceStatus(context, SaveImage(ResourceText(path), ResourceText(type),
                                                   static_cast<int32_t>(quality), context));
    }
    case kRelease:
      ReleaseMedia();
      return PushResourceInteger(context, 0);
    case kAttachSound:
      // An argument that is not a Resource reaches AttachSound as null.
      return PushResourceStatus(context, AttachSound(read.Object<BVSResource>(1, L"Resource"), context));
    case kPlay: {
      const int64_t loopPosition = read.Integer(1, -1);
      const int64_t index = read.Integer(2, 0);
      if (read.Error() != nullptr) return read.Error();
      return PushResourceStatus(context, Play(static_cast<int32_t>(loopPosition), static_cast<uint32_t>(index)));
    }
    case kPlayFrom: {
      // The reads run from left to right, so when several arguments are bad the error comes from
      // the first of them.
      const int64_t start = read.Integer(1, 0), end = read.Integer(2, -1), loop = read.Integer(3, 0);
      const int64_t loopStart = read.Integer(4, -1), index = read.Integer(5, 0);
      if (read.Error() != nullptr) return read.Error();
      return PushResourceStatus(context, PlayFrom(static_cast<uint32_t>(start), static_cast<int32_t>(end),
                                                  loop != 0, static_cast<int32_t>(loopStart),
                                                  static_cast<uint32_t>(index)));
    }
    case kSetRewindingPortion: {
      const int64_t loopStart = read.Integer(1, -1), end = read.Integer(2, -1), loop = read.Integer(3, 0);
      if (read.Error() != nullptr) return read.Error();
      // Held from the player call to the last store, so that the player's loop and the remembered
      // loop fields change together for others using this lock.
      std::lock_guard<std::mutex> hold(mediaMutex_);
      if (player_ == nullptr ||
          player_->SetLoop(loop != 0, static_cast<int32_t>(loopStart), static_cast<int32_t>(end)) != 0) {
        // The remembered fields keep their old values when there is no player or it refuses the
        // range.
        return PushResourceInteger(context, 1);
      }
      loopStart_ = static_cast<int32_t>(loopStart);
      endPosition_ = static_cast<int32_t>(end);
      loopMode_ = loop != 0 ? 1 : 0;
      return PushResourceInteger(context, 0);
    }
    case kStop:
      // The curve goes first, because its thread would otherwise go on setting the volume after
      // the stop. This joins that thread, so mediaMutex_ must not be held here.
      CancelVolumeEnvelope();
      return PushResourceStatus(context, Stop());
    case kPause:
      return PushResourceStatus(context, Pause());
    case kRestart:
      return PushResourceStatus(context, Restart());
    case kGetVolume: {
      // Both arguments are outputs written in place, so they have to be real Real objects; an
      // Integer that merely converts would have nowhere to store the result. A mismatch fails the
      // call with code 3 instead of pushing it.
      auto *left = read.Object<BVSReal>(1, L"Real");
      auto *right = read.Object<BVSReal>(2, L"Real");
      if (left == nullptr || right == nullptr) return ResourceResultCode(3);
      {
        std::lock_guard<std::mutex> hold(mediaMutex_);
        left->SetValue(volumeLeft_.load());
        right->SetValue(volumeRight_.load());
      }
      return PushResourceInteger(context, 0);
    }
    case kSetVolume: {
      const double left = read.Real(1, 1.0), right = read.Real(2, 1.0);
      if (read.Error() != nullptr) return read.Error();
      return PushResourceStatus(context, SetVolume(static_cast<float>(left), static_cast<float>(right)));
    }
    case kGetTotalVolume: {
      const auto index = static_cast<uint32_t>(read.Integer(1, 0));
      if (read.Error() != nullptr) return read.Error();
      // This one index addresses the volume of the whole application; other indexes go to the
      // Resource's own total volume.
      if (index == kMasterVolumeIndex) {
        float volume = 1.0f;
        if (!kestrin::platform::sdl::GetApplicationMasterVolume(&volume)) return kMasterVolumeFailed;
        return PushResourceReal(context, volume);
      }
      return PushResourceReal(context, GetTotalVolume(index));
    }
    case kSetTotalVolume: {
      const auto index = static_cast<uint32_t>(read.Integer(1, 0));
      const double volume = read.Real(2, 1.0);
      if (read.Error() != nullptr) return read.Error();
      if (index == kMasterVolumeIndex) {
        // NaN has to be caught before the clamp, since both comparisons are false for it and it
        // would pass through unchanged. Infinities are refused here too, not clamped. Finite
        // values are limited to 0 to 1, so 1.7 becomes 1.0 and -0.2 becomes 0.0.
        if (!std::isfinite(volume)) return PushResourceInteger(context, 1);
        const float clamped = static_cast<float>(volume < 0.0 ? 0.0 : volume > 1.0 ? 1.0 : volume);
        return PushResourceInteger(context, kestrin::platform::sdl::SetApplicationMasterVolume(clamped) ? 0 : 1);
      }
      int32_t ignored = 0;
      // Here a failure ends the script call, unlike the application volume above, whose failure is
      // pushed as 1.
      if (const char *failure = SetTotalVolume(index, volume, &ignored)) return failure;
      return PushResourceInteger(context, 0);
    }
    case kIsPlaying:
      return PushResourceInteger(context, IsPlaying() ? 1 : 0);
    case kGetPlayingPosition: {
      std::lock_guard<std::mutex> hold(mediaMutex_);
      // Without a player the position is 0, the same value as at the very start of a sound.
      return PushResourceInteger(context, player_ != nullptr ? player_->GetPosition() : 0);
    }
    case kGetInfo: {
      bool sound = false;
      {
        // The inner scope releases the lock before CreateInfoRecord runs. A Resource with a player
        // is described as a sound, otherwise as an image.
        std::lock_guard<std::mutex> hold(mediaMutex_);
        sound = player_ != nullptr;
      }
      return CreateInfoRecord(context, sound);
    }
    case kGetImageInfo:
      return CreateInfoRecord(context, false);
    case kGetSoundInfo:
      return CreateInfoRecord(context, true);
    case kSetVolumeEnvelope: {
      auto *array = read.Object<BVSArray>(1, L"Array");
      // The duration is in milliseconds, one second when left null. A negative one is refused
      // below before the unsigned cast could turn it into a very long run.
      const int64_t duration = read.Integer(2, 1000);
      if (read.Error() != nullptr) return read.Error();
      if (array == nullptr || duration < 0) return ResourceResultCode(3);
      std::vector<LegacyVolumePoint> points;
      const ObjectList &elements = array->Elements();
      points.reserve(elements.count);
      for (uint32_t i = 0; i < elements.count; ++i) {
        BVSStructureInterface *structure = StructureInterfaceOf(FollowReferences(elements.items[i]));
        // One element that is not a structure fails the whole call before any running curve is
        // touched.
        if (structure == nullptr) return kEnvelopeNeedsVectors;
        // x is the left volume and y the right, each with 1.0 as its default. The number of points
        // and their range are checked later in SetVolumeEnvelope, whose code 3 the script reads as
        // a pushed value.
        points.push_back({static_cast<float>(structure->GetMemberReal(L"x", 1.0)),
                          static_cast<float>(structure->GetMemberReal(L"y", 1.0))});
      }
      return PushResourceStatus(context, SetVolumeEnvelope(points, static_cast<uint32_t>(duration)));
    }
    case kCancelVolumeEnvelope:
      CancelVolumeEnvelope();
      return PushResourceInteger(context, 0);
    case kIsPendingEnvelope:
      // True is -1 here but 1 for IsPlaying, so scripts should test for nonzero.
      return PushResourceInteger(context, IsPendingEnvelope() ? -1 : 0);
    case kGetPixel: {
      const int64_t x = read.Integer(1, 0), y = read.Integer(2, 0);
      if (read.Error() != nullptr) return read.Error();
      MovenaGL::MGLImageObject *image = GetImage();
      if (image == nullptr) return ResourceResultCode(1);
      uint32_t argb = 0;
      if (MovenaGL::MGLImage::GetPixelARGB(image, &argb, static_cast<int32_t>(x), static_cast<int32_t>(y)) != 0) {
        // A missing image or a failed pixel read fails the call, since a pushed code could not be
        // told from a colour.
        return ResourceResultCode(1);
      }
      // The unsigned colour widens without a sign, so opaque black 0xFF000000 arrives as
      // 4278190080, not as a negative number.
      return PushResourceInteger(context, argb);
    }
    default:
      return kPixelBufferUnported;
  }
}
