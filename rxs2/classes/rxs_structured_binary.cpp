/*
 * Writes script values as tagged bytes, in a format close to MessagePack, and reads them back from
 * a buffer. A tag byte gives the kind, often with a small value or length inside it; wider fields
 * follow low byte first, and strings are UTF-16 units. Writers emit only headers for arrays and
 * maps, so the caller must write exactly the announced elements after them. Readers recurse
 * through ReadStructuredValue with one shared position, while the context carries the depth, the
 * Dictionary class and a top-level target that the first container takes.
 */
#include "rxs2/classes/rxs_structured_binary.h"

#include <cstring>

#include "rxs2/classes/rxs_array.h"
#include "rxs2/classes/rxs_dictionary.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_global_string_map.h"
#include "rxs2/core/rxs_message.h"
#include "rxs2/core/rxs_streams.h"

namespace RXS {

const uint8_t kStructuredMagic[8] = {'K', 'B', 'A', 'D', '1', '0', '0', 0};

namespace {

// A map entry is at least a one-unit key (three bytes) and a one-byte value.
constexpr uint64_t kSmallestMapEntry = 4;
// The member-table hint given for a map: the count announced, up to the largest table.
constexpr uint32_t kLargestMapHint = 1u << 18;

[[noreturn]] void ThrowReadError() { ThrowError(RXSReadError().GetText()); }

// A record of the other kind than the pending top-level target.
[[noreturn]] void ThrowWrongTopLevel() {
  // This call is expected to throw; the one after it keeps the [[noreturn]] promise if it should
  // come back.
  ThrowFromErrorCode(InvalidParam);
  ThrowReadError();
}

// Collects a tag and its field so that they go to the stream in one Write.
class tFields {
 public:
  void Byte(uint8_t b) { bytes_[size_++] = b; }
  // Low byte first whatever the platform: 0x1234 in two bytes is 34 12. Higher bytes are cut off,
  // so a negative value keeps its two's complement form in the chosen width.
  void Little(uint64_t v, int width) {
    for (int i = 0; i < width; ++i) Byte(uint8_t(v >> (8 * i)));
  }
  void WriteTo(BinaryStream *stream) const { stream->Write(bytes_, size_); }

 private:
  // One tag and an eight-byte field, the longest record built here; a longer one needs a larger
  // array.
  uint8_t bytes_[9];
  uint32_t size_ = 0;
};

void WriteCountedHeader(BinaryStream *stream, uint8_t small, uint8_t tag16, uint8_t tag32, uint32_t count) {
  tFields f;
  // Up to 15 the count sits in the tag: an array of 3 is 93, while one of 16 is DC 10 00.
  if (count <= 15) {
    f.Byte(uint8_t(small + count));
  } else if (count <= 0xFFFF) {
    f.Byte(tag16);
    f.Little(count, 2);
  } else {
    f.Byte(tag32);
    f.Little(count, 4);
  }
  f.WriteTo(stream);
}

void WriteString(BinaryStream *stream, const tRXSVariantString *record) {
  // Counted in UTF-16 units, not bytes: "ab" is A2 61 00 62 00. A null record is written like an
  // empty string.
  uint32_t n = record ? record->Length : 0;
  tFields f;
  if (n <= 31) {
    f.Byte(uint8_t(0xA0 + n));
  } else if (n <= 0xFF) {
    f.Byte(0xC4);
    f.Little(n, 1);
  } else if (n <= 0xFFFF) {
    f.Byte(0xC5);
    f.Little(n, 2);
  } else {
    f.Byte(0xC6);
    f.Little(n, 4);
  }
  f.WriteTo(stream);
  if (!n) return;
  std::vector<uint8_t> payload(size_t(n) * 2);
  const char16_t *text = record->Text();
  for (uint32_t i = 0; i < n; ++i) {
    payload[2 * i] = uint8_t(text[i]);
    payload[2 * i + 1] = uint8_t(text[i] >> 8);
  }
  stream->Write(payload.data(), uint32_t(payload.size()));
}

void WriteOctet(BinaryStream *stream, const tRXSOctetBlock *block) {
  uint32_t n = block ? block->Length : 0;
  tFields f;
  // Only lengths 0 to 5 have tags of their own, D4 to D9; six bytes begin with DA 06 00.
  if (n <= 5) {
    f.Byte(uint8_t(0xD4 + n));
  } else if (n <= 0xFFFF) {
    f.Byte(0xDA);
    f.Little(n, 2);
  } else {
    f.Byte(0xDB);
    f.Little(n, 4);
  }
  f.WriteTo(stream);
  if (n) stream->Write(block->Bytes, n);
}

// The tag follows the sign and the smallest width that holds the value: 100 is the single byte 64,
// 200 is CC C8 and -200 is D1 38 FF. Small negatives have no one-byte form here, so -1 is D0 FF.
void WriteInteger(BinaryStream *stream, int64_t v) {
  tFields f;
  if (v >= 0) {
    uint64_t u = uint64_t(v);
    if (u <= 0x7F) {
      f.Byte(uint8_t(u));
    } else if (u <= 0xFF) {
      f.Byte(0xCC);
      f.Little(u, 1);
    } else if (u <= 0xFFFF) {
      f.Byte(0xCD);
      f.Little(u, 2);
    } else if (u <= 0xFFFFFFFFu) {
      f.Byte(0xCE);
      f.Little(u, 4);
    } else {
      f.Byte(0xCF);
      f.Little(u, 8);
    }
  } else if (v >= -128) {
    f.Byte(0xD0);
    f.Little(uint64_t(v), 1);
  } else if (v >= -32768) {
    f.Byte(0xD1);
    f.Little(uint64_t(v), 2);
  } else if (v >= INT32_MIN) {
    f.Byte(0xD2);
    f.Little(uint64_t(v), 4);
  } else {
    f.Byte(0xD3);
    f.Little(uint64_t(v), 8);
  }
  f.WriteTo(stream);
}

uint64_t ReadLittle(const uint8_t *p, int width) {
  uint64_t v = 0;
  for (int i = width; i-- > 0;) v = (v << 8) | p[i];
  return v;
}

// A field of `width` bytes at `position`, which then moves past it.
uint64_t TakeField(const uint8_t *buffer, uint32_t length, uint32_t &position, int width) {
  // Summed in 64 bits so that a position near the 32-bit limit cannot wrap and pass the check.
  if (uint64_t(position) + uint64_t(width) > length) ThrowReadError();
  uint64_t v = ReadLittle(buffer + position, width);
  position += uint32_t(width);
  return v;
}

// The code units of a string payload, checked against the data; empty when the first unit is 0.
tRXSString TakeUnits(const uint8_t *buffer, uint32_t length, uint32_t count, uint32_t &position) {
  if (uint64_t(position) + uint64_t(count) * 2 > length) ThrowReadError();
  const uint8_t *p = buffer + position;
  // Cannot overflow, as the check above has shown that the payload fits the buffer. The position
  // moves before the early return below, so the next value is read from the right place even when
  // this text comes out empty.
  position += count * 2;
  if (count == 0 || (p[0] == 0 && p[1] == 0)) return tRXSString();
  CheckStringLength(count);
  tRXSVariantString *record = AllocVariantStringLength(count);
  char16_t *text = record->MutableText();
  // Put together byte by byte, so the payload needs no alignment and the host's byte order does
  // not matter.
  for (uint32_t i = 0; i < count; ++i) text[i] = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
  return tRXSString::Adopt(record);
}

class tNesting {
 public:
  // Counts one level of containers for as long as the object lives, which bounds the recursion
  // that nested data can cause.
  explicit tNesting(StructuredReadContext &context) : context_(context) {
    if (++context_.Depth > kMaxStructuredNesting) {
      // Undone by hand because the destructor does not run for an object whose constructor throws.
      --context_.Depth;
      ThrowReadError();
    }
  }
  ~tNesting() { --context_.Depth; }

 private:
  StructuredReadContext &context_;
};

// Passes the caller's reference on to `value`. The readers do this before reading elements, so a
// container left half filled by an exception is still released.
void TakeObject(tRXSVariant &value, iRXSDispatch2 *object) {
  value.SetObject(object, object);
  object->Release();
}

}  // namespace


void WriteStructuredArrayHeader(BinaryStream *stream, uint32_t count) {
  WriteCountedHeader(stream, 0x90, 0xDC, 0xDD, count);
}

// Each entry that follows is a string key and then its value; the reader refuses an empty key.
void WriteStructuredMapHeader(BinaryStream *stream, uint32_t count) {
  WriteCountedHeader(stream, 0x80, 0xDE, 0xDF, count);
}

// Stands for a null object and reads back as one; a void value has its own tag, C1.
void WriteStructuredNull(BinaryStream *stream) {
  const uint8_t tag = 0xC0;
  stream->Write(&tag, 1);
}

void WriteStructuredValue(BinaryStream *stream, const tRXSVariant &value) {
  switch (value.Type()) {
    case tRXSVariant::kVoid: {
      const uint8_t tag = 0xC1;
      stream->Write(&tag, 1);
      break;
    }
    // Nothing is written for an object, so the caller must handle it with the header and null
    // functions or the announced count will not hold.
    case tRXSVariant::kObject: break;
    case tRXSVariant::kString: WriteString(stream, value.StringRecord()); break;
    case tRXSVariant::kOctet: WriteOctet(stream, value.Octet()); break;
    case tRXSVariant::kInteger: WriteInteger(stream, value.Integer()); break;
    case tRXSVariant::kReal: {
      tFields f;
      f.Byte(0xCB);
      uint64_t bits;
      double d = value.Real();
      std::memcpy(&bits, &d, 8);
      f.Little(bits, 8);
      f.WriteTo(stream);
      break;
    }
  }
}

void ReadStructuredString(const uint8_t *buffer, uint32_t length, uint32_t count, uint32_t &position,
                          tRXSVariant &value) {
  tRXSString text = TakeUnits(buffer, length, count, position);
  // An empty text bypasses the global string map.
  if (text.IsEmpty()) {
    value.SetString(u"");
    return;
  }
  value.SetStringRecord(InternGlobalString(text).Detach());
}

void ReadStructuredOctet(const uint8_t *buffer, uint32_t length, uint32_t count, uint32_t &position,
                         tRXSVariant &value) {
  if (uint64_t(position) + count > length) ThrowReadError();
  const uint8_t *p = buffer + position;
  position += count;
  // A length of zero is stored as a null block, which WriteOctet writes as length 0 again.
  value.SetOctet(count ? tRXSOctetBlock::Create(p, count) : nullptr);
}

void ReadStructuredArray(StructuredReadContext &context, const uint8_t *buffer, uint32_t length, uint32_t count,
                         uint32_t &position, tRXSVariant &value) {
  // Every element takes at least one byte: a count past the bytes left is damage, refused
  // before anything is made.
  if (count > length - position) ThrowReadError();
  tNesting nesting(context);
  iRXSDispatch2 *target;
  if (context.TopArray) {
    target = context.TopArray;
    // Cleared on first use, so arrays nested inside this one are newly made. The added reference
    // is the one TakeObject gives up; the owner of the target keeps its own.
    context.TopArray = nullptr;
    target->AddRef();
  } else if (context.TopDictionary) {
    ThrowWrongTopLevel();
  } else {
    target = CreateArrayObject();
  }
  TakeObject(value, target);
  tRXSArrayNI *ni = GetArrayNI(target);
  if (!ni) ThrowFromErrorCode(NativeClassCrash);
  for (uint32_t i = 0; i < count; ++i) {
    tRXSVariant element;
    // False means the data ended before the announced count was reached.
    if (!ReadStructuredValue(context, buffer, length, position, element)) ThrowReadError();
    tRXSArrayObject::Add(target, ni, element);
  }
}

void ReadStructuredDictionary(StructuredReadContext &context, const uint8_t *buffer, uint32_t length,
                              uint32_t count, uint32_t &position, tRXSVariant &value) {
  // Refuses an impossible count before any table is sized by it: 10 entries need at least 40
  // bytes. The product is taken in 64 bits so that it cannot wrap.
  if (uint64_t(count) * kSmallestMapEntry > uint64_t(length - position)) ThrowReadError();
  tNesting nesting(context);
  iRXSDispatch2 *target;
  if (context.TopDictionary) {
    target = context.TopDictionary;
    context.TopDictionary = nullptr;
    target->AddRef();
    if (tRXSDictionaryNI *ni = GetDictionaryNI(target); ni && ni->Owner) ni->Owner->Rehash(count);
  } else if (context.TopArray) {
    ThrowWrongTopLevel();
  } else {
    // Looked up for the first map made and then kept in the context for the others.
    if (!context.DictionaryClass) context.DictionaryClass = PrivateDictionaryClass();
    tRXSVariant hint = tRXSVariant::FromInteger(count < kLargestMapHint ? count : kLargestMapHint);
    tRXSVariant *args[] = {&hint};
    target = nullptr;
    int32_t code = context.DictionaryClass->CreateNew(0, nullptr, nullptr, &target, 1, args, context.DictionaryClass);
    if (code < 0 || !target) ThrowFromErrorCode(code < 0 ? code : NativeClassCrash);
  }
  TakeObject(value, target);
  for (uint32_t i = 0; i < count; ++i) {
    if (position >= length) ThrowReadError();
    uint8_t tag = buffer[position++];
    uint32_t n;
    // A key must be a string, with its length in the tag or in a field of 1, 2 or 4 bytes for C4,
    // C5 and C6.
    if (tag >= 0xA0 && tag <= 0xBF)
      n = tag - 0xA0u;
    else if (tag >= 0xC4 && tag <= 0xC6)
      n = uint32_t(TakeField(buffer, length, position, 1 << (tag - 0xC4)));
    else
      ThrowReadError();
    tRXSString key = TakeUnits(buffer, length, n, position);
    tRXSVariant entry;
    bool read = ReadStructuredValue(context, buffer, length, position, entry);
    // A key whose first unit is 0 comes back empty from TakeUnits and is refused here as well.
    if (key.IsEmpty() || !read) ThrowReadError();
    int32_t code = target->PropSetByString(MemberFlag::MemberEnsure, key.Record(), &entry, target);
    if (code < 0) ThrowFromErrorCode(code);
  }
}

// Returns false only when no byte is left for a tag; other damage throws. The tests run upwards
// through the tag ranges, each relying on the ones before it, so their order matters.
bool ReadStructuredValue(StructuredReadContext &context, const uint8_t *buffer, uint32_t length, uint32_t &position,
                         tRXSVariant &value) {
  if (position >= length) return false;
  uint8_t tag = buffer[position++];
  auto field = [&](int width) { return TakeField(buffer, length, position, width); };
  if (tag <= 0x7F) {
    value.SetInteger(tag);
  } else if (tag <= 0x8F) {
    ReadStructuredDictionary(context, buffer, length, tag - 0x80u, position, value);
  } else if (tag <= 0x9F) {
    ReadStructuredArray(context, buffer, length, tag - 0x90u, position, value);
  } else if (tag <= 0xBF) {
    ReadStructuredString(buffer, length, tag - 0xA0u, position, value);
  } else if (tag >= 0xE0) {
    // Never written; read as the small negative integers they stand for in MessagePack.
    value.SetInteger(int8_t(tag));
  } else if (tag >= 0xD4 && tag <= 0xD9) {
    ReadStructuredOctet(buffer, length, tag - 0xD4u, position, value);
  } else {
    switch (tag) {
      case 0xC0: value.SetObject(nullptr, nullptr); break;
      case 0xC1: value.Clear(); break;
      case 0xC2: value.SetInteger(1); break;
      case 0xC3: value.SetInteger(0); break;
      // The length field is taken before the call and the position goes by reference, so the
      // payload is read from just behind the field.
      case 0xC4: ReadStructuredString(buffer, length, uint32_t(field(1)), position, value); break;
      case 0xC5: ReadStructuredString(buffer, length, uint32_t(field(2)), position, value); break;
      case 0xC6: ReadStructuredString(buffer, length, uint32_t(field(4)), position, value); break;
      // Four-byte reals are accepted, though WriteStructuredValue writes reals as CB with eight
      // bytes.
      case 0xCA: {
        uint32_t bits = uint32_t(field(4));
        float f;
        std::memcpy(&f, &bits, 4);
        value.SetReal(double(f));
        break;
      }
      case 0xCB: {
        uint64_t bits = field(8);
        double d;
        std::memcpy(&d, &bits, 8);
        value.SetReal(d);
        break;
      }
      case 0xCC: value.SetInteger(int64_t(field(1))); break;
      case 0xCD: value.SetInteger(int64_t(field(2))); break;
      case 0xCE: value.SetInteger(int64_t(field(4))); break;
      // Both tags carry the same 64 bits; WriteInteger uses CF for large positive values and D3
      // for those below INT32_MIN.
      case 0xCF:
      case 0xD3: value.SetInteger(int64_t(field(8))); break;
      // The narrowing cast brings the sign back: FF becomes -1, and 38 FF under D1 becomes -200.
      case 0xD0: value.SetInteger(int8_t(field(1))); break;
      case 0xD1: value.SetInteger(int16_t(field(2))); break;
      case 0xD2: value.SetInteger(int32_t(field(4))); break;
      case 0xDA: ReadStructuredOctet(buffer, length, uint32_t(field(2)), position, value); break;
      case 0xDB: ReadStructuredOctet(buffer, length, uint32_t(field(4)), position, value); break;
      case 0xDC: ReadStructuredArray(context, buffer, length, uint32_t(field(2)), position, value); break;
      case 0xDD: ReadStructuredArray(context, buffer, length, uint32_t(field(4)), position, value); break;
      case 0xDE: ReadStructuredDictionary(context, buffer, length, uint32_t(field(2)), position, value); break;
      case 0xDF: ReadStructuredDictionary(context, buffer, length, uint32_t(field(4)), position, value); break;
      default: ThrowReadError();  // 0xC7 to 0xC9
    }
  }
  return true;
}

}  // namespace RXS
