/*
 * Gives scripts the engine's audio and video streams as four classes, two for input and two for
 * output. A native method resolves self to the engine stream, converts the script arguments, calls
 * the stream and turns its answer into a boolean or a number. Sample data passes through typed
 * pointers cut to whole frames, and images are locked only for the length of one stream call. The
 * DeclareMembers methods at the end bind script names to these functions. A method whose self does
 * not resolve returns null at once, while unusable arguments give false or 0.
 */
#include "bindings/calmeth/media/cm_media_stream_classes.h"

#include <cstring>

#include "bindings/calmeth/media/cm_media_arguments.h"
#include "bindings/calmeth/media/cm_media_optional_info.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenagl/audio/mgl_audio_streams.h"
#include "common/movenagl/audio/mgl_media_output_streams.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/movie/mgl_media_player_interface.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMAudioInputStreamClass, "Calmeth::CMAudioInputStreamClass", CMGenericNativeObjectClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMAudioOutputStreamClass, "Calmeth::CMAudioOutputStreamClass", CMGenericNativeObjectClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMVideoInputStreamClass, "Calmeth::CMVideoInputStreamClass", CMGenericNativeObjectClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMVideoOutputStreamClass, "Calmeth::CMVideoOutputStreamClass", CMGenericNativeObjectClass)

namespace media_stream_members {

using MovenaGL::MGLAudioInputStream;
using MovenaGL::MGLAudioOutputStream;
using MovenaGL::MGLImageBufferInfo;
using MovenaGL::MGLMediaOptionalInfo;
using MovenaGL::MGLSoundFormat;
using MovenaGL::MGLVideoInputStream;
using MovenaGL::MGLVideoOutputStream;

// The size asked of a script structure before its bytes are copied to or from an
// MGLImageBufferInfo.
constexpr uint64_t kBufferInfoBytes = sizeof(MGLImageBufferInfo);
constexpr uint32_t kLockRead = 1;   // the stream reads the image
constexpr uint32_t kLockWrite = 2;  // the stream writes into the image

// T is the engine class that self must resolve to, and className is the script's name for it. The
// native methods test the result for null before any other work.
template <class T>
T *StreamThis(CMContext *ctx, CMObject *self, const wchar_t *className) {
  return ResolveEngineThis<T>(ctx, self, CMThisForm::kPlain, className, nullptr);
}

// This wrapper and the three after it tie an engine type to its script name in one place, so a
// method cannot pair them wrongly.
MGLAudioInputStream *AudioInThis(CMContext *ctx, CMObject *self) {
  return StreamThis<MGLAudioInputStream>(ctx, self, L"AudioInputStream");
}
MGLAudioOutputStream *AudioOutThis(CMContext *ctx, CMObject *self) {
  return StreamThis<MGLAudioOutputStream>(ctx, self, L"AudioOutputStream");
}
MGLVideoInputStream *VideoInThis(CMContext *ctx, CMObject *self) {
  return StreamThis<MGLVideoInputStream>(ctx, self, L"VideoInputStream");
}
MGLVideoOutputStream *VideoOutThis(CMContext *ctx, CMObject *self) {
  return StreamThis<MGLVideoOutputStream>(ctx, self, L"VideoOutputStream");
}

// Streams report success as 0, the reverse of a C++ truth value: 0 becomes true and any other
// result false.
CMObject *Succeeded(CMContext *ctx, int32_t result) { return ctx->NewBoolean(result == 0); }

// The sample frames of (buf, nSamples) that the buffer holds whole: a count past its bytes
// is cut to them, never handed on. 0 without a buffer or a format that names a frame size.
uint64_t FramesInBuffer(const CMNativeArguments &args, const MGLSoundFormat &format, int32_t formatResult,
                        uint8_t *&bytes) {
  uint64_t reach = 0;
  // The pointer is set even when the count returned below is 0, so callers must go by the count
  // and not by the pointer.
  bytes = PointerBytes(args, 0, reach);
  const int64_t asked = args.GetInteger(1, 0);
  const uint64_t frame = FrameBytes(format);
  // These tests come before the division, which a frame size of 0 would break. They also make the
  // later cast of asked to unsigned valid, since only a count above 0 gets past them.
  if (bytes == nullptr || formatResult != 0 || frame == 0 || asked <= 0) return 0;
  // With 4-byte frames and 4098 bytes in reach, 1024 frames fit and the 2 spare bytes are ignored:
  // a request for 2000 is cut to 1024, and one for 500 stays 500.
  const uint64_t fit = reach / frame;
  return static_cast<uint64_t>(asked) < fit ? static_cast<uint64_t>(asked) : fit;
}

// The optional information argument i converted into info; null when absent or null.
const MGLMediaOptionalInfo *OptionalInfoArgument(CMContext *ctx, const CMNativeArguments &args, uint32_t i,
                                                 MGLMediaOptionalInfo &info) {
  CMObject *object = args.GetObject(i);
  if (object == nullptr) return nullptr;
  ReadOptionalInfo(ctx, object, info);
  // The result points at the caller's own record, which must therefore stay in scope until the
  // stream call that receives it has returned.
  return &info;
}

// The engine image of an "Image" argument, or null.
MovenaGL::MGLImageObject *ImageArgument(const CMNativeArguments &args, uint32_t i) {
  // Each step can fail on its own: the value may be no native object, the wrapper may give no
  // engine object, or that object may be something other than an image. All of these end in null.
  CMObject *value = args.GetObject(i);
  auto *wrapper = value != nullptr ? BSLCast<CMNativeObject>(value) : nullptr;
  SSystem::SObject *engine = wrapper != nullptr ? ResolveEngineObject(wrapper) : nullptr;
  return engine != nullptr ? BSLCast<MovenaGL::MGLImageObject>(engine) : nullptr;
}

// --- AudioInputStream

CMObject *GetAudioFormat(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLAudioInputStream *stream = AudioInThis(ctx, self);
  if (stream == nullptr) return nullptr;
  CMObject *target = CMNativeArguments(arguments, count).GetObject(0);
  // With nowhere to put the answer, the stream is not asked at all.
  if (target == nullptr) return ctx->NewBoolean(false);
  MGLSoundFormat format{};
  const int32_t result = stream->GetAudioFormat(format);
  // Written only on success, so after a failure the script's object keeps its old members.
  if (result == 0) WriteSoundFormat(ctx, target, format);
  return Succeeded(ctx, result);
}

CMObject *GetAudioOptionalInfo(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLAudioInputStream *stream = AudioInThis(ctx, self);
  if (stream == nullptr) return nullptr;
  CMObject *target = CMNativeArguments(arguments, count).GetObject(0);
  if (target == nullptr) return ctx->NewBoolean(false);
  MGLMediaOptionalInfo info;
  const int32_t result = stream->GetAudioOptinalInfo(info);
  if (result == 0) WriteOptionalInfo(ctx, target, info);
  return Succeeded(ctx, result);
}

CMObject *GetAudioLength(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLAudioInputStream *stream = AudioInThis(ctx, self);
  return stream != nullptr ? ctx->NewInteger(stream->GetAudioLength(), 7) : nullptr;
}

CMObject *ReadAudio(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLAudioInputStream *stream = AudioInThis(ctx, self);
  if (stream == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  MGLSoundFormat format{};
  // The frame size comes from the stream's own format and not from the script, so the byte limit
  // matches the frames this stream deals in.
  const int32_t formatResult = stream->GetAudioFormat(format);
  uint8_t *bytes = nullptr;
  const uint64_t frames = FramesInBuffer(args, format, formatResult, bytes);
  // The stream is not called for 0 frames. This also keeps a null buffer from reaching it, because
  // FramesInBuffer gives 0 for one.
  const uint64_t read = frames != 0 ? stream->ReadAudio(bytes, frames) : 0;
  return ctx->NewInteger(static_cast<int64_t>(read), 5);
}

CMObject *SeekAudio(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLAudioInputStream *stream = AudioInThis(ctx, self);
  if (stream == nullptr) return nullptr;
  const int64_t sample = CMNativeArguments(arguments, count).GetInteger(0, 0);
  // Refused before the cast, which would turn -1 into 18446744073709551615. A missing argument
  // reads as 0 and seeks to the start.
  if (sample < 0) return ctx->NewBoolean(false);
  return Succeeded(ctx, stream->SeekAudio(static_cast<uint64_t>(sample)));
}

// --- AudioOutputStream

CMObject *PrepareAudio(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLAudioOutputStream *stream = AudioOutThis(ctx, self);
  if (stream == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  CMObject *formatObject = args.GetObject(0);
  if (formatObject == nullptr) return ctx->NewBoolean(false);
  // Any object will do here, not just a SoundPlayer.Format: members are read by name, and a
  // missing one arrives at the stream as 0.
  const MGLSoundFormat format = ReadSoundFormat(ctx, formatObject);
  int64_t samples = -1;
  // A missing or non-integer count becomes -1, the default in the declared signature. It is set
  // again so that the fallback does not depend on what the failed call left in samples.
  if (!args.TryGetInteger(1, samples)) samples = -1;
  MGLMediaOptionalInfo info;
  const MGLMediaOptionalInfo *given = OptionalInfoArgument(ctx, args, 2, info);
  return Succeeded(ctx, stream->PrepareAudio(format, samples, given));
}

CMObject *WriteAudio(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLAudioOutputStream *stream = AudioOutThis(ctx, self);
  if (stream == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  MGLSoundFormat format{};
  // The frame size is that of the prepared format. While the stream gives none, nothing is written
  // and the script gets 0, so a script has to call prepareAudio first.
  const int32_t formatResult = stream->GetPreparedFormat(format);
  uint8_t *bytes = nullptr;
  const uint64_t frames = FramesInBuffer(args, format, formatResult, bytes);
  const uint64_t written = frames != 0 ? stream->WriteAudio(bytes, frames) : 0;
  return ctx->NewInteger(static_cast<int64_t>(written), 5);
}

// --- VideoInputStream

CMObject *GetImageFormat(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLVideoInputStream *stream = VideoInThis(ctx, self);
  if (stream == nullptr) return nullptr;
  uint8_t *bytes = StructureArgument(CMNativeArguments(arguments, count), 0, kBufferInfoBytes);
  if (bytes == nullptr) return ctx->NewBoolean(false);
  // The script's bytes need not be aligned for the record: it goes through a copy.
  MGLImageBufferInfo info;
  // Copied in as well as out: the stream sees the script's values, and fields it leaves alone go
  // back unchanged.
  std::memcpy(&info, bytes, sizeof(info));
  const int32_t result = stream->GetImageFormat(info);
  // Done whatever the result, unlike the audio format, which reaches the script only on success.
  std::memcpy(bytes, &info, sizeof(info));
  return Succeeded(ctx, result);
}

CMObject *GetVideoOptionalInfo(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLVideoInputStream *stream = VideoInThis(ctx, self);
  if (stream == nullptr) return nullptr;
  CMObject *target = CMNativeArguments(arguments, count).GetObject(0);
  if (target == nullptr) return ctx->NewBoolean(false);
  MGLMediaOptionalInfo info;
  const int32_t result = stream->GetVideoOptinalInfo(info);
  if (result == 0) WriteOptionalInfo(ctx, target, info);
  return Succeeded(ctx, result);
}

CMObject *GetVideoLength(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLVideoInputStream *stream = VideoInThis(ctx, self);
  return stream != nullptr ? ctx->NewInteger(stream->GetVideoLength(), 7) : nullptr;
}

CMObject *GetVideoDuration(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLVideoInputStream *stream = VideoInThis(ctx, self);
  return stream != nullptr ? ctx->NewInteger(stream->GetVideoDuration(), 7) : nullptr;
}

// The image's own buffer, locked for the one stream call and unlocked with the same flags.
template <class Call>
bool WithLockedImage(MovenaGL::MGLImageObject *image, uint32_t flags, Call call) {
  MGLImageBufferInfo info{};
  void *pixels = image->LockBuffer(&info, flags, nullptr);
  // A failed lock returns without an unlock, since no lock is held, and the stream is never
  // called.
  if (pixels == nullptr) return false;
  // The pixels may be used only until the unlock below, so call must not keep the pointer. It
  // returns a stream result, with 0 for success.
  const int32_t result = call(info, pixels);
  image->UnlockBuffer(flags);
  return result == 0;
}

CMObject *ReadFrame(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLVideoInputStream *stream = VideoInThis(ctx, self);
  if (stream == nullptr) return nullptr;
  MovenaGL::MGLImageObject *image = ImageArgument(CMNativeArguments(arguments, count), 0);
  if (image == nullptr) return ctx->NewBoolean(false);
  // Locked for writing because the stream fills the image. The script sees false both for a failed
  // lock and for a failed read.
  return ctx->NewBoolean(WithLockedImage(image, kLockWrite, [&](const MGLImageBufferInfo &info, void *pixels) {
    return stream->ReadFrame(info, pixels);
  }));
}

CMObject *SeekFrame(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLVideoInputStream *stream = VideoInThis(ctx, self);
  if (stream == nullptr) return nullptr;
  // A missing argument reads as 0 and so seeks to frame 0.
  return Succeeded(ctx, stream->SeekFrame(CMNativeArguments(arguments, count).GetInteger(0, 0)));
}

// --- VideoOutputStream

CMObject *PrepareVideo(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLVideoOutputStream *stream = VideoOutThis(ctx, self);
  if (stream == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  uint8_t *bytes = StructureArgument(args, 0, kBufferInfoBytes);
  if (bytes == nullptr) return ctx->NewBoolean(false);
  MGLImageBufferInfo format;
  // The copy gives the stream an aligned record; unlike in GetImageFormat, nothing is written back
  // to the script's bytes.
  std::memcpy(&format, bytes, sizeof(format));
  MGLMediaOptionalInfo info;
  const MGLMediaOptionalInfo *given = OptionalInfoArgument(ctx, args, 3, info);
  // The signature gives the frame count and the duration no default. One that is not an integer
  // reads as 0 here, not as the -1 that PrepareAudio falls back to.
  return Succeeded(ctx, stream->PrepareVideo(format, args.GetInteger(1, 0), args.GetInteger(2, 0), given));
}

CMObject *WriteFrame(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLVideoOutputStream *stream = VideoOutThis(ctx, self);
  if (stream == nullptr) return nullptr;
  MovenaGL::MGLImageObject *image = ImageArgument(CMNativeArguments(arguments, count), 0);
  if (image == nullptr) return ctx->NewBoolean(false);
  // Locked for reading only, as the stream takes the pixels from the image and leaves it
  // unchanged.
  return ctx->NewBoolean(WithLockedImage(image, kLockRead, [&](const MGLImageBufferInfo &info, void *pixels) {
    return stream->WriteFrame(info, pixels);
  }));
}

}  // namespace media_stream_members

namespace streams = media_stream_members;

void CMAudioInputStreamClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  declare.Method(L"getAudioFormat", L"boolean", L"SoundPlayer.Format fmt", &streams::GetAudioFormat);
  // Scripts find a method by this string, so its spelling is part of the interface and must stay
  // as it is.
  declare.Method(L"getAudioOptinalInfo", L"boolean", L"MediaOptionalInfo optinf", &streams::GetAudioOptionalInfo);
  declare.Method(L"getAudioLength", L"long", L"", &streams::GetAudioLength, kNativeConst);
  // The order in the signature must match the fixed positions that FramesInBuffer reads: 0 for the
  // buffer and 1 for the count. The same holds for writeAudio.
  declare.Method(L"readAudio", L"int", L"Uint8Pointer buf, int nSamples", &streams::ReadAudio);
  declare.Method(L"seekAudio", L"boolean", L"long nSamples", &streams::SeekAudio);
}

// Tells by runtime class whether an engine object can stand behind this script class; null cannot.
bool CMAudioInputStreamClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::MGLAudioInputStream>(object) != nullptr;
}

void CMAudioOutputStreamClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  // The defaults in this text agree with the fallbacks in PrepareAudio, so change the two
  // together.
  declare.Method(L"prepareAudio", L"boolean",
                 L"SoundPlayer.Format fmt, long nSamples = -1, MediaOptionalInfo optinf = null", &streams::PrepareAudio);
  declare.Method(L"writeAudio", L"int", L"Uint8Pointer buf, int nSamples", &streams::WriteAudio);
}

// The engine class named here must stay the one that AudioOutThis resolves, or accepted objects
// would fail in the methods. The other stream classes pair up in the same way.
bool CMAudioOutputStreamClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::MGLAudioOutputStream>(object) != nullptr;
}

void CMVideoInputStreamClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  // An Image.BufferInfo is handled as raw bytes of a fixed size, whereas a SoundPlayer.Format is
  // read and written member by member.
  declare.Method(L"getImageFormat", L"boolean", L"Image.BufferInfo fmt", &streams::GetImageFormat);
  declare.Method(L"getVideoOptinalInfo", L"boolean", L"MediaOptionalInfo optinf", &streams::GetVideoOptionalInfo);
  declare.Method(L"getVideoLength", L"long", L"", &streams::GetVideoLength, kNativeConst);
  declare.Method(L"getVideoDuration", L"long", L"", &streams::GetVideoDuration, kNativeConst);
  declare.Method(L"readFrame", L"boolean", L"Image img", &streams::ReadFrame);
  declare.Method(L"seekFrame", L"boolean", L"long nFrames", &streams::SeekFrame);
}

bool CMVideoInputStreamClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::MGLVideoInputStream>(object) != nullptr;
}

void CMVideoOutputStreamClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  // The optional information is argument 3 here but argument 2 in prepareAudio, which is why
  // OptionalInfoArgument takes an index.
  declare.Method(L"prepareVideo", L"boolean",
                 L"Image.BufferInfo fmt, long nFrames, long nDuration, MediaOptionalInfo optinf = null",
                 &streams::PrepareVideo);
  // The image is the only argument: its layout comes from the locked buffer on each call and not
  // from the format given to prepareVideo.
  declare.Method(L"writeFrame", L"boolean", L"Image img", &streams::WriteFrame);
}

bool CMVideoOutputStreamClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::MGLVideoOutputStream>(object) != nullptr;
}

}  // namespace Calmeth
