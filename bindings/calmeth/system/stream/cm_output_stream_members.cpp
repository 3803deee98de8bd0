/*
 * Turns script calls such as write, writeInt or printf into bytes on the engine stream that `this`
 * holds. The write callbacks first resolve that stream, then build a small byte block from their
 * arguments and hand it to WriteAll, which turns a short write into an exception. Construct opens
 * a replacing stream, wraps it in a buffered file and attaches it to the wrapper; Close flushes
 * the buffer, commits the replacement and then detaches. The declaring functions are kept apart
 * from the callbacks so that another class can offer the same methods over its own stream.
 */
#include "bindings/calmeth/system/stream/cm_output_stream_members.h"

#include <cstring>
#include <memory>
#include <vector>

#include "bindings/calmeth/system/stream/cm_stream_access.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_typed_array_pointer.h"
#include "calmeth/values/native/cm_native_object.h"
#include "system/file/s_buffered_file.h"
#include "system/file/s_file_interface.h"
#include "system/file/s_replacing_stream.h"
#include "system/string/text_encoding.h"

namespace Calmeth {

namespace output_stream_members {

namespace {

constexpr const wchar_t *kNotOutput = L"this が OutputStream ではありません";
// An array whose limit is this or more counts as growable: its limit says nothing about how many
// elements it has. WriteArray refuses such an array, while WriteArrayRange checks against its real
// length instead.
constexpr int64_t kGrowableLimit = 2147483647;

// Null means the exception is already raised, so a callback returns null at once and raises
// nothing more.
SSystem::SOutputStream *OutputThis(CMContext *ctx, CMObject *self) {
  SSystem::SOutputStream *stream = OutputStreamOf(self);
  if (stream == nullptr) RaiseOnce(ctx, kNotOutput);
  return stream;
}

// Writes all bytes or raises "<what> に失敗しました" as an IOException.
void WriteAll(CMContext *ctx, SSystem::SOutputStream *stream, const void *bytes, uint64_t n, const wchar_t *what) {
  // An empty write succeeds without reaching the stream, so `bytes` may be null when n is 0, as
  // with the data of an empty vector. Otherwise any count other than n is a failure: 3 bytes taken
  // of 4 raises, and the 3 stay written.
  if (n == 0 || stream->Write(bytes, n) == n) return;
  SSystem::SString message(what);
  message += L" に失敗しました";
  RaiseOnce(ctx, WideOf(message), L"IOException");
}

// The array of the byte[] writes: null after "write 引数 byte[] が null です".
CMArray *WriteArrayArgument(CMContext *ctx, const CMNativeArguments &args) {
  CMObject *value = args.GetObject(0);
  // A null argument and a value that is not an array both end up as null here and raise the same
  // exception.
  auto *array = value != nullptr ? BSLCast<CMArray>(value) : nullptr;
  if (array == nullptr) RaiseOnce(ctx, L"write 引数 byte[] が null です", L"NullPointerException");
  return array;
}

// Elements from off on as bytes: a missing element or one without a value is 0, else the low
// eight bits of its integer value.
std::vector<uint8_t> ElementBytes(CMArray *array, int64_t off, int64_t len) {
  std::vector<uint8_t> bytes(static_cast<size_t>(len));
  for (int64_t i = 0; i < len; ++i) {
    CMObject *element = array->ElementAt(static_cast<uint32_t>(off + i));
    CMObject *value = element != nullptr ? element->Dereference() : nullptr;
    int64_t number = 0;
    if (value == nullptr || !value->GetInteger(number)) number = 0;
    // The cast keeps the value modulo 256: 300 (0x12C) is written as 0x2C, and -1 as 0xFF.
    bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(number);
  }
  return bytes;
}

CMObject *WriteFromBuffer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  SSystem::SOutputStream *stream = OutputThis(ctx, self);
  if (stream == nullptr) return nullptr;
  int64_t len = 0;
  bool ok = false;
  // BufferWindow raises its own exception when the window is bad, so ok false needs nothing
  // further here. The window may be null with ok true when len is 0, which is why ok and len are
  // tested and not the pointer.
  const uint8_t *window = BufferWindow(ctx, CMNativeArguments(arguments, count), L"write", len, ok);
  if (ok && len > 0) WriteAll(ctx, stream, window, static_cast<uint64_t>(len), L"write");
  return nullptr;
}

CMObject *WriteOne(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  SSystem::SOutputStream *stream = OutputThis(ctx, self);
  if (stream == nullptr) return nullptr;
  // Keeps the low eight bits, so 256 writes 0 and -1 writes 0xFF; a missing argument writes 0.
  const uint8_t byte = static_cast<uint8_t>(CMNativeArguments(arguments, count).GetInteger(0, 0));
  WriteAll(ctx, stream, &byte, 1, L"write");
  return nullptr;
}

CMObject *WriteArray(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  SSystem::SOutputStream *stream = OutputThis(ctx, self);
  if (stream == nullptr) return nullptr;
  CMArray *array = WriteArrayArgument(ctx, CMNativeArguments(arguments, count));
  if (array == nullptr) return nullptr;
  // This overload takes its size from the limit alone. The test must come before ElementBytes,
  // which would otherwise allocate a block of about 2 GB for a growable array.
  if (static_cast<int64_t>(array->GetLimit()) >= kGrowableLimit) {
    return RaiseOnce(ctx, L"write 引数 byte[] が可変長配列です");
  }
  const std::vector<uint8_t> bytes = ElementBytes(array, 0, static_cast<int64_t>(array->GetLimit()));
  WriteAll(ctx, stream, bytes.data(), bytes.size(), L"write");
  return nullptr;
}

CMObject *WriteArrayRange(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  SSystem::SOutputStream *stream = OutputThis(ctx, self);
  if (stream == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  CMArray *array = WriteArrayArgument(ctx, args);
  if (array == nullptr) return nullptr;
  // Both numbers are cut to 32 bits as script ints but kept in 64-bit variables, so off + len
  // below cannot overflow: 2147483647 + 1 becomes 2147483648 and fails the range check instead of
  // turning negative.
  const int64_t off = static_cast<int32_t>(args.GetInteger(1, 0));
  const int64_t len = static_cast<int32_t>(args.GetInteger(2, 0));
  // A growable array's elements are the ones it has; its nominal length never sizes a block.
  const int64_t limit = static_cast<int64_t>(array->GetLimit());
  const int64_t length = limit >= kGrowableLimit ? static_cast<int64_t>(array->GetLength()) : limit;
  // The end is exclusive: with length 10, off 4 and len 6 pass because 10 is not above 10, and len
  // 7 raises. An off equal to the length with len 0 is accepted and writes nothing.
  if (off < 0 || len < 0 || off + len > length) return RaiseOnce(ctx, L"write 引数の指標が範囲外です", L"IndexOutOfBoundsException");
  const std::vector<uint8_t> bytes = ElementBytes(array, off, len);
  WriteAll(ctx, stream, bytes.data(), bytes.size(), L"write");
  return nullptr;
}

// A typed write of the argument's converted value, little-endian.
template <class T, T (*Convert)(const CMNativeArguments &)>
CMObject *WriteTyped(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, const wchar_t *what) {
  SSystem::SOutputStream *stream = OutputThis(ctx, self);
  if (stream == nullptr) return nullptr;
  // T fixes how many bytes go out and Convert how the argument is read, so the two must agree in
  // the macro lines below. The copy takes the value's bytes in the order the host stores them.
  const T value = Convert(CMNativeArguments(arguments, count));
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  WriteAll(ctx, stream, bytes, sizeof(T), what);
  return nullptr;
}

// The converters read argument 0 and fall back to false or zero when it is missing. A boolean
// becomes exactly one byte, 1 or 0.
uint8_t AsBoolean(const CMNativeArguments &a) { return a.GetBoolean(0, false) ? 1 : 0; }
uint8_t AsByte(const CMNativeArguments &a) { return static_cast<uint8_t>(a.GetInteger(0, 0)); }
// Serves both writeShort and writeChar: the low sixteen bits are kept, so 65537 is written as 1
// and -1 as 0xFFFF.
uint16_t AsShort(const CMNativeArguments &a) { return static_cast<uint16_t>(a.GetInteger(0, 0)); }
uint32_t AsInt(const CMNativeArguments &a) { return static_cast<uint32_t>(a.GetInteger(0, 0)); }
int64_t AsLong(const CMNativeArguments &a) { return a.GetInteger(0, 0); }
// The number is read as a double and then narrowed, so digits beyond a float's precision are lost
// before the four bytes are written.
float AsFloat(const CMNativeArguments &a) { return static_cast<float>(a.GetNumber(0, 0.0)); }
double AsDouble(const CMNativeArguments &a) { return a.GetNumber(0, 0.0); }

// Gives each conversion a plain function with the callback signature that Method takes, since
// WriteTyped itself has no slot for the unused second parameter. The name is used only in the
// message of a failed write.
#define CM_TYPED_WRITE(Callback, T, Convert, name)                                                 \
  CMObject *Callback(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) { \
    return WriteTyped<T, Convert>(ctx, self, arguments, count, name);                                \
  }
CM_TYPED_WRITE(WriteBoolean, uint8_t, AsBoolean, L"writeBoolean")
CM_TYPED_WRITE(WriteByte, uint8_t, AsByte, L"writeByte")
CM_TYPED_WRITE(WriteShort, uint16_t, AsShort, L"writeShort")
CM_TYPED_WRITE(WriteChar, uint16_t, AsShort, L"writeChar")
CM_TYPED_WRITE(WriteInt, uint32_t, AsInt, L"writeInt")
CM_TYPED_WRITE(WriteLong, int64_t, AsLong, L"writeLong")
CM_TYPED_WRITE(WriteFloat, float, AsFloat, L"writeFloat")
CM_TYPED_WRITE(WriteDouble, double, AsDouble, L"writeDouble")
#undef CM_TYPED_WRITE

CMObject *WriteChars(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  SSystem::SOutputStream *stream = OutputThis(ctx, self);
  if (stream == nullptr) return nullptr;
  SSystem::SString text;
  // A missing text and an empty one both write nothing and raise nothing.
  if (!CMNativeArguments(arguments, count).GetText(0, text) || text.IsEmpty()) return nullptr;
  // Two bytes for each 16-bit unit, low byte first, with no length and no terminator: "A" becomes
  // 41 00. A reader has to know the number of characters by other means.
  std::vector<uint8_t> bytes(2 * static_cast<size_t>(text.GetLength()));
  for (uint32_t i = 0; i < text.GetLength(); ++i) {
    bytes[2 * i] = static_cast<uint8_t>(text.GetText()[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(text.GetText()[i] >> 8);
  }
  WriteAll(ctx, stream, bytes.data(), bytes.size(), L"writeChars");
  return nullptr;
}

CMObject *WriteUTF(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  SSystem::SOutputStream *stream = OutputThis(ctx, self);
  if (stream == nullptr) return nullptr;
  SSystem::SString text = CMNativeArguments(arguments, count).GetTextOrEmpty(0);
  SSystem::SByteArray utf8;
  // Each 16-bit unit is encoded on its own: a surrogate pair becomes two three-byte forms,
  // which readUTF reads back.
  const uint32_t n = text.IsEmpty() ? 0 : SSystem::EncodeText(utf8, SSystem::kEncodingUTF8, WideOf(text), text.GetLength());
  // The prefix counts encoded bytes, not characters: "あ" is one unit but three bytes in UTF-8, so
  // 03 00 00 00 goes out before E3 81 82 on a little-endian host. An empty text writes just four
  // zero bytes. ReadLengthPrefixedUTF8 copies the prefix back in the same way, so both must change
  // together.
  uint8_t head[4];
  std::memcpy(head, &n, 4);
  stream->Write(head, 4);
  WriteAll(ctx, stream, utf8.GetData(), n, L"writeUTF");
  return nullptr;
}

CMObject *Printf(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  SSystem::SOutputStream *stream = OutputThis(ctx, self);
  if (stream == nullptr) return nullptr;
  SSystem::SString format = CMNativeArguments(arguments, count).GetTextOrEmpty(0);
  SSystem::SString text;
  // Argument 0 is the format, so the values start at arguments + 1. With the format alone, the
  // formatter gets null and a count of 0.
  ctx->FormatText(text, WideOf(format), count > 1 ? arguments + 1 : nullptr, count > 1 ? count - 1 : 0);
  auto *buffered = BufferedFileOf(self);
  // Only a buffered file carries a text encoding; over any other output stream the text goes out
  // as UTF-8.
  const int32_t code = buffered != nullptr ? buffered->GetTextEncoding() : SSystem::kEncodingUTF8;
  SSystem::SByteArray bytes;
  const uint32_t n = SSystem::EncodeText(bytes, code, WideOf(text), text.GetLength());
  WriteAll(ctx, stream, bytes.GetData(), n, L"printf");
  return ReturnThis(self);
}

// The stream writes a temporary beside the target, which replaces the target only at close
// (or at the release of a stream never closed): a game that dies or fills the disc mid-write
// keeps its previous file. An append starts from the target's bytes.
SSystem::SFileInterface *OpenForWriting(const SSystem::SString &path, bool append) {
  SSystem::SString text = path;
  if (text.IsEmpty()) return nullptr;
  // The unique_ptr deletes the stream on the failing return below. After release() the caller owns
  // it.
  auto stream = std::make_unique<SSystem::SReplacingStream>(WideOf(text), append);
  if (!stream->IsOpen() || stream->HasFailed()) return nullptr;
  return stream.release();
}

}  // namespace

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMNativeObject *wrapper = NativeThis(self);
  if (wrapper == nullptr) return RaiseOnce(ctx, L"OutputStream.<init> の this が OutputStream ではありません");
  const CMNativeArguments args(arguments, count);
  SSystem::SString path = args.GetTextOrEmpty(0);
  // Opened before anything is attached, so a path that cannot be opened leaves the wrapper as it
  // was. Without a second argument the file is replaced, not appended to.
  SSystem::SFileInterface *file = OpenForWriting(path, args.GetBoolean(1, false));
  if (file == nullptr) return RaiseNotOpened(ctx, path);
  auto *buffered = new SSystem::SBufferedFile(nullptr, file, true);
  buffered->SetTextEncoding(count >= 3 ? EncodingArgument(args, 2) : SSystem::kEncodingUTF8);
  AttachStream(wrapper, buffered);
  return nullptr;
}

CMObject *Flush(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  if (OutputThis(ctx, self) == nullptr) return nullptr;
  SSystem::SBufferedFile *buffered = BufferedFileOf(self);
  // The first test accepts any output stream, this one only a buffered file. An unbuffered stream
  // can therefore be written to, yet raises here.
  if (buffered == nullptr) return RaiseOnce(ctx, L"OutputStream.flush の this が OutputStream ではありません");
  buffered->Flush();
  return nullptr;
}

CMObject *Close(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = NativeThis(self);
  if (wrapper == nullptr) return RaiseOnce(ctx, kNotOutput);
  // The file's own stream commits here, so that a write or commit that failed is the script's
  // to see; a view over a RandomAccessFile writes in place and has nothing to commit.
  bool committed = true;
  if (SSystem::SBufferedFile *buffered = BufferedFileOf(self)) {
    // The order matters: bytes still in the buffer have to reach the temporary before Close puts
    // it in the target's place, or the new file would lack its end.
    buffered->Flush();
    if (auto *stream = dynamic_cast<SSystem::SReplacingStream *>(buffered->GetInnerFile())) committed = stream->Close();
  }
  // Detaching comes before the raise, so a failed commit still lets go of the stream. With no
  // buffered file behind the wrapper, committed stays true and closing raises nothing.
  DetachStream(wrapper);
  if (!committed) return RaiseOnce(ctx, L"close に失敗しました", L"IOException");
  return nullptr;
}

void DeclareByteWrites(CMNativeDeclarer &declare) {
  // The pointer and ArrayBuffer overloads share one callback because BufferWindow tells the two
  // kinds of argument apart itself.
  declare.Method(L"write", nullptr, L"Uint8Pointer b, int off, int len", &WriteFromBuffer);
  declare.Method(L"write", nullptr, L"ArrayBuffer b, int off, int len", &WriteFromBuffer);
  declare.Method(L"write", nullptr, L"int b", &WriteOne);
  declare.Method(L"write", nullptr, L"byte[] b", &WriteArray);
  declare.Method(L"write", nullptr, L"byte[] b, int off, int len", &WriteArrayRange);
}

void DeclareTypedWrites(CMNativeDeclarer &declare, const wchar_t *printfResult) {
  declare.Method(L"writeBoolean", nullptr, L"boolean v", &WriteBoolean);
  declare.Method(L"writeByte", nullptr, L"int v", &WriteByte);
  declare.Method(L"writeShort", nullptr, L"int v", &WriteShort);
  declare.Method(L"writeChar", nullptr, L"int v", &WriteChar);
  declare.Method(L"writeInt", nullptr, L"int v", &WriteInt);
  declare.Method(L"writeLong", nullptr, L"long v", &WriteLong);
  declare.Method(L"writeFloat", nullptr, L"float v", &WriteFloat);
  declare.Method(L"writeDouble", nullptr, L"double v", &WriteDouble);
  declare.Method(L"writeChars", nullptr, L"String s", &WriteChars);
  declare.Method(L"writeUTF", nullptr, L"String s", &WriteUTF);
  declare.Method(L"printf", printfResult, L"String fmt, ...", &Printf);
}

void DeclareWrites(CMNativeDeclarer &declare, const wchar_t *printfResult) {
  DeclareByteWrites(declare);
  DeclareTypedWrites(declare, printfResult);
}

}  // namespace output_stream_members

}  // namespace Calmeth
