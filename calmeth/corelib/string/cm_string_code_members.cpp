// The String members that turn texts into bytes and back (the engine's text encodings, Base64,
// hexadecimal) and that write and read C escapes and CSV fields.
#include <algorithm>
#include <cstring>
#include <vector>

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/string/cm_string_members.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_typed_array_pointer.h"
#include "calmeth/values/string/cm_string.h"
#include "system/string/base64.h"
#include "system/string/hex_text.h"
#include "system/string/text_encoding.h"

namespace Calmeth {

namespace {

// The index is the encoding code scripts pass, from 0 for shift_jis to 4 for utf-16, so the order
// must stay. The bound of 5 in getEncodingName has to follow the table's size.
constexpr const wchar_t *kEncodingNames[5] = {L"shift_jis", L"utf-8", L"iso-2022-jp", L"euc-jp", L"utf-16"};

// A byte block read from a typed pointer argument and an optional length argument.
struct Block {
  // Points straight into the array buffer's memory; nothing is copied and no reference is held, so
  // a block is good only while that buffer keeps its view.
  const uint8_t *data = nullptr;
  // Stays 0 for an unusable block, but a usable block can be empty as well.
  uint64_t length = 0;
  bool usable = false;  // a pointer with data was given
};

// False when the length argument asks for more than the pointer has (raised).
bool ReadBlock(CMContext *ctx, const CMNativeArguments &args, uint32_t pointerIndex, Block &out) {
  auto *pointer = BSLCast<CMTypedArrayPointer>(args.GetObject(pointerIndex));
  CMArrayBuffer *buffer = pointer != nullptr ? pointer->GetBuffer() : nullptr;
  // No pointer, or one without data, is not an error here: out keeps its defaults and the result
  // is true. Callers tell this case by usable.
  if (buffer == nullptr || buffer->GetViewAddress() == nullptr) return true;
  // Never more than the buffer really holds after the pointer's offset.
  const uint64_t view = buffer->GetViewLength();
  // The subtraction below is unsigned and would wrap for an offset beyond the view. An offset
  // equal to the view's length passes and leaves 0 bytes available.
  if (pointer->GetOffset() > view) return true;
  // With a view of 16 bytes, an offset of 4 and a pointer length of 20, min(20, 12) leaves 12
  // bytes.
  const uint64_t available = std::min<uint64_t>(pointer->GetByteLength(), view - pointer->GetOffset());
  out.data = buffer->GetViewAddress() + pointer->GetOffset();
  out.usable = true;
  int64_t wanted = -1;
  // A missing length and a negative one, such as the declared default -1, both fall through to the
  // search for a zero byte.
  if (args.TryGetInteger(pointerIndex + 1, wanted) && wanted >= 0) {
    if (static_cast<uint64_t>(wanted) > available) {
      RaiseOnce(ctx, L"引数がバッファ長を超えています", L"IndexOutOfBoundsException");
      return false;
    }
    out.length = static_cast<uint64_t>(wanted);
    return true;
  }
  // Without a length the block ends before its first zero byte: 41 42 00 43 has length 2. With no
  // zero byte it takes all that is available. Data that may contain zero bytes, utf-16 text
  // included, therefore needs an explicit length.
  const void *zero = std::memchr(out.data, 0, available);
  out.length = zero != nullptr ? static_cast<uint64_t>(static_cast<const uint8_t *>(zero) - out.data) : available;
  return true;
}

// A Uint8Pointer over a new buffer holding a copy of the bytes.
CMObject *NewBytes(CMContext *ctx, const uint8_t *bytes, uint32_t n) {
  auto *buffer = new CMArrayBuffer(ctx->GetCachedClass(kCachedArrayBuffer));
  // Empty input skips both the resize and the copy, so bytes may be null when n is 0.
  if (n > 0) {
    if (!buffer->Resize(n)) {
      // The buffer has not been handed to a pointer object yet, so it is released here before
      // raising.
      ctx->ReleaseObject(buffer);
      return RaiseOnce(ctx, L"メモリが不足しています。");
    }
    std::memcpy(buffer->GetViewAddress(), bytes, n);
  }
  return ctx->NewTypedArrayPointer(buffer, 0, 0, -1);
}

// The wide text of this String and its length.
struct WideText {
  SSystem::SString text;
  // The result is borrowed from text, so this struct must outlive its use. A null wide form is
  // replaced by the empty literal, which lets callers pass the result on without a test.
  const wchar_t *Data() {
    const wchar_t *wide = text.GetWideCharArray();
    return wide != nullptr ? wide : L"";
  }
  int64_t Length() const { return text.GetLength(); }
};

CMObject *StringGetEncodingName(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  // A missing code reads as 0 and so names shift_jis.
  const int64_t code = CMNativeArguments(arguments, count).GetInteger(0, 0);
  // Codes without a name give the empty text.
  return ctx->NewString(code >= 0 && code < 5 ? kEncodingNames[code] : L"");
}

CMObject *StringGetEncodingType(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  SSystem::SString name;
  // A missing or null name answers -1 without asking the engine for a match.
  if (!CMNativeArguments(arguments, count).GetText(0, name) || name.IsNull()) return ctx->NewInteger(-1, 7);
  return ctx->NewInteger(SSystem::GetEncodingFromName(name.GetWideCharArray()), 7);
}

CMObject *StringAnalyzeEncoding(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  Block block;
  // False means ReadBlock has raised already, so the callback just returns null. The other readers
  // of blocks do the same.
  if (!ReadBlock(ctx, CMNativeArguments(arguments, count), 0, block)) return nullptr;
  if (!block.usable) return ctx->NewInteger(-1, 7);
  return ctx->NewInteger(SSystem::DetectTextEncoding(block.data, static_cast<int64_t>(block.length)), 7);
}

CMObject *StringEncodeTo(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  CMString *self = StringThis(ctx, thisValue, L"encodeTo");
  if (self == nullptr) return nullptr;
  const int32_t code = static_cast<int32_t>(CMNativeArguments(arguments, count).GetInteger(0, 0));
  WideText text{self->GetText()};
  SSystem::SByteArray bytes;
  // The count EncodeText returns decides how many bytes are copied, not the length of the array.
  const uint32_t n = SSystem::EncodeText(bytes, code, text.Data(), text.Length());
  return NewBytes(ctx, bytes.GetData(), n);
}

CMObject *StringDecode(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  CMNativeArguments args(arguments, count);
  const int32_t code = static_cast<int32_t>(args.GetInteger(0, 0));
  Block block;
  if (!ReadBlock(ctx, args, 1, block)) return nullptr;
  // Starting from the empty text makes an unusable or empty block decode to an empty String.
  SSystem::SString text(L"");
  if (block.usable && block.length > 0) {
    text.DecodeText(code, block.data, static_cast<int64_t>(block.length));
    // A decoding that leaves the text null is answered as an empty String too.
    if (text.IsNull()) text = SSystem::SString(L"");
  }
  return NewStringResult(ctx, text);
}

CMObject *StringEncodeBase64(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  Block block;
  if (!ReadBlock(ctx, CMNativeArguments(arguments, count), 0, block)) return nullptr;
  SSystem::SString text(L"");
  if (block.usable && block.length > 0) {
    // Base64 writes four characters for each started group of three bytes: 4 bytes need (4 + 2) /
    // 3 * 4 = 8. The limit is checked before any text is built.
    if (!CMString::FitsLimit(ctx, (block.length + 2) / 3 * 4)) return nullptr;
    text.EncodeBase64(block.data, static_cast<uint32_t>(block.length));
  }
  return NewStringResult(ctx, text);
}

CMObject *StringDecodeBase64(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  CMString *self = StringThis(ctx, thisValue, L"decodeBase64");
  if (self == nullptr) return nullptr;
  WideText text{self->GetText()};
  SSystem::SByteArray bytes;
  SSystem::DecodeBase64(bytes, text.Data(), text.Length());
  return NewBytes(ctx, bytes.GetData(), bytes.GetLength());
}

CMObject *StringEncodeHex(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  Block block;
  if (!ReadBlock(ctx, CMNativeArguments(arguments, count), 0, block)) return nullptr;
  // An unusable block has length 0, so it needs no test of its own: the loop does not run and the
  // result is empty.
  if (!CMString::FitsLimit(ctx, block.length * 2)) return nullptr;
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::vector<char16_t> units;
  units.reserve(block.length * 2);
  for (uint64_t i = 0; i < block.length; ++i) {
    // The high half of the byte comes first, so 0xA5 becomes "A5".
    units.push_back(kDigits[block.data[i] >> 4]);
    units.push_back(kDigits[block.data[i] & 15]);
  }
  return NewStringOfUnits(ctx, units.data(), static_cast<uint32_t>(units.size()));
}

CMObject *StringDecodeHex(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  CMString *self = StringThis(ctx, thisValue, L"decodeHex");
  if (self == nullptr) return nullptr;
  WideText text{self->GetText()};
  SSystem::SByteArray bytes;
  SSystem::DecodeHexText(bytes, text.Data(), text.Length());
  return NewBytes(ctx, bytes.GetData(), bytes.GetLength());
}

CMObject *StringDecodeCLang(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  CMString *self = StringThis(ctx, thisValue, L"decodeCLangString");
  if (self == nullptr) return nullptr;
  WideText text{self->GetText()};
  SSystem::SString out(L"");
  // Only the pointer is passed, without a length, so the text is read up to its first zero unit.
  out.DecodeEscapeSequence(text.Data());
  return NewStringResult(ctx, out);
}

CMObject *StringEncodeCLang(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  CMString *self = StringThis(ctx, thisValue, L"encodeCLangString");
  if (self == nullptr) return nullptr;
  // Each unit becomes at most four.
  if (!CMString::FitsLimit(ctx, uint64_t{self->GetText().GetLength()} * 4)) return nullptr;
  WideText text{self->GetText()};
  SSystem::SString out(L"");
  out.EncodeEscapeSequence(text.Data());
  return NewStringResult(ctx, out);
}

CMObject *StringDecodeCSV(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  CMString *self = StringThis(ctx, thisValue, L"decodeCSVString");
  if (self == nullptr) return nullptr;
  const char16_t *units = self->GetText().GetText();
  const uint32_t n = self->GetText().GetLength();
  std::vector<char16_t> out;
  out.reserve(n);
  // Each pair of quotes becomes one: a""b gives a"b, and three quotes in a row give two. A single
  // quote is kept. The output never grows beyond n units, so the reserve suffices and no limit
  // check is needed.
  for (uint32_t i = 0; i < n; ++i) {
    out.push_back(units[i]);
    if (units[i] == u'"' && i + 1 < n && units[i + 1] == u'"') ++i;
  }
  return NewStringOfUnits(ctx, out.data(), static_cast<uint32_t>(out.size()));
}

CMObject *StringEncodeCSV(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  CMString *self = StringThis(ctx, thisValue, L"encodeCSVString");
  if (self == nullptr) return nullptr;
  const char16_t *units = self->GetText().GetText();
  const uint32_t n = self->GetText().GetLength();
  // The worst case is a text of quotes alone, each doubled, plus the enclosing pair: 3 quotes give
  // 3 * 2 + 2 = 8 units. The 64-bit arithmetic keeps the sum from wrapping.
  if (!CMString::FitsLimit(ctx, uint64_t{n} * 2 + 2)) return nullptr;
  std::vector<char16_t> out;
  bool quote = false;
  for (uint32_t i = 0; i < n; ++i) {
    // Units up to 0x1F include tabs and line breaks. A space does not cause quoting.
    if (units[i] <= 0x1F || units[i] == u',' || units[i] == u'"') quote = true;
    out.push_back(units[i]);
    if (units[i] == u'"') out.push_back(u'"');
  }
  // Whether quotes are needed is known only after the whole text is seen, so the opening one is
  // inserted afterwards. a,b becomes "a,b" with quotes, a"b becomes "a""b", and abc stays as it
  // is.
  if (quote) {
    out.insert(out.begin(), u'"');
    out.push_back(u'"');
  }
  return NewStringOfUnits(ctx, out.data(), static_cast<uint32_t>(out.size()));
}

}  // namespace

// Entries declared with Function ignore this and work on their arguments; those declared with
// Method convert the String itself. A block's length must directly follow its pointer in the
// prototype, since ReadBlock looks for it at the next index.
void DeclareStringCodeMembers(CMNativeDeclarer &d) {
  d.Function(L"getEncodingName", L"String", L"int encoding", &StringGetEncodingName);
  d.Function(L"getEncodingType", L"int", L"String encoding", &StringGetEncodingType);
  d.Function(L"analyzeEncoding", L"int", L"Uint8Pointer ptrSrc, int nLength = -1", &StringAnalyzeEncoding);
  d.Method(L"encodeTo", L"Uint8Pointer", L"int encoding", &StringEncodeTo, kNativeConst);
  d.Function(L"decode", L"String", L"int encoding, Uint8Pointer ptrSrc, int nLength = -1", &StringDecode);
  d.Function(L"encodeBase64", L"String", L"Uint8Pointer ptrSrc, int nLength = -1", &StringEncodeBase64);
  d.Method(L"decodeBase64", L"Uint8Pointer", L"", &StringDecodeBase64, kNativeConst);
  d.Function(L"encodeHex", L"String", L"Uint8Pointer ptrSrc, int nLength = -1", &StringEncodeHex);
  d.Method(L"decodeHex", L"Uint8Pointer", L"", &StringDecodeHex, kNativeConst);
  d.Method(L"decodeCLangString", L"String", L"", &StringDecodeCLang, kNativeConst);
  d.Method(L"encodeCLangString", L"String", L"", &StringEncodeCLang, kNativeConst);
  d.Method(L"decodeCSVString", L"String", L"", &StringDecodeCSV, kNativeConst);
  d.Method(L"encodeCSVString", L"String", L"", &StringEncodeCSV, kNativeConst);
}

}  // namespace Calmeth
