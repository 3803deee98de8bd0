/*
 * Holds a script string as a token stream and, beside it, a UTF-16LE byte image that is built when
 * memory access asks for it. MakeImageCurrent encodes the text into the image and TakeUnits
 * decodes the image back. Between LockImage and UnlockImage the image leads, and MakeImageCurrent
 * leaves it alone. No flag marks a changed text: imageSource_ keeps the text the image was built
 * from, and a comparison finds the difference. Operators change stream_ in place or leave a truth
 * value through SetResult, and they return null for success or a message for failure.
 */
#include "lindrel/runtime/strings/bvs_string.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "base/bsl_file_object.h"
#include "base/e_stream_buffer.h"
#include "base/e_string.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/setup/member_names.h"
#include "lindrel/runtime/source/bvs_str_tag_array.h"
#include "system/memory/script_limits.h"
#include "lindrel/runtime/objects/script_type_part.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSString, "BVSString", BVSObject)

namespace {

const char kUndefinedOperation[] = "定義されていない String 型の演算です。";
// Compared with the byte count without the terminator. That count is even, so the largest accepted
// image holds 0xFFFFFFFF units.
constexpr uint64_t kMaxImageBytes = 0x1FFFFFFFFULL;

// Decodes UTF-16LE units: a high surrogate followed by a low one forms one character, every
// other unit (lone surrogates and zeros included) stands for itself.
bool DecodeUnits(const uint8_t *bytes, uint64_t units, EWideString &out) {
  // Keeps the count inside 32 bits, since the reserve below narrows it to uint32_t.
  if (units >= UINT32_MAX - 1) return false;
  EWideString text;
  // One character per unit is the worst case: a pair only makes the text shorter, so the loop
  // cannot pass the reserved storage.
  if (units != 0 && !text.Reserve(static_cast<uint32_t>(units))) return false;
  wchar_t *buffer = text.GetBuffer();
  uint32_t n = 0;
  for (uint64_t i = 0; i < units; ++i) {
    const uint32_t unit = bytes[2 * i] | uint32_t{bytes[2 * i + 1]} << 8;
    // The test of i + 1 keeps the look at the second unit inside the input, so a high surrogate at
    // the very end is stored as it is.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
      const uint32_t low = bytes[2 * i + 2] | uint32_t{bytes[2 * i + 3]} << 8;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // The bytes 3D D8 00 DE give the units 0xD83D and 0xDE00: (0x3D << 10) + 0x200 + 0x10000 =
        // 0x1F600. The result needs a wchar_t wider than 16 bits.
        buffer[n++] = static_cast<wchar_t>(((unit - 0xD800) << 10) + (low - 0xDC00) + 0x10000);
        ++i;
        continue;
      }
    }
    buffer[n++] = static_cast<wchar_t>(unit);
  }
  if (units != 0) text.SetLength(n);
  // The caller's text is replaced only here, so a failed decode leaves it as it was.
  out = static_cast<EWideString &&>(text);
  return true;
}

// A short read counts as failure; a count of zero succeeds without touching the file.
bool ReadExactly(BSLFileObject *file, void *buffer, uint64_t count) {
  return count == 0 || file->Read(buffer, count) == count;
}

}  // namespace

const char BVSString::kOutOfMemory[] = "メモリが不足しています。";

// A text exactly at the limit fits. A refusal also writes the log note, so ask only for a text
// that is really about to be built.
bool BVSString::FitsLengthLimit(uint64_t units) {
  if (units <= SSystem::MaxScriptStringUnits()) return true;
  SSystem::NoteScriptLimitReached(SSystem::ScriptLimit::kStringUnits, SSystem::ScriptLanguage::kLindrel);
  return false;
}

BVSString::BVSString(const wchar_t *text) : BVSObject(BVSKind::kString), stream_(text) {}

BVSString::~BVSString() { std::free(image_); }

BVSString *CreateString(BVSContextServices *context, const wchar_t *text) {
  // Only Strings have their kind, so the pooled object needs no class check.
  BVSObject *pooled = context != nullptr ? context->TakeTemporary(BVSKind::kString) : nullptr;
  if (pooled == nullptr) return new BVSString(text);
  auto *string = static_cast<BVSString *>(pooled);
  string->Stream() = text;
  return string;
}

// Sets the image size, allocating only when the capacity is passed; shrinking keeps the block.
// Growth is zero-filled from the old size, so going from 8 to 22 bytes clears bytes 8 to 21, even
// where an earlier, longer image left data. When realloc fails, the old block and both sizes stay
// valid. Success may move image_, which ends the use of pointers handed out before.
bool BVSString::ResizeImage(size_t bytes) {
  if (bytes > imageCapacity_) {
    auto *fresh = static_cast<uint8_t *>(std::realloc(image_, bytes));
    if (fresh == nullptr) return false;
    image_ = fresh;
    imageCapacity_ = bytes;
  }
  if (bytes > imageSize_) std::memset(image_ + imageSize_, 0, bytes - imageSize_);
  imageSize_ = bytes;
  return true;
}

bool BVSString::MakeImageCurrent() {
  // While locked, the buffer may hold writes that the text has not received yet; a rebuild would
  // overwrite them.
  if (bufferLocked_) return true;
  const uint32_t length = stream_.GetLength();
  const wchar_t *text = stream_.GetText();
  // A size of zero means no image. An empty text still has one of two bytes, the terminator, so
  // the two cases stay apart. The comparison goes by length, so zero characters inside the text
  // take part in it.
  if (imageSize_ != 0 && imageSource_.GetLength() == length &&
      std::wmemcmp(imageSource_.GetText(), text, length) == 0) {
    return true;
  }
  uint64_t units = 0;
  for (uint32_t i = 0; i < length; ++i) {
    const auto c = static_cast<uint32_t>(text[i]);
    // The unsigned cast sends negative characters here too. Nothing has been changed yet at this
    // point.
    if (c > 0x10FFFF) return false;
    units += c >= 0x10000 ? 2 : 1;
  }
  if (units * 2 > kMaxImageBytes) return false;
  // Drops the old image first: if the resize fails, the next call sees no image and does not take
  // old bytes for current ones.
  imageSize_ = 0;
  if (!ResizeImage(static_cast<size_t>(units * 2 + 2))) return false;
  size_t at = 0;
  auto put = [&](uint32_t unit) {
    image_[at++] = static_cast<uint8_t>(unit);
    image_[at++] = static_cast<uint8_t>(unit >> 8);
  };
  for (uint32_t i = 0; i < length; ++i) {
    const auto c = static_cast<uint32_t>(text[i]);
    if (c >= 0x10000) {
      // For 0x10400 the offset is 0x400: its upper bits give 1, so 0xD801, and its low ten bits
      // give 0, so 0xDC00.
      put(((c - 0x10000) >> 10) | 0xD800);
      put((c & 0x3FF) | 0xDC00);
    } else {
      put(c);
    }
  }
  // The terminator counts in imageSize_ but not in imageUnits_: three characters, one of them
  // above 0xFFFF, make 4 units and 10 bytes.
  put(0);
  imageUnits_ = units;
  imageSource_.AssignChars(text, length);
  return true;
}

// Decodes into a local text first, so a failure changes nothing. The read position is carried over
// the assignment, and imageSource_ receives the same text, which lets the image the units came
// from count as current. Setting imageUnits_ is left to the caller.
bool BVSString::TakeUnits(const uint8_t *bytes, uint64_t units) {
  EWideString decoded;
  if (!DecodeUnits(bytes, units, decoded)) return false;
  const uint32_t position = stream_.GetPosition();
  stream_.AssignChars(decoded.GetText(), decoded.GetLength());
  stream_.SetPosition(position);
  imageSource_.AssignChars(decoded.GetText(), decoded.GetLength());
  return true;
}

// Opens the image as a writable buffer of at least `capacity` units, never smaller than the text.
// A text of 3 units locked with capacity 10 gets 22 bytes, those after the text zero. A second
// lock is refused until UnlockImage succeeds.
bool BVSString::LockImage(int32_t capacity) {
  if (capacity < 0 || bufferLocked_ || !MakeImageCurrent()) return false;
  const uint64_t units = imageUnits_ > uint64_t(capacity) ? imageUnits_ : uint64_t(capacity);
  if (!ResizeImage(static_cast<size_t>(units * 2 + 2))) return false;
  bufferLocked_ = true;
  return true;
}

// Ends the lock by turning the buffer into the text. A length of zero or more is taken as given,
// zeros included; a negative one means up to the first zero unit, or the whole buffer when there
// is none. Every failure after the first check leaves the buffer locked with its contents intact.
bool BVSString::UnlockImage(int32_t length) {
  if (!bufferLocked_ || imageSize_ < 2) return false;
  // The last unit is the terminator: 22 bytes offer 10 units.
  const uint64_t available = imageSize_ / 2 - 1;
  uint64_t n = available;
  if (length >= 0) {
    if (uint64_t(length) > available) return false;
    n = uint64_t(length);
  } else {
    for (uint64_t i = 0; i < available; ++i) {
      if (image_[2 * i] == 0 && image_[2 * i + 1] == 0) {
        n = i;
        break;
      }
    }
  }
  if (!TakeUnits(image_, n)) return false;
  imageUnits_ = n;
  bufferLocked_ = false;
  // Ends the image after the accepted units. imageSize_ keeps the larger locked size, which is why
  // LockMemory measures an unlocked image by imageUnits_.
  image_[2 * n] = image_[2 * n + 1] = 0;
  return true;
}

// The descriptor borrows image_ and its length includes the terminator. It holds only until the
// image is next resized or the String goes.
BVSMovena2::SegmentDescriptor *BVSString::GetMemoryBlock(BVSMovena2::SegmentDescriptor &descriptor) {
  if (!MakeImageCurrent()) return nullptr;
  descriptor.base = 0;
  descriptor.length = static_cast<uint32_t>(imageSize_);
  descriptor.host = image_;
  return &descriptor;
}

const wchar_t *BVSString::GetTypeName() const { return L"String"; }

// Copies the stream alone: the copy builds its own image when asked and starts unlocked. Null when
// the object cannot be allocated.
BVSObject *BVSString::Duplicate() {
  auto *copy = new (std::nothrow) BVSString();
  if (copy != nullptr) copy->stream_ = stream_;
  return copy;
}

// Takes the text of a String directly, of a pointer by reading a zero-terminated string, and of
// other kinds through ToString. The source is released only on success; after a message it still
// belongs to the caller.
const char *BVSString::Assign(BVSContextServices *context, BVSObject *source) {
  BVSObject *object = FollowReferences(source);
  if (object == nullptr) return BVSMessage::kNoSource;
  // An instance of a script class derived from String gives its String part.
  if (BVSObject *typed = AsScriptType(object, L"String")) object = typed;
  if (object->GetKind() == BVSKind::kString) {
    // Assigning a String to itself, also through a reference, leaves the stream untouched.
    if (object != this) stream_ = static_cast<BVSString *>(object)->stream_;
  } else if (object->GetKind() == BVSKind::kPointer) {
    EWideString text;
    if (context == nullptr || !context->ReadNakedStringZ(text, object, 0)) {
      return "定義されていない文字列への型変換です";
    }
    stream_ = text.GetText();
  } else {
    EWideString text;
    if (const char *message = object->ToString(&text)) return message;
    stream_.AssignLine(text.GetText(), text.GetLength());
  }
  // Releases what was passed in, not the object found behind references.
  if (context != nullptr && source != this) context->ReleaseTemporary(source);
  return nullptr;
}

const char *BVSString::UnaryOperation(BVSContextServices *context, uint32_t code) {
  if (code == BVSOp::kPlus) return nullptr;
  if (code == BVSOp::kNegate) {
    wchar_t *text = stream_.GetBuffer();
    // Swaps from both ends inwards: for "abcd" i=0, j=4 swaps a and d, i=1, j=3 swaps b and c, and
    // i=2, j=2 stops. Empty and one-character texts swap nothing.
    for (uint32_t i = 0, j = stream_.GetLength(); text != nullptr && i + 1 < j; ++i, --j) {
      const wchar_t c = text[i];
      text[i] = text[j - 1];
      text[j - 1] = c;
    }
    return nullptr;
  }
  if (code == BVSOp::kLogicalNot) {
    // Truth is -1 or 0, and it goes out through SetResult; the text itself stays.
    SetResult(BVSInteger::Create(context, stream_.GetLength() == 0 ? -1 : 0, BVSInteger::kBoolean));
    return nullptr;
  }
  return "定義されていない String 型の単項演算子です。";
}

// Builds the whole result beside the text and assigns it last, so a refused size or a failed
// reserve leaves the text alone. "ab" times -2 gives "baba"; times 0 gives an empty text.
bool BVSString::Repeat(int32_t count) {
  const uint32_t length = stream_.GetLength();
  // Widening before the negation gives the magnitude for every int32_t: -3 becomes 3, and the
  // lowest value becomes 2147483648.
  const uint64_t times = count < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(count))
                                   : static_cast<uint64_t>(count);
  const uint64_t total = uint64_t{length} * times;  // |-2^31| fits: no overflow in 64 bits
  // Both limits apply: 1000 characters times 67109 is 67109000, past the 67108864 of
  // kMaxRepeatedUnits. The script limit is asked first, so passing it is logged.
  if (!FitsLengthLimit(total) || total > kMaxRepeatedUnits) return false;
  // A copy, because the reversal must not reach the original before the result is ready.
  EWideString unit = EWideString::FromChars(stream_.GetText(), length);
  if (count < 0) {
    wchar_t *u = unit.GetBuffer();
    for (uint32_t i = 0, j = length; u != nullptr && i + 1 < j; ++i, --j) {
      const wchar_t c = u[i];
      u[i] = u[j - 1];
      u[j - 1] = c;
    }
  }
  EWideString result;
  if (total != 0) {
    if (!result.Reserve(static_cast<uint32_t>(total))) return false;
    wchar_t *out = result.GetBuffer();
    for (uint64_t k = 0; k < times; ++k) std::wmemcpy(out + k * length, unit.GetText(), length);
    result.SetLength(static_cast<uint32_t>(total));
  }
  // By count: a zero character inside the text is one of its characters.
  stream_.AssignLine(result.GetText(), static_cast<uint32_t>(total));
  return true;
}

const char *BVSString::AppendText(const BVSString &other) {
  const uint32_t position = stream_.GetPosition();
  const uint32_t before = stream_.GetLength();
  const uint32_t added = other.GetLength();
  if (!FitsLengthLimit(uint64_t{before} + added)) return kOutOfMemory;
  stream_.AppendChars(other.GetText(), added);
  // The length shows whether the append went through; a shorter text than expected is reported as
  // out of memory.
  if (stream_.GetLength() != before + added) return kOutOfMemory;
  stream_.SetPosition(position);
  return nullptr;
}

// The operand's kind picks the branch, then the code picks the operation. Add and multiply change
// this text; the logical codes leave it and set a result. As in Assign, the operand is released
// only on success.
const char *BVSString::BinaryOperation(BVSContextServices *context, uint32_t code,
                                       BVSObject *operand) {
  BVSObject *object = FollowReferences(operand);
  if (object == nullptr) return BVSMessage::kNoSource;
  const bool own = stream_.GetLength() != 0;
  auto truth = [&](bool t) {
    SetResult(BVSInteger::Create(context, t ? -1 : 0, BVSInteger::kBoolean));
  };
  if (object->GetKind() == BVSKind::kString) {
    const auto *other = static_cast<BVSString *>(object);
    if (code == BVSOp::kAdd) {
      if (other != this) {
        if (const char *failed = AppendText(*other)) return failed;
      } else {
        const uint32_t position = stream_.GetPosition();
        const uint32_t before = stream_.GetLength();
        const uint32_t added = other->GetLength();
        if (!FitsLengthLimit(uint64_t{before} + added)) return kOutOfMemory;
        // Appending a text to itself reads it while it grows: from a copy.
        const EWideString copy = EWideString::FromChars(other->GetText(), added);
        stream_.AppendChars(copy.GetText(), copy.GetLength());
        if (stream_.GetLength() != before + added) return kOutOfMemory;
        stream_.SetPosition(position);
      }
    } else if (code == BVSOp::kLogicalAnd || code == BVSOp::kLogicalOr) {
      const bool theirs = other->GetLength() != 0;
      // Both sides are already evaluated, so there is no short circuit.
      truth(code == BVSOp::kLogicalAnd ? own && theirs : own || theirs);
    } else {
      return kUndefinedOperation;
    }
  } else if (object->GetKind() == BVSKind::kInteger) {
    const int64_t value = static_cast<BVSInteger *>(object)->GetValue();
    if (code == BVSOp::kMultiply) {
      // Only the low 32 bits count, read as signed: 4294967298 repeats twice, and 4294967295
      // becomes -1, which reverses the text.
      if (!Repeat(static_cast<int32_t>(static_cast<uint32_t>(value)))) return kOutOfMemory;
    } else if (code == BVSOp::kLogicalAnd || code == BVSOp::kLogicalOr) {
      truth(code == BVSOp::kLogicalAnd ? own && value != 0 : own || value != 0);
    } else {
      return kUndefinedOperation;
    }
  } else if (code == BVSOp::kAdd) {
    EWideString text;
    if (const char *message = object->ToString(&text)) return message;
    const uint32_t before = stream_.GetLength();
    if (!FitsLengthLimit(uint64_t{before} + text.GetLength())) return kOutOfMemory;
    stream_.AppendChars(text.GetText(), text.GetLength());
    if (stream_.GetLength() != before + text.GetLength()) return kOutOfMemory;
  } else if (code == BVSOp::kMultiply) {
    int64_t value = 0;
    if (const char *message = object->ToInteger(&value)) return message;
    if (!Repeat(static_cast<int32_t>(static_cast<uint32_t>(value)))) return kOutOfMemory;
  } else {
    return kUndefinedOperation;
  }
  if (context != nullptr && operand != this) context->ReleaseTemporary(operand);
  return nullptr;
}

const char *BVSString::Compare(BVSContextServices *, int32_t *truth, uint32_t code,
                               BVSObject *operand) {
  BVSObject *object = FollowReferences(operand);
  if (object == nullptr) return "比較元オブジェクトが存在しません。";
  if (object->GetKind() != BVSKind::kString) return "定義されていない String 型の比較です。";
  const int32_t order = Order(*this, *static_cast<BVSString *>(object));
  // For a code past the last comparison, *truth stays as the caller set it.
  if (code > BVSOp::kGreaterEqual) return nullptr;
  *truth = CompareTruth(code, order) ? -1 : 0;
  return nullptr;
}

// A position past the end of the second text reads as zero. "abc" against "ab" meets 99 against 0
// and gives 1; "ab" against "abc" runs out at i = 2 and gives -1 from the negated 99. One zero
// character at the end therefore makes no difference. The subtraction is done in 64 bits, where
// two 32-bit values cannot overflow.
int32_t BVSString::Order(const BVSString &first, const BVSString &second) {
  const wchar_t *a = first.GetText();
  const wchar_t *b = second.GetText();
  const uint32_t n = first.GetLength(), m = second.GetLength();
  int64_t d = 0;
  uint32_t i = 0;
  for (; i < n; ++i) {
    const int64_t x = static_cast<int32_t>(a[i]);
    const int64_t y = i < m ? static_cast<int32_t>(b[i]) : 0;
    if (x != y) {
      d = x - y;
      break;
    }
  }
  if (i == n) d = n < m ? -static_cast<int64_t>(static_cast<int32_t>(b[n])) : 0;
  return d < 0 ? -1 : d > 0 ? 1 : 0;
}

namespace {

// A call site names its String member by a text of the running image, the same pointer each
// time it runs: the members found last are remembered by that pointer, so that a loop calling
// Find or Middle does not search the member names every time. A remembered index is taken only
// when the table's own name at it is the same text (names are unique in the table), so an entry
// that a pointer naming another text has left behind, or two threads writing one entry at once,
// cost a search and never a wrong member.
struct RememberedMember {
  std::atomic<const wchar_t *> name{nullptr};
  std::atomic<int32_t> index{-1};
};
constexpr uint32_t kRememberedMembers = 64;
RememberedMember g_rememberedMembers[kRememberedMembers];

// Folds the address into one of 64 slots: 0x1240 gives 0x248 ^ 0x9 = 0x241, slot 1. Names that
// share a slot replace each other.
RememberedMember &RememberedFor(const wchar_t *name) {
  const auto bits = reinterpret_cast<uintptr_t>(name);
  return g_rememberedMembers[((bits >> 3) ^ (bits >> 9)) % kRememberedMembers];
}

}  // namespace

const char *BVSString::ResolveMemberFunction(BVSContextServices *, int32_t *functionIndex,
                                            const wchar_t *name) {
  const BVSStrTagArray *names = BVSRuntime::MemberNames(BVSRuntime::MemberTable::kString);
  // Without a name or a table there is nothing to verify a remembered index against, so the plain
  // lookup answers alone.
  if (name == nullptr || names == nullptr) {
    return BVSRuntime::ResolveMember(BVSRuntime::MemberTable::kString, name, functionIndex);
  }
  RememberedMember &remembered = RememberedFor(name);
  // The pointer is a quick filter; the text comparison below decides. That is why relaxed loads
  // are enough.
  if (remembered.name.load(std::memory_order_relaxed) == name) {
    const int32_t index = remembered.index.load(std::memory_order_relaxed);
    const wchar_t *own = index >= 0 ? names->GetAt(static_cast<uint32_t>(index)) : nullptr;
    if (own != nullptr && std::wcscmp(own, name) == 0) {
      *functionIndex = index;
      return nullptr;
    }
  }
  const char *message = BVSRuntime::ResolveMember(BVSRuntime::MemberTable::kString, name, functionIndex);
  // Only a found member is remembered, so an unknown name is searched and reported anew each time.
  if (message == nullptr) {
    remembered.index.store(*functionIndex, std::memory_order_relaxed);
    remembered.name.store(name, std::memory_order_relaxed);
  }
  return message;
}

const char *BVSString::ToBoolean(int32_t *truth) {
  *truth = GetLength() != 0 ? -1 : 0;
  return nullptr;
}

// Counts characters, not UTF-16 units: 0x1F600 is one here and two in the image.
const char *BVSString::SizeOf(int64_t *size) {
  *size = GetLength();
  return nullptr;
}

const char *BVSString::ToInteger(int64_t *value) {
  const uint32_t position = stream_.GetPosition();
  // The stream's integer reader: its 32-bit reading, sign-extended.
  *value = stream_.ReadInteger(0);
  // Converting must not use up the script's own reading, so the position is put back, held within
  // the text.
  stream_.SetPosition(position < GetLength() ? position : GetLength());
  return nullptr;
}

const char *BVSString::ToReal(double *value) {
  const uint32_t position = stream_.GetPosition();
  *value = stream_.ReadRealNumber(0);
  stream_.SetPosition(position < GetLength() ? position : GetLength());
  return nullptr;
}

const char *BVSString::ToString(EWideString *text) {
  // The caller may pass this String's own stream, which already holds the text; assigning it from
  // its own buffer is avoided.
  if (text != &stream_) text->AssignChars(GetText(), GetLength());
  return nullptr;
}

// Gives a pointer into the image, valid until the image is resized. Writes through it reach the
// text only by UnlockMemory with forWrite or by UnlockImage.
void *BVSString::LockMemory(int32_t byteOffset, int32_t byteLength, bool) {
  if (byteOffset < 0 || byteLength < 0 || !MakeImageCurrent()) return nullptr;
  // A locked buffer is open to its full capacity, an unlocked image only up to its text; neither
  // range includes the terminator.
  const uint64_t size = bufferLocked_ ? imageSize_ - 2 : imageUnits_ * 2;
  // Subtracting after the offset check avoids overflow: with size 10 and offset 4, a length of 6
  // passes and 7 fails. An empty range at the very end is allowed.
  if (uint64_t(byteOffset) > size || uint64_t(byteLength) > size - byteOffset) return nullptr;
  return image_ + byteOffset;
}

void BVSString::UnlockMemory(int32_t byteOffset, int32_t byteLength, void *address, bool forWrite) {
  // While the buffer is locked, its contents become text in UnlockImage, not here.
  if (!forWrite || byteOffset < 0 || byteLength < 0 || bufferLocked_ || imageSize_ == 0) return;
  // Accepts only the address LockMemory would give for this offset now; if the image has moved
  // since, nothing is decoded.
  if (address != image_ + byteOffset) return;
  const uint64_t size = imageUnits_ * 2;
  if (uint64_t(byteOffset) > size || uint64_t(byteLength) > size - byteOffset) return;
  // Decodes the whole image, not just the range, so a surrogate pair crossing the edge of the
  // range is still joined.
  TakeUnits(image_, imageUnits_);
}

const char *BVSString::Serialize(BSLFileObject *file, BVSContextServices *) {
  const char *failed = "String save failed";
  // A text without a UTF-16 form is refused before anything reaches the file.
  if (!MakeImageCurrent() && !bufferLocked_) return failed;
  // Build from the text, not a locked buffer: the saved form is always the text.
  EWideString text = EWideString::FromChars(GetText(), GetLength());
  if (!file->WriteWideString(text)) return failed;
  const uint32_t position = stream_.GetPosition();
  // The order is text, read position, reserve hint, four bytes for each number; Deserialize reads
  // them in the same order.
  if (file->Write(&position, 4) != 4 || file->Write(&reserveHint_, 4) != 4) return failed;
  return nullptr;
}

const char *BVSString::Deserialize(BSLFileObject *file, BVSContextServices *) {
  const char *failed = "String load failed";
  uint32_t units = 0;
  if (file->Read(&units, 4) != 4) return failed;
  const uint64_t length = file->GetLength(), position = file->GetPosition();
  const uint64_t left = length > position ? length - position : 0;
  // Checks the count against the rest of the file before allocating: 100 units need 200 bytes, so
  // 150 remaining bytes fail here.
  if (uint64_t{units} * 2 > left) return failed;
  // malloc(0) may return null, which would look like a failure for an empty text.
  uint8_t *bytes = static_cast<uint8_t *>(std::malloc(units == 0 ? 1 : size_t{units} * 2));
  if (bytes == nullptr) return failed;
  const bool read = ReadExactly(file, bytes, uint64_t{units} * 2);
  EWideString text;
  const bool decoded = read && DecodeUnits(bytes, units, text);
  // Freed before the result is looked at, so success and failure share one release.
  std::free(bytes);
  if (!decoded) return failed;
  stream_.AssignLine(text.GetText(), text.GetLength());
  uint32_t savedPosition = 0;
  int32_t hint = 0;
  if (file->Read(&savedPosition, 4) != 4 || file->Read(&hint, 4) != 4) return failed;
  // A saved position past the end is moved to the end of the text.
  stream_.SetPosition(savedPosition < GetLength() ? savedPosition : GetLength());
  reserveHint_ = hint;
  // A saved hint grows storage only up to a cap: it is a wish, not a need.
  if (hint > 0 && uint32_t(hint) >= stream_.GetCapacity() && hint < kReserveHintCap) {
    // One more than the hint leaves room for the terminator.
    stream_.Reserve(static_cast<uint32_t>(hint) + 1);
  }
  return nullptr;
}

const char *BVSString::DumpObject(EStreamBuffer *out, uint32_t, BVSContextServices *) {
  const uint32_t length = GetLength();
  // Only the first 32 characters are shown, while the length printed is that of the whole text.
  EWideString head = EWideString::FromChars(GetText(), length < 32 ? length : 32);
  EString narrow(head.GetText(), -1);
  std::string text = "length = " + std::to_string(length) + ", \"";
  text.append(narrow.GetText(), narrow.GetLength());
  if (length > 32) text += "\xE2\x80\xA6";
  text += "\"";
  out->Write(text.data(), static_cast<uint32_t>(text.size()));
  return nullptr;
}

