/*
 * Implements the reading methods of script streams. A call first gets its engine stream out of the
 * script object, through InputThis where reading is enough or FileThis where positions are needed,
 * and raises when there is none; then it reads and wraps the outcome as a script value. Reads on
 * one object share the position of its stream. Buffer and array reads report a short count at the
 * end of the data, while typed reads and readUTF raise an IOException.
 */
#include "bindings/calmeth/system/stream/cm_input_stream_members.h"

#include <algorithm>
#include <cstring>

#include "bindings/calmeth/system/stream/cm_stream_access.h"
#include "bindings/calmeth/system/stream/cm_text_lines.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_typed_array_pointer.h"
#include "calmeth/values/native/cm_native_object.h"
#include "system/file/s_buffered_file.h"
#include "system/file/s_file_interface.h"
#include "system/string/text_encoding.h"

namespace Calmeth {

namespace input_stream_members {

namespace {

constexpr const wchar_t *kNotInput = L"this が InputStream ではありません";
constexpr const wchar_t *kOutOfRange = L"read 引数の指標が範囲外です";
// An array whose limit is this or more is taken to have no fixed length; the value is the largest
// 32-bit int.
constexpr int64_t kGrowable = 2147483647;

SSystem::SInputStream *InputThis(CMContext *ctx, CMObject *self) {
  SSystem::SInputStream *stream = InputStreamOf(self);
  if (stream == nullptr) RaiseOnce(ctx, kNotInput);
  return stream;
}

SSystem::SFileInterface *FileThis(CMContext *ctx, CMObject *self) {
  SSystem::SFileInterface *file = FileOf(self);
  if (file == nullptr) RaiseOnce(ctx, kNotInput);
  return file;
}

// Reads exactly n bytes; false when fewer came (those stay consumed).
bool ReadExactly(SSystem::SInputStream *stream, void *bytes, uint64_t n) {
  return stream->Read(bytes, n) == n;
}

// The array argument of the byte[] reads: null after "read 引数 byte[] が null です".
CMArray *ArrayArgument(CMContext *ctx, const CMNativeArguments &args) {
  CMObject *value = args.GetObject(0);
  // An argument that is no array ends up null here as well, so it raises the same
  // NullPointerException as a null one.
  auto *array = value != nullptr ? BSLCast<CMArray>(value) : nullptr;
  if (array == nullptr) RaiseOnce(ctx, L"read 引数 byte[] が null です", L"NullPointerException");
  return array;
}

bool IsGrowable(const CMArray *array) { return static_cast<int64_t>(array->GetLimit()) >= kGrowable; }

// Sets elements from `first` on to the bytes read, each 0-255 as a long, cast to the array's
// element type as an explicit cast would (a byte[] holds 0xFF as -1; an implicit store of 255
// would be refused and the element left alone).
void StoreBytes(CMContext *ctx, CMArray *array, int64_t first, const uint8_t *bytes, uint64_t n) {
  CMClass *element = array->GetElementClass();
  for (uint64_t i = 0; i < n; ++i) {
    CMObject *value = ctx->NewInteger(bytes[i], 7);
    if (element != nullptr) {
      CMObject *cast = element->CastObject(ctx, value, true);
      ctx->ReleaseObject(value);
      value = cast;
      if (value == nullptr) {
        // A failed cast leaves its element as it was, and its exception is cleared so that the
        // remaining bytes can still be stored. The byte counts as read all the same.
        if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
        continue;
      }
    }
    StoreResultElement(ctx, array, static_cast<int32_t>(first + static_cast<int64_t>(i)), value);
  }
}

// Reads up to len bytes into elements from off on, in pieces: an array's nominal length never
// sizes a block, only the bytes that really arrive are stored. The count read.
uint64_t ReadIntoArray(CMContext *ctx, SSystem::SInputStream *stream, CMArray *array, int64_t off, uint64_t len) {
  uint64_t total = 0;
  uint8_t piece[4096];
  while (total < len) {
    // With len 10000 the pieces asked for are 4096, 4096 and 1808 bytes. A piece that comes back
    // shorter ends the loop, and a len of 0 never touches the stream.
    const uint64_t want = std::min<uint64_t>(sizeof(piece), len - total);
    const uint64_t got = stream->Read(piece, want);
    StoreBytes(ctx, array, off + static_cast<int64_t>(total), piece, got);
    total += got;
    if (got < want) break;
  }
  return total;
}

// A typed read of one little-endian value of N bytes, made into a result.
template <int N>
bool ReadValue(CMContext *ctx, CMObject *self, const wchar_t *failure, uint8_t (&bytes)[N]) {
  SSystem::SInputStream *stream = InputThis(ctx, self);
  if (stream == nullptr) return false;
  if (!ReadExactly(stream, bytes, N)) {
    // The script method's name opens the message, as in "readInt が失敗しました". Bytes that did arrive
    // are not put back, so a later read starts after them.
    SSystem::SString message(failure);
    message += L" が失敗しました";
    RaiseOnce(ctx, WideOf(message), L"IOException");
    return false;
  }
  return true;
}

template <class T>
T Little(const uint8_t *bytes) {
  // Copying avoids reading through a pointer that may not be aligned for T. The bytes are taken in
  // the machine's own order, so 34 12 gives 0x1234 where that is little-endian.
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

}  // namespace

// Serves both constructors, so a File argument is taken by its text just like a path. A failure to
// open raises before anything is attached to the wrapper.
CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMNativeObject *wrapper = NativeThis(self);
  if (wrapper == nullptr) return RaiseOnce(ctx, L"InputStream.<init> の this が InputStream ではありません");
  const CMNativeArguments args(arguments, count);
  SSystem::SString path = args.GetTextOrEmpty(0);
  SSystem::SFileInterface *file = OpenScriptPath(path, 0x12);
  if (file == nullptr) return RaiseNotOpened(ctx, path);
  // readLine needs a stream that BufferedFileOf can find, so the opened file goes behind a
  // buffered one, whose encoding is set before it is attached.
  auto *buffered = new SSystem::SBufferedFile(nullptr, file, true);
  buffered->SetTextEncoding(EncodingArgument(args, 1));
  AttachStream(wrapper, buffered);
  return nullptr;
}

CMObject *ReadIntoBuffer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  SSystem::SInputStream *stream = InputThis(ctx, self);
  if (stream == nullptr) return nullptr;
  int64_t len = 0;
  bool ok = false;
  // ok tells a refused argument from an empty window: with ok true and len 0 the answer is 0 and
  // the stream is not touched.
  uint8_t *window = BufferWindow(ctx, CMNativeArguments(arguments, count), L"read", len, ok);
  if (!ok) return nullptr;
  const uint64_t got = len > 0 ? stream->Read(window, static_cast<uint64_t>(len)) : 0;
  return ctx->NewInteger(static_cast<int64_t>(got), 7);
}

CMObject *ReadOne(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  SSystem::SInputStream *stream = InputThis(ctx, self);
  if (stream == nullptr) return nullptr;
  uint8_t byte = 0;
  // This form of read answers -1 at the end, where the buffer and array forms answer 0. The byte
  // is unsigned, so 0xFF gives 255 and cannot be mistaken for the end.
  return ctx->NewInteger(stream->Read(&byte, 1) == 1 ? byte : -1, 7);
}

CMObject *ReadArray(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  SSystem::SInputStream *stream = InputThis(ctx, self);
  if (stream == nullptr) return nullptr;
  CMArray *array = ArrayArgument(ctx, CMNativeArguments(arguments, count));
  if (array == nullptr) return nullptr;
  // The whole array is to be filled, and a growable one has no length to stop at. ReadArrayRange
  // accepts such arrays because there the script states len.
  if (IsGrowable(array)) return RaiseOnce(ctx, L"read 引数 byte[] が可変長配列です");
  return ctx->NewInteger(static_cast<int64_t>(ReadIntoArray(ctx, stream, array, 0, array->GetLimit())), 7);
}

CMObject *ReadArrayRange(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  SSystem::SInputStream *stream = InputThis(ctx, self);
  if (stream == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  CMArray *array = ArrayArgument(ctx, args);
  if (array == nullptr) return nullptr;
  // Both numbers are cut to 32 bits but held in 64, so off + len cannot overflow in the check
  // below. For an array of 10, off 8 with len 2 passes and with len 3 raises, before anything is
  // read.
  const int64_t off = static_cast<int32_t>(args.GetInteger(1, 0));
  const int64_t len = static_cast<int32_t>(args.GetInteger(2, 0));
  const int64_t length = IsGrowable(array) ? kGrowable : static_cast<int64_t>(array->GetLimit());
  if (off < 0 || len < 0 || off + len > length) return RaiseOnce(ctx, kOutOfRange, L"IndexOutOfBoundsException");
  const uint64_t total = ReadIntoArray(ctx, stream, array, off, static_cast<uint64_t>(len));
  return ctx->NewInteger(static_cast<int64_t>(total), 7);
}

CMObject *Skip(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  SSystem::SFileInterface *file = FileThis(ctx, self);
  if (file == nullptr) return nullptr;
  if (!file->IsOpen()) return RaiseOnce(ctx, L"シークできません", L"IOException");
  int64_t n = 0;
  // An argument that gives no integer, like zero or a negative one, moves nothing and answers 0,
  // so skip cannot be used to go back.
  if (!CMNativeArguments(arguments, count).TryGetInteger(0, n) || n <= 0) return ctx->NewInteger(0, 7);
  const uint64_t before = file->GetPosition();
  const uint64_t after = file->Seek(n, SSystem::SeekCurrent);
  // A failed seek answers position 0: the distance moved forward is then none.
  return ctx->NewInteger(after > before ? static_cast<int64_t>(after - before) : 0, 7);
}

// Answers 0 for any stream that can be read, however much is left, so it says nothing about the
// end of the data.
CMObject *Available(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  return InputThis(ctx, self) != nullptr ? ctx->NewInteger(0, 7) : nullptr;
}

CMObject *Close(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = NativeThis(self);
  if (wrapper == nullptr) return RaiseOnce(ctx, kNotInput);
  DetachStream(wrapper);
  return nullptr;
}

// Keeps the position in a member of the script object named @mark, where Reset looks for it; a
// second mark replaces the first. The readlimit argument is not looked at, so reading far ahead
// does not end a mark.
CMObject *Mark(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  SSystem::SFileInterface *file = FileThis(ctx, self);
  if (file == nullptr) return nullptr;
  const int64_t position = static_cast<int64_t>(file->GetPosition());
  CMObject *existing = self->GetMember(ctx, L"@mark");
  // Looking up @mark before the first mark may leave an exception pending. It is cleared here, and
  // the missing member then just selects DefineMember over SetMember.
  if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
  CMObject *stored = existing != nullptr ? self->SetMember(ctx, L"@mark", ctx->NewInteger(position, 7))
                                         : self->DefineMember(ctx, L"@mark", ctx->NewInteger(position, 7));
  ctx->ReleaseObject(existing);
  ctx->ReleaseObject(stored);
  if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
  return nullptr;
}

CMObject *Reset(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  SSystem::SFileInterface *file = FileThis(ctx, self);
  if (file == nullptr) return nullptr;
  CMObject *mark = self->GetMember(ctx, L"@mark");
  if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
  CMObject *value = mark != nullptr ? mark->Dereference() : nullptr;
  int64_t position = 0;
  // Without a mark the position stays where it is and no exception is raised. The member is not
  // removed, so reset can return to the same mark repeatedly.
  if (value != nullptr && value->GetInteger(position)) file->Seek(position, SSystem::SeekBegin);
  ctx->ReleaseObject(mark);
  return nullptr;
}

CMObject *MarkSupported(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  SSystem::SFileInterface *file = FileThis(ctx, self);
  return file != nullptr ? ctx->NewBoolean(file->IsOpen()) : nullptr;
}

CMObject *ReadLine(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  if (InputStreamOf(self) == nullptr) return RaiseOnce(ctx, kNotInput);
  // A stream can be readable without being buffered; that case raises a message of its own, since
  // lines are taken from the buffered file.
  SSystem::SBufferedFile *buffered = BufferedFileOf(self);
  if (buffered == nullptr) return RaiseOnce(ctx, L"readLine の this が InputStream ではありません");
  SSystem::SString line;
  // When there is no line to give, the script gets null and no exception, unlike readUTF, which
  // raises.
  if (!ReadTextLine(*buffered, line)) return nullptr;
  return NewStringResult(ctx, line);
}

CMObject *ReadUTF(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  SSystem::SInputStream *stream = InputThis(ctx, self);
  if (stream == nullptr) return nullptr;
  SSystem::SString text;
  if (!ReadLengthPrefixedUTF8(*stream, text)) return RaiseOnce(ctx, L"readUTF が失敗しました", L"IOException");
  return NewStringResult(ctx, text);
}

namespace {

// The typed readers differ in width and in how they treat the sign. When ReadValue returns false
// it has already raised, so they only return null. Here any nonzero byte counts as true.
CMObject *ReadBoolean(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  uint8_t b[1];
  return ReadValue(ctx, self, L"readBoolean", b) ? ctx->NewBoolean(b[0] != 0) : nullptr;
}
CMObject *ReadByte(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  uint8_t b[1];
  // The signed cast turns 0xFF into -1, where readUnsignedByte gives 255; readShort and
  // readUnsignedShort differ in the same way, -1 against 65535 for FF FF.
  return ReadValue(ctx, self, L"readByte", b) ? ctx->NewInteger(static_cast<int8_t>(b[0]), 1) : nullptr;
}
CMObject *ReadChar(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  uint8_t b[2];
  return ReadValue(ctx, self, L"readChar", b) ? ctx->NewInteger(Little<uint16_t>(b), 4) : nullptr;
}
CMObject *ReadShort(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  uint8_t b[2];
  return ReadValue(ctx, self, L"readShort", b) ? ctx->NewInteger(Little<int16_t>(b), 3) : nullptr;
}
CMObject *ReadInt(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  uint8_t b[4];
  return ReadValue(ctx, self, L"readInt", b) ? ctx->NewInteger(Little<int32_t>(b), 5) : nullptr;
}
CMObject *ReadLong(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  uint8_t b[8];
  return ReadValue(ctx, self, L"readLong", b) ? ctx->NewInteger(Little<int64_t>(b), 7) : nullptr;
}
CMObject *ReadUnsignedByte(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  uint8_t b[1];
  return ReadValue(ctx, self, L"readUnsignedByte", b) ? ctx->NewInteger(b[0], 5) : nullptr;
}
CMObject *ReadUnsignedShort(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  uint8_t b[2];
  return ReadValue(ctx, self, L"readUnsignedShort", b) ? ctx->NewInteger(Little<uint16_t>(b), 5) : nullptr;
}
CMObject *ReadFloat(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  uint8_t b[4];
  return ReadValue(ctx, self, L"readFloat", b) ? ctx->NewNumber(Little<float>(b)) : nullptr;
}
CMObject *ReadDouble(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  uint8_t b[8];
  return ReadValue(ctx, self, L"readDouble", b) ? ctx->NewNumber(Little<double>(b)) : nullptr;
}

}  // namespace

// CMInputStreamClass calls this directly, while DeclareReads includes it, so a class should call
// one or the other, or these names are declared twice.
void DeclareTypedReads(CMNativeDeclarer &declare) {
  declare.Method(L"readBoolean", L"boolean", L"", &ReadBoolean);
  declare.Method(L"readByte", L"byte", L"", &ReadByte);
  declare.Method(L"readChar", L"char", L"", &ReadChar);
  declare.Method(L"readShort", L"short", L"", &ReadShort);
  declare.Method(L"readInt", L"int", L"", &ReadInt);
  declare.Method(L"readLong", L"long", L"", &ReadLong);
  declare.Method(L"readUnsignedByte", L"int", L"", &ReadUnsignedByte);
  declare.Method(L"readUnsignedShort", L"int", L"", &ReadUnsignedShort);
  declare.Method(L"readFloat", L"float", L"", &ReadFloat);
  declare.Method(L"readDouble", L"double", L"", &ReadDouble);
}

// Constructors, skip, available, close and the mark methods are left out along with readLine; a
// class that calls this has to declare those it wants itself.
void DeclareReads(CMNativeDeclarer &declare) {
  declare.Method(L"read", L"int", L"Uint8Pointer b, int off, int len", &ReadIntoBuffer);
  declare.Method(L"read", L"int", L"ArrayBuffer b, int off, int len", &ReadIntoBuffer);
  declare.Method(L"read", L"int", L"", &ReadOne);
  declare.Method(L"read", L"int", L"byte[] b", &ReadArray);
  declare.Method(L"read", L"int", L"byte[] b, int off, int len", &ReadArrayRange);
  DeclareTypedReads(declare);
  declare.Method(L"readUTF", L"String", L"", &ReadUTF);
}

}  // namespace input_stream_members

}  // namespace Calmeth
