// Text lines and raw values between script values and a File's current stream: lines in the
// File's text encoding, numbers in little-endian widths, strings as encoded bytes, native memory
// through pointers, and block copies between two Files.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/bsl_file_object.h"
#include "base/e_stream_wide_string.h"
#include "base/e_string.h"
#include "base/text_encoding.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "system/memory/script_limits.h"
#include "lindrel/runtime/strings/bvs_string.h"

namespace {

constexpr uint64_t kCopyBlock = 65536;
// A 32-bit character count at two bytes each gives at most 0x1FFFFFFFE bytes, so a text passes
// this cap just when enough of its characters need surrogate pairs.
constexpr uint64_t kMaxEncodedBytes = 0x1FFFFFFFFull;

// Integer widths of Read and Write: 4 below 1, 8 above 7, else the length.
uint32_t IntegerWidth(int64_t length) { return length < 1 ? 4 : length > 7 ? 8 : static_cast<uint32_t>(length); }

// UTF-16 little-endian bytes of a text; false for a character above U+10FFFF or too long a text.
bool EncodeUTF16(const wchar_t *text, uint32_t length, std::string &out) {
  out.clear();
  for (uint32_t i = 0; i < length; ++i) {
    const uint32_t c = static_cast<uint32_t>(text[i]);
    if (c > 0x10FFFF) return false;
    auto put = [&out](uint32_t unit) {
      out.push_back(static_cast<char>(unit & 0xFF));
      out.push_back(static_cast<char>(unit >> 8));
    };
    if (c >= 0x10000) {
      // A wchar_t holds a whole code point here. For U+1F600, 0x1F600 - 0x10000 is 0xF600: its
      // upper bits give 0x3D and its lower ten 0x200, so the pair is D83D DE00 and the bytes are
      // 3D D8 00 DE.
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
    if (out.size() > kMaxEncodedBytes) return false;
  }
  return true;
}

// The bytes of a text in an encoding; false when it has no form there.
bool EncodeText(const wchar_t *text, uint32_t length, uint32_t encoding, std::string &out) {
  // A null text is replaced by an empty one, so it must come with length 0, or the encoder would
  // read past that empty text.
  if (encoding == BVSFile::kUTF16) return EncodeUTF16(text != nullptr ? text : L"", length, out);
  EString bytes;
  if (EString::StoreEncodedText(bytes, EWideString::FromChars(text != nullptr ? text : L"", length),
                                static_cast<int>(encoding)) != nullptr) {
    return false;
  }
  out.assign(bytes.GetText() != nullptr ? bytes.GetText() : "", bytes.GetLength());
  return true;
}

bool DecodeText(const std::string &bytes, uint32_t encoding, EWideString &out) {
  if (encoding == BVSFile::kUTF16) {
    // The units are taken in host order, which matches the stored order on a little-endian
    // machine. The division would drop an odd last byte, but ReadLine appends whole units and
    // ReadValue refuses an odd count.
    std::vector<char16_t> units(bytes.size() / 2);
    if (!units.empty()) std::memcpy(units.data(), bytes.data(), units.size() * 2);
    return DecodeUTF16ToWide(units.data(), static_cast<uint32_t>(units.size()), out);
  }
  return DecodeEncodedText(bytes.data(), static_cast<uint32_t>(bytes.size()), static_cast<int>(encoding), out) ==
         nullptr;
}

std::wstring DecimalText(int64_t value) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
  return std::wstring(digits, digits + std::strlen(digits));
}

std::wstring RealText(double value) {
  const EWideString text(value, 0);
  return text.GetText() != nullptr ? text.GetText() : L"";
}

// Every character takes at most four bytes in any of the File's encodings: more bytes than
// this cannot decode to a text within the string length limit.
uint64_t MaxTextBytes() { return uint64_t{SSystem::MaxScriptStringUnits()} * 4; }

// Bytes left between the stream's position and its end.
uint64_t BytesLeft(BSLFileObject *stream) {
  const uint64_t length = stream->GetLargeLength();
  const uint64_t position = stream->GetLargePosition();
  // A position at or past the end gives 0; the bare unsigned subtraction would wrap to a huge
  // count and undo the limit ReadValue builds on it.
  return position < length ? length - position : 0;
}

// Copies up to `length` bytes between streams block by block; stops at a short block.
uint64_t CopyBlocks(BSLFileObject *from, BSLFileObject *to, int64_t length) {
  // A negative length has to stop here, since the cast to unsigned below would make it a huge
  // count.
  if (length <= 0) return 0;
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kCopyBlock]);
  if (block == nullptr) return 0;
  uint64_t done = 0;
  while (done < static_cast<uint64_t>(length)) {
    const uint64_t want = std::min(kCopyBlock, static_cast<uint64_t>(length) - done);
    const uint64_t got = from->Read(block.get(), want);
    // A short read is still written out before the loop ends, so the tail of the source is copied.
    // The result counts bytes written, not bytes read.
    const uint64_t put = got > 0 ? to->Write(block.get(), got) : 0;
    done += put;
    if (got != want || put != got) break;
  }
  return done;
}

}  // namespace

const char *BVSFile::ReadLine(BVSContextServices *, BVSObject *target) {
  if (current_ == nullptr || (openFlags_ & BVSFile::kOpenRead) == 0) return BVSContext::ResultCode(1);
  const uint32_t unit = encoding_ == kUTF16 ? 2 : 1;
  std::string bytes;
  for (;;) {
    char piece[2];
    const uint64_t got = current_->Read(piece, unit);
    // The end of the stream closes a line as a line break does, so a last line without a break is
    // still delivered; a call made at the end goes on with zero bytes.
    if (got == 0) break;
    if (got < unit) return kTruncatedUTF16;
    // In UTF-16 both bytes are tested: U+010A also has 0x0A as its low byte, but its high byte
    // 0x01 keeps it in the line.
    if (piece[0] == '\n' && (unit == 1 || piece[1] == 0)) break;
    // A file of one endless line must not fill memory: past the limit the line is refused.
    if (bytes.size() >= MaxTextBytes()) {
      SSystem::NoteScriptLimitReached(SSystem::ScriptLimit::kStringUnits, SSystem::ScriptLanguage::kLindrel);
      return BVSString::kOutOfMemory;
    }
    bytes.append(piece, unit);
  }
  // One carriage return before the break is dropped, so "ab\r\n" reads as "ab". Since bytes holds
  // whole units, stepping back by one unit lands on the last character's low byte.
  if (bytes.size() >= unit && bytes[bytes.size() - unit] == '\r' && (unit == 1 || bytes.back() == 0)) {
    bytes.resize(bytes.size() - unit);
  }
  EWideString text;
  if (!DecodeText(bytes, encoding_, text)) return BVSContext::ResultCode(1);
  if (!BVSString::FitsLengthLimit(text.GetLength())) return BVSString::kOutOfMemory;
  // The target is looked at after the line has been consumed, so a target of the wrong kind gets
  // kInvalidTextTarget with the stream already on the next line.
  BVSObject *value = FollowReferences(target);
  switch (value != nullptr ? value->GetKind() : -1) {
    case BVSKind::kInteger: {
      EStreamWideString stream(text.GetText());
      static_cast<BVSInteger *>(value)->SetValue(stream.ReadInteger(0));
      return nullptr;
    }
    case BVSKind::kReal: {
      EStreamWideString stream(text.GetText());
      static_cast<BVSReal *>(value)->SetValue(stream.ReadRealNumber(0));
      return nullptr;
    }
    case BVSKind::kString:
      static_cast<BVSString *>(value)->Stream() = text.GetText();
      return nullptr;
    default:
      return kInvalidTextTarget;
  }
}

uint64_t BVSFile::WriteLine(BVSObject *source) {
  if (current_ == nullptr || (openFlags_ & BVSFile::kOpenWrite) == 0) return 0;
  BVSObject *value = FollowReferences(source);
  std::wstring text;
  switch (value != nullptr ? value->GetKind() : -1) {
    case BVSKind::kInteger:
      text = DecimalText(static_cast<BVSInteger *>(value)->GetValue());
      break;
    case BVSKind::kReal:
      text = RealText(static_cast<BVSReal *>(value)->GetValue());
      break;
    case BVSKind::kString: {
      auto *string = static_cast<BVSString *>(value);
      text.assign(string->GetText() != nullptr ? string->GetText() : L"", string->GetLength());
      break;
    }
    case BVSKind::kPointerReference: {
      const int32_t type = static_cast<BVSPointerReference *>(value)->GetElementType();
      // Element types 5, 19 and 20 are fetched as reals and written in RealText's form; the others
      // go through ToInteger and come out as decimal digits.
      if (type == 5 || type == 19 || type == 20) {
        double real = 0;
        if (value->ToReal(&real) != nullptr) return 0;
        text = RealText(real);
      } else {
        int64_t integer = 0;
        if (value->ToInteger(&integer) != nullptr) return 0;
        text = DecimalText(integer);
      }
      break;
    }
    default:
      return 0;
  }
  text += L"\r\n";
  // The line, break included, is encoded before the stream is touched, so a text with no form in
  // the encoding writes nothing. The result is in bytes: 42 in UTF-16 returns 8 when fully
  // written.
  std::string bytes;
  if (!EncodeText(text.c_str(), static_cast<uint32_t>(text.size()), encoding_, bytes)) return 0;
  return current_->Write(bytes.data(), bytes.size());
}

uint64_t BVSFile::ReadValue(BVSObject *target, int64_t length) {
  if (current_ == nullptr || (openFlags_ & BVSFile::kOpenRead) == 0) return 0;
  BVSObject *value = FollowReferences(target);
  // A File target is caught before the kind switch and means a block copy from this File's
  // position to the other's, which must be open for writing.
  if (auto *other = dynamic_cast<BVSFile *>(value)) {
    BSLFileObject *to = other->current_;
    if (to == nullptr || (other->openFlags_ & BVSFile::kOpenWrite) == 0) return 0;
    return CopyBlocks(current_, to, length);
  }
  switch (value != nullptr ? value->GetKind() : -1) {
    case BVSKind::kInteger: {
      uint64_t bits = 0;
      const uint64_t got = current_->Read(&bits, IntegerWidth(length));
      // bits starts at zero and fills from its low byte, so narrow reads are zero-extended: four
      // bytes FF give 4294967295, not -1. The target is set after a short read too, unlike in the
      // real case below.
      static_cast<BVSInteger *>(value)->SetValue(static_cast<int64_t>(bits));
      return got;
    }
    case BVSKind::kReal: {
      // Lengths 4 to 7 take a four-byte float; 0 and below, or 8 and above, take an eight-byte
      // double. Lengths 1 to 3 fit neither and leave the stream where it is.
      if (length >= 1 && length <= 3) return 0;
      if (length >= 4 && length <= 7) {
        float single = 0;
        const uint64_t got = current_->Read(&single, 4);
        if (got == 4) static_cast<BVSReal *>(value)->SetValue(single);
        return got;
      }
      double real = 0;
      const uint64_t got = current_->Read(&real, 8);
      if (got == 8) static_cast<BVSReal *>(value)->SetValue(real);
      return got;
    }
    case BVSKind::kString: {
      // The length counts encoded bytes, not characters. Zero is refused in UTF-16, while in the
      // other encodings it goes on with zero bytes.
      if (encoding_ == kUTF16 ? length < 1 : length < 0) return 0;
      uint64_t want = static_cast<uint64_t>(length);
      if (encoding_ == kUTF16) want = (want + 1) & ~uint64_t{1};
      // The buffer never exceeds what the stream still holds, whatever the script asked.
      want = std::min(want, BytesLeft(current_));
      if (want > MaxTextBytes()) {
        SSystem::NoteScriptLimitReached(SSystem::ScriptLimit::kStringUnits,
                                        SSystem::ScriptLanguage::kLindrel);
        return 0;
      }
      std::string bytes;
      try {
        bytes.resize(want);
      } catch (const std::bad_alloc &) {
        return 0;
      }
      const uint64_t got = want > 0 ? current_->Read(bytes.data(), want) : 0;
      // The cut to the bytes left can make the count odd again, as with 3 bytes left for a request
      // of 4. The target then keeps its value, though the stream has moved.
      if (encoding_ == kUTF16 && got % 2 != 0) return 0;
      bytes.resize(got);
      EWideString text;
      if (!DecodeText(bytes, encoding_, text) || !BVSString::FitsLengthLimit(text.GetLength())) return 0;
      static_cast<BVSString *>(value)->Stream() = text.GetText();
      return got;
    }
    case BVSKind::kPointer: {
      // LockMemory takes a 32-bit length: a larger one would be changed by the cast, and the Read
      // below could run past the locked range.
      if (length < 0 || length > INT32_MAX) return 0;
      void *memory = value->LockMemory(0, static_cast<int32_t>(length), true);
      if (memory == nullptr) return 0;
      const uint64_t got = current_->Read(memory, static_cast<uint64_t>(length));
      value->UnlockMemory(0, static_cast<int32_t>(length), memory, true);
      return got;
    }
    default:
      return 0;
  }
}

uint64_t BVSFile::WriteValue(BVSObject *source, int64_t length) {
  if (current_ == nullptr || (openFlags_ & BVSFile::kOpenWrite) == 0) return 0;
  BVSObject *value = FollowReferences(source);
  // The mirror of ReadValue's File case: here the other File is the source and must be open for
  // reading.
  if (auto *other = dynamic_cast<BVSFile *>(value)) {
    BSLFileObject *from = other->current_;
    if (from == nullptr || (other->openFlags_ & BVSFile::kOpenRead) == 0) return 0;
    return CopyBlocks(from, current_, length);
  }
  switch (value != nullptr ? value->GetKind() : -1) {
    case BVSKind::kInteger: {
      const uint64_t bits = static_cast<uint64_t>(static_cast<BVSInteger *>(value)->GetValue());
      // The low bytes go out and the higher ones are dropped: 70000 is 0x11170, so width 2 writes
      // 70 11, which reads back as 4464.
      return current_->Write(&bits, IntegerWidth(length));
    }
    case BVSKind::kReal: {
      const double real = static_cast<BVSReal *>(value)->GetValue();
      // The width rule is the one in ReadValue, so a real reads back with the length it was
      // written with; 4 to 7 narrows it to float precision.
      if (length >= 1 && length <= 3) return 0;
      if (length >= 4 && length <= 7) {
        const float single = static_cast<float>(real);
        return current_->Write(&single, 4);
      }
      return current_->Write(&real, 8);
    }
    case BVSKind::kString: {
      auto *string = static_cast<BVSString *>(value);
      std::string bytes;
      if (!EncodeText(string->GetText(), string->GetLength(), encoding_, bytes) || bytes.empty()) return 0;
      uint64_t count = bytes.size();
      // A length of 1 or more caps the encoded bytes, while 0 or less writes them all. "AB" in
      // UTF-16 is 4 bytes: length 2 writes just the A, and length 10 writes 4 with no padding.
      if (length >= 1 && static_cast<uint64_t>(length) < count) count = static_cast<uint64_t>(length);
      return current_->Write(bytes.data(), count);
    }
    case BVSKind::kPointer: {
      if (length < 0 || length > INT32_MAX) return 0;
      void *memory = value->LockMemory(0, static_cast<int32_t>(length), false);
      if (memory == nullptr) return 0;
      const uint64_t put = current_->Write(memory, static_cast<uint64_t>(length));
      value->UnlockMemory(0, static_cast<int32_t>(length), memory, false);
      return put;
    }
    default:
      return 0;
  }
}
