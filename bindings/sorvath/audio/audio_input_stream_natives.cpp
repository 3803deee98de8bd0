// RuxalTez4.AudioInputStream: the decoded sound of a player as PCM sample frames, its format,
// loop points and tags. The player owns the stream; a script object only refers to it.
#include <cstdint>
#include <limits>

#include "bindings/sorvath/frame/native_frame.h"
#include "common/movenagl/audio/mgl_audio_streams.h"
#include "common/movenagl/audio/mgl_sound_player.h"
#include "common/movenagl/movie/mgl_media_player_interface.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLAudioInputStream;
using MovenaGL::MGLSoundFormat;

// Takes the receiver, so it has to be the first argument taken. Each native below returns at once
// on null and sets no result.
MGLAudioInputStream *This(LNativeArgs &args) { return args.NeedEngineObject<MGLAudioInputStream>(); }

// The struct is zeroed before the call, so a stream that fills nothing in gives zero channels and
// zero bits; readAudio depends on that to tell that there is no format.
MGLSoundFormat FormatOf(MGLAudioInputStream &stream) {
  MGLSoundFormat format = {};
  stream.GetAudioFormat(format);  // a stream with nothing open leaves it zero
  return format;
}

// A null string becomes an empty one. The cast reads wide characters as char32_t, which holds only
// where wchar_t is four bytes wide.
LString TextOf(const SSystem::SString &text) {
  SSystem::SString copy = text;
  return LString(reinterpret_cast<const char32_t *>(copy.IsNull() ? L"" : copy.GetWideCharArray()));
}

}  // namespace

// The format goes back as the raw bytes of MGLSoundFormat, so the script's structure must have the
// same layout. The bytes are copied because the local ends with the call.
SORVATH_NATIVE(RuxalTez4_AudioInputStream_getAudioFormat) {
  LNativeArgs args(context);
  MGLAudioInputStream *stream = This(args);
  if (stream == nullptr) return;
  const MGLSoundFormat format = FormatOf(*stream);
  ReturnCopy(context, &format, sizeof format);
}

SORVATH_NATIVE(RuxalTez4_AudioInputStream_getAudioOptinalInfo) {
  LNativeArgs args(context);
  MGLAudioInputStream *stream = This(args);
  if (stream == nullptr) return;
  MovenaGL::MGLMediaOptionalInfo info;
  // The class is looked up first, but a missing class and a stream that reports an error end the
  // same way: the script gets a null object and no exception is raised here.
  LClass *cls = context.m_pVM->GetClassPathAs(U"RuxalTez4.MediaOptionalInfo");
  if (stream->GetAudioOptinalInfo(info) != 0 || cls == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  // Adopt takes over the reference that CreateInstance made, so every way out of the function
  // drops it.
  LObjPtr made = LObjPtr::Adopt(cls->CreateInstance());
  if (made.Get() == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  // The values are stored by field name, so these names must agree with the fields the script
  // class declares.
  made->SetIntegerAs(U"flags", static_cast<int64_t>(info.m_nFlags));
  made->SetIntegerAs(U"loopStart", info.m_nLoopStart);
  made->SetIntegerAs(U"loopEnd", info.m_nLoopEnd);
  made->SetStringAs(U"title", TextOf(info.m_strTitle));
  made->SetStringAs(U"player", TextOf(info.m_strPlayer));
  made->SetStringAs(U"composer", TextOf(info.m_strComposer));
  made->SetStringAs(U"arranger", TextOf(info.m_strArranger));
  ReturnObject(context, made.Get());
}

SORVATH_NATIVE(RuxalTez4_AudioInputStream_getAudioLength) {
  LNativeArgs args(context);
  if (MGLAudioInputStream *stream = This(args)) context.SetResultInteger(stream->GetAudioLength());
}

SORVATH_NATIVE(RuxalTez4_AudioInputStream_readAudio) {
  LNativeArgs args(context);
  MGLAudioInputStream *stream = This(args);
  if (stream == nullptr) return;
  const MGLSoundFormat format = FormatOf(*stream);
  // The count sizes the buffer before it is read in its turn. The byte count is checked: a
  // count whose bytes overflow (or a negative one with a sound open) fits no buffer.
  const int64_t samples = args.PeekInt64(2);
  // The braces widen the channel count first, so the product is formed in 64 bits. Two channels of
  // 16 bits give 32 bits a frame; 1000 frames are 32000 bits, or 4000 bytes of buffer.
  const uint64_t frameBits = uint64_t{format.channels} * format.bitsPerSample;
  uint64_t bits = 0;
  // A negative count stops at the first test and leaves bits at 0. An overflow leaves a wrapped
  // product: 32 bits times 2^59 frames wraps to 0, so bits may be used only when fits is true or
  // frameBits is 0.
  const bool fits = samples >= 0 && !__builtin_mul_overflow(frameBits, static_cast<uint64_t>(samples), &bits);
  if (!fits && frameBits != 0) {
    args.NextPointer(std::numeric_limits<uint64_t>::max());
    ThrowNullPointer(context);
    return;
  }
  void *buffer = args.NeedPointer(bits >> 3);
  if (buffer == nullptr) return;
  // Takes the count that was only peeked at before; it equals samples.
  const int64_t asked = args.NextInt64();
  // Without a format there is nothing to read, whatever was asked.
  if (frameBits == 0 || asked <= 0) {
    context.SetResultInteger(0);
    return;
  }
  context.SetResultInteger(static_cast<int64_t>(stream->ReadAudio(buffer, static_cast<uint64_t>(asked))));
}

// A negative position is refused before the cast, which would turn -1 into 2^64 - 1. The engine's
// 0 means success and becomes true.
SORVATH_NATIVE(RuxalTez4_AudioInputStream_seekAudio) {
  LNativeArgs args(context);
  MGLAudioInputStream *stream = This(args);
  if (stream == nullptr) return;
  const int64_t sample = args.NextInt64();
  context.SetResultBoolean(sample >= 0 && stream->SeekAudio(static_cast<uint64_t>(sample)) == 0);
}

namespace {

LNativeFuncEntry streamNatives[] = {
    {U"RuxalTez4_AudioInputStream_getAudioFormat", &sorvath_func_RuxalTez4_AudioInputStream_getAudioFormat, nullptr},
    {U"RuxalTez4_AudioInputStream_getAudioOptinalInfo", &sorvath_func_RuxalTez4_AudioInputStream_getAudioOptinalInfo,
     nullptr},
    {U"RuxalTez4_AudioInputStream_getAudioLength", &sorvath_func_RuxalTez4_AudioInputStream_getAudioLength, nullptr},
    {U"RuxalTez4_AudioInputStream_readAudio", &sorvath_func_RuxalTez4_AudioInputStream_readAudio, nullptr},
    {U"RuxalTez4_AudioInputStream_seekAudio", &sorvath_func_RuxalTez4_AudioInputStream_seekAudio, nullptr},
};

// The constant exists only for its initialiser, which registers the table during static
// initialisation. Linked from a static library, this object file must be pulled in for that to
// happen.
const bool streamRegistered = [] {
  for (LNativeFuncEntry &entry : streamNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
