/*
 * Packs a list of values into bytes and unpacks bytes into an array, both steered by a template of
 * letters with counts. ParsePackTemplate first turns the whole text into items, so an unknown
 * letter fails before any data is touched. PackArrayToOctet walks items and elements side by side,
 * with PutNumber and PackText writing into a tOutput that enforces the size limit.
 * UnpackOctetToArray moves a byte position through the octet and adds what it reads to a new
 * array. In both, numeric letters are told apart by Width and the others go through a switch.
 */
#include "rxs2/classes/rxs_octet_pack.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "rxs2/classes/rxs_array.h"
#include "rxs2/classes/rxs_class_limits.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_limits.h"
#include "rxs2/core/rxs_message.h"

namespace RXS {

namespace {

// An item's Kind is an index into this string, so KindOf and LetterOf both depend on its order:
// 'a' is 0 and 'd' is 6.
constexpr char16_t kLetters[] = u"aAbBcCdfhHiIlLnNpPsSvVuwxX@m";
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int32_t KindOf(char16_t c) {
  for (int32_t i = 0; kLetters[i]; ++i)
    if (kLetters[i] == c) return i;
  return -1;
}

char16_t LetterOf(int32_t kind) { return kLetters[kind]; }

// Byte width of a numeric letter, 0 for the others.
int Width(char16_t c) {
  switch (c) {
    case u'c': case u'C': return 1;
    case u's': case u'S': case u'v': case u'n': return 2;
    case u'i': case u'I': case u'l': case u'L': case u'V': case u'N': case u'f': return 4;
    case u'd': return 8;
    default: return 0;
  }
}

[[noreturn]] void Throw(const tRXSMessage &m) { ThrowError(m.GetText()); }

// The pack output: never more bytes than a text may have units.
class tOutput {
 public:
  void Reserve(uint64_t more) {
    // Only checks the limit, before the vector grows; it allocates nothing itself.
    if (bytes_.size() + more > MaxStringUnits()) ThrowRangeError();
  }
  void Put(uint8_t b) {
    Reserve(1);
    bytes_.push_back(b);
  }
  void Fill(uint8_t b, uint64_t n) {
    Reserve(n);
    bytes_.insert(bytes_.end(), size_t(n), b);
  }
  // Clamped, so dropping more than was written leaves the output empty.
  void Drop(uint64_t n) { bytes_.resize(bytes_.size() - size_t(std::min<uint64_t>(n, bytes_.size()))); }
  size_t Size() const { return bytes_.size(); }
  const std::vector<uint8_t> &Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

void PutNumber(tOutput &out, char16_t letter, const tRXSVariant &v) {
  if (letter == u'f' || letter == u'd') {
    if (v.Type() == tRXSVariant::kObject || v.Type() == tRXSVariant::kOctet)
      ThrowVariantConvertError(v, tRXSVariant::kReal);
    double d = v.AsReal();
    uint8_t raw[8];
    if (letter == u'f') {
      float f = float(d);
      std::memcpy(raw, &f, 4);
      for (int i = 0; i < 4; ++i) out.Put(raw[i]);
    } else {
      std::memcpy(raw, &d, 8);
      for (int i = 0; i < 8; ++i) out.Put(raw[i]);
    }
    return;
  }
  if (v.Type() == tRXSVariant::kObject || v.Type() == tRXSVariant::kOctet)
    ThrowVariantConvertError(v, tRXSVariant::kInteger);
  // Only the low bytes are written, so 300 under 'C' gives 44.
  uint64_t x = uint64_t(v.AsInteger());
  int w = Width(letter);
  bool big = letter == u'n' || letter == u'N';
  // 'n' and 'N' write the high byte first: 0x1234 gives 12 34 under 'n' and 34 12 under 's'.
  for (int i = 0; i < w; ++i) out.Put(uint8_t(x >> (8 * (big ? w - 1 - i : i))));
}

tRXSString TextOf(const tRXSVariant &v) {
  if (v.Type() == tRXSVariant::kOctet) ThrowVariantConvertError(v, tRXSVariant::kString);
  return v.AsStringValue();
}

void PackText(tOutput &out, char16_t letter, int32_t count, const tRXSVariant &element) {
  tRXSString text = TextOf(element);
  const char16_t *t = text.c_str();
  uint32_t length = text.Length();
  switch (letter) {
    case u'a':
    case u'A': {
      // Each UTF-16 unit is cut to its low byte. The text "ab" gives 61 62 00 00 with "a4" and 61
      // 62 20 20 with "A4"; a longer text is cut to the count, and "*" takes it whole.
      if (count < 0) {
        out.Reserve(length);
        for (uint32_t i = 0; i < length; ++i) out.Put(uint8_t(t[i]));
        return;
      }
      uint32_t used = std::min<uint32_t>(uint32_t(count), length);
      out.Reserve(uint32_t(count));
      for (uint32_t i = 0; i < used; ++i) out.Put(uint8_t(t[i]));
      out.Fill(letter == u'a' ? 0x00 : 0x20, uint32_t(count) - used);
      return;
    }
    case u'b':
    case u'B': {
      // The count is in bits and is held to the text's length, so a larger one adds no padding
      // bytes.
      uint32_t n = count < 0 ? length : std::min<uint32_t>(uint32_t(count), length);
      uint8_t byte = 0;
      uint32_t i = 0;
      for (; i < n; ++i) {
        if (t[i] != u'0' && t[i] != u'1') Throw(RXSUnknownBitStringCharacter());
        // 'b' fills a byte from its lowest bit and 'B' from its highest: "101" gives 05 or A0.
        if (t[i] == u'1') byte |= letter == u'b' ? uint8_t(1u << (i % 8)) : uint8_t(0x80u >> (i % 8));
        if (i % 8 == 7) {
          out.Put(byte);
          byte = 0;
        }
      }
      if (i % 8) out.Put(byte);
      return;
    }
    case u'h':
    case u'H': {
      uint32_t n = count < 0 ? length : std::min<uint32_t>(uint32_t(count), length);
      uint8_t byte = 0;
      uint32_t i = 0;
      for (; i < n; ++i) {
        char16_t c = t[i];
        int digit = c >= u'0' && c <= u'9' ? c - u'0'
                    : c >= u'a' && c <= u'f' ? c - u'a' + 10
                    : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                             : -1;
        if (digit < 0) Throw(RXSUnknownHexStringCharacter());
        bool first = i % 2 == 0;
        // 'h' puts the first digit of a pair in the low half and 'H' in the high half: "1F" gives
        // F1 or 1F. An odd last digit leaves the other half zero.
        bool low = (letter == u'h') == first;
        byte |= low ? uint8_t(digit) : uint8_t(digit << 4);
        if (!first) {
          out.Put(byte);
          byte = 0;
        }
      }
      if (i % 2) out.Put(byte);
      return;
    }
    case u'm': {
      auto value = [](char16_t c) -> uint32_t {
        // Characters outside the alphabet, '=' included, count as 0. The zero character is kept
        // from strchr, which would match it with the string's terminator.
        const char *p = c < 256 && c ? std::strchr(kBase64, char(c)) : nullptr;
        return p ? uint32_t(p - kBase64) : 0;
      };
      if (length <= 3) return;
      out.Reserve(uint64_t(length) / 4 * 3);
      // Whole groups only: a shorter last group is left out.
      for (uint32_t g = 0; g + 4 <= length; g += 4) {
        uint32_t bits = value(t[g]) << 18 | value(t[g + 1]) << 12 | value(t[g + 2]) << 6 | value(t[g + 3]);
        // Padding shortens the output only in the last whole group: "TWE=" gives 4D 61 and drops
        // the third byte.
        bool last = g + 8 > length;
        out.Put(uint8_t(bits >> 16));
        if (!last || t[g + 2] != u'=') out.Put(uint8_t(bits >> 8));
        if (!last || (t[g + 2] != u'=' && t[g + 3] != u'=')) out.Put(uint8_t(bits));
      }
      return;
    }
    default: return;  // p, P: consume and write nothing
  }
}

std::string Base64(const uint8_t *p, uint64_t n) {
  std::string s;
  s.reserve(size_t((n + 2) / 3 * 4));
  for (uint64_t i = 0; i < n; i += 3) {
    uint32_t b = uint32_t(p[i]) << 16;
    if (i + 1 < n) b |= uint32_t(p[i + 1]) << 8;
    if (i + 2 < n) b |= p[i + 2];
    s += kBase64[(b >> 18) & 63];
    s += kBase64[(b >> 12) & 63];
    // '=' stands where the group has no byte left: the single byte 4D gives "TQ==".
    s += i + 1 < n ? kBase64[(b >> 6) & 63] : '=';
    s += i + 2 < n ? kBase64[b & 63] : '=';
  }
  return s;
}

void AppendText(iRXSDispatch2 *array, tRXSArrayNI *ni, const std::u16string &text) {
  tRXSVariant v;
  v.SetString(text.c_str());
  tRXSArrayObject::Add(array, ni, v);
}

}  // namespace

// The template "a3N*" gives {0, 3} and {15, -1}, and a letter without a count gets 1. A null text
// gives no items. Spaces are not letters and raise the error.
std::vector<tRXSPackItem> ParsePackTemplate(const char16_t *text) {
  std::vector<tRXSPackItem> items;
  if (!text) return items;
  for (const char16_t *p = text; *p;) {
    int32_t kind = KindOf(*p++);
    if (kind < 0) Throw(RXSUnknownPackUnpackTemplateCharcter());
    int32_t count = 1;
    if (*p == u'*') {
      count = -1;
      ++p;
    } else if (*p >= u'0' && *p <= u'9') {
      uint64_t n = 0;
      // A count past 32 bits is held at the largest; the sizes it asks for are refused later.
      for (; *p >= u'0' && *p <= u'9'; ++p) n = std::min<uint64_t>(n * 10 + uint64_t(*p - u'0'), INT32_MAX);
      count = int32_t(n);
    }
    items.push_back({kind, count});
  }
  return items;
}

int32_t PackArrayToOctet(tRXSVariant **params, int32_t numparams, const tRXSItems &elements,
                         tRXSVariant *result) {
  if (numparams < 1) return BadParamCount;
  if (params[0]->Type() != tRXSVariant::kString) return InvalidParam;
  // The template's and the elements' errors come whether or not the result is kept.
  tRXSVariant unused;
  if (!result) result = &unused;
  std::vector<tRXSPackItem> items = ParsePackTemplate(params[0]->StringRecord() ? params[0]->StringRecord()->Text()
                                                                                : nullptr);
  tOutput out;
  size_t e = 0, k = 0;
  // Ends as soon as items or elements run out, so items after the last element write nothing, not
  // even an 'x'.
  while (k < items.size() && e < elements.size()) {
    const tRXSPackItem &item = items[k];
    char16_t letter = LetterOf(item.Kind);
    size_t consumed = 0;
    if (Width(letter)) {
      size_t left = elements.size() - e;
      size_t n = item.Count < 0 ? left : std::min<size_t>(size_t(item.Count), left);
      for (size_t i = 0; i < n; ++i) PutNumber(out, letter, elements[e + i]);
      consumed = n;
      ++k;  // a numeric "*" took every remaining element at once
    } else {
      switch (letter) {
        case u'x':
          if (item.Count > 0) out.Fill(0, uint32_t(item.Count));
          break;
        case u'X':
          if (item.Count > 0) out.Drop(uint32_t(item.Count));
          break;
        case u'@':
          // '@' only pads up to the position; output that is already longer stays as it is.
          if (item.Count > 0 && out.Size() < size_t(item.Count)) out.Fill(0, size_t(item.Count) - out.Size());
          break;
        case u'u': Throw(RXSNotSupportedUuencode());
        case u'w': Throw(RXSNotSupportedBER());
        default:
          PackText(out, letter, item.Count, elements[e]);
          // A text item takes one element whatever its count. With "*" the item stays current
          // below, so "a*" goes on to take the remaining elements one after another.
          consumed = 1;
          break;
      }
      // "x*", "X*" and "@*" have no rest to measure: they do nothing and the template moves on.
      if (item.Count >= 0 || consumed == 0) ++k;
    }
    e += consumed;
  }
  // Having written no bytes gives null, not an empty octet.
  if (out.Size() == 0) {
    *result = tRXSVariant::Null();
  } else {
    result->SetOctet(tRXSOctetBlock::Create(out.Bytes().data(), uint32_t(out.Size())));
  }
  return Ok;
}

int32_t UnpackOctetToArray(const tRXSOctetBlock *octet, tRXSVariant **params, int32_t numparams,
                           tRXSVariant *result) {
  if (numparams < 1) return BadParamCount;
  if (params[0]->Type() != tRXSVariant::kString || !octet) return InvalidParam;
  tRXSVariant unused;
  if (!result) result = &unused;
  std::vector<tRXSPackItem> items = ParsePackTemplate(params[0]->StringRecord() ? params[0]->StringRecord()->Text()
                                                                                : nullptr);
  iRXSDispatch2 *array = CreateArrayObject();
  tRXSVariant made;
  made.SetObject(array, array);
  // Leaves the array to `made`, so a throw further down does not leak it; `result` is written only
  // at the very end.
  array->Release();
  tRXSArrayNI *ni = GetArrayNI(array);
  if (!ni) Throw(RXSSpecifyArray());
  const uint8_t *data = octet->Bytes;
  const int64_t end = octet->Length;
  // Positions in 64 bits: counts near 2^31 times a width never wrap.
  int64_t p = 0;
  // Items reached at or past the end add nothing, so the array may be shorter than the template
  // asks for, and an unsupported letter there raises nothing.
  for (size_t k = 0; k < items.size() && end > 0 && p < end; ++k) {
    char16_t letter = LetterOf(items[k].Kind);
    int64_t count = items[k].Count;
    int64_t left = end - p;
    if (int w = Width(letter)) {
      // "*" reads whole values only, while a given count also reads a cut-off last value with
      // zeros for its lost bytes: from 01 02 03, "S*" gives 513, and "S2" gives 513 and 3.
      if (count < 0) count = left / w;
      int64_t values = std::min<int64_t>(count, (left + w - 1) / w);
      for (int64_t i = 0; i < values; ++i) {
        uint8_t raw[8] = {};
        int64_t at = p + i * w;
        for (int b = 0; b < w && at + b < end; ++b) raw[b] = data[at + b];
        tRXSVariant v;
        // Joins n raw bytes, lowest first. The casts below decide the sign: FF FF is -1 under 's'
        // and 65535 under 'S'.
        auto le = [&](int n) {
          uint64_t x = 0;
          for (int b = n; b-- > 0;) x = x << 8 | raw[b];
          return x;
        };
        switch (letter) {
          case u'c': v.SetInteger(int8_t(raw[0])); break;
          case u'C': v.SetInteger(raw[0]); break;
          case u's': v.SetInteger(int16_t(le(2))); break;
          case u'S': case u'v': v.SetInteger(int64_t(le(2))); break;
          case u'n': v.SetInteger(int64_t(raw[0]) << 8 | raw[1]); break;
          case u'i': case u'l': v.SetInteger(int32_t(le(4))); break;
          case u'I': case u'L': case u'V': v.SetInteger(int64_t(le(4))); break;
          case u'N': v.SetInteger(int64_t(raw[0]) << 24 | int64_t(raw[1]) << 16 | int64_t(raw[2]) << 8 | raw[3]); break;
          case u'f': {
            float f;
            std::memcpy(&f, raw, 4);
            v.SetReal(f);
            break;
          }
          default: {
            double d;
            std::memcpy(&d, raw, 8);
            v.SetReal(d);
            break;
          }
        }
        tRXSArrayObject::Add(array, ni, v);
      }
      // Moves by the count asked for, not by the values read, so a count reaching past the end
      // stops the loop.
      p += count * w;
      continue;
    }
    switch (letter) {
      case u'a':
      case u'A': {
        if (count < 0) count = left;
        std::string text;
        // Zero bytes are left out wherever they stand, since one would end the text at c_str()
        // below: 61 00 62 gives "ab".
        for (int64_t i = 0; i < std::min(count, left); ++i)
          if (data[p + i]) text += char(data[p + i]);
        tRXSVariant v;
        tRXSVariantString *s = AllocVariantStringFromNarrow(text.c_str());
        if (s)
          v.SetStringRecord(s);
        else
          v.SetString(u"");
        tRXSArrayObject::Add(array, ni, v);
        p += count;
        break;
      }
      case u'b':
      case u'B': {
        if (count < 0) count = left * 8;
        std::u16string text;
        for (int64_t i = 0; i < std::min(count, left * 8); ++i) {
          uint8_t byte = data[p + i / 8];
          // The same bit order as in packing: 05 reads as "10100000" under 'b' and "00000101"
          // under 'B'.
          bool bit = letter == u'b' ? (byte >> (i % 8)) & 1 : (byte >> (7 - i % 8)) & 1;
          text += bit ? u'1' : u'0';
        }
        AppendText(array, ni, text);
        // Bits round up to whole bytes: "b3" reads three bits and moves one byte on.
        p += (count + 7) / 8;
        break;
      }
      case u'h':
      case u'H': {
        if (count < 0) count = left * 2;
        std::u16string text;
        for (int64_t i = 0; i < std::min(count, left * 2); ++i) {
          uint8_t byte = data[p + i / 2];
          // The byte 1F reads as "F1" under 'h' and "1F" under 'H'.
          bool low = (letter == u'h') == (i % 2 == 0);
          text += u"0123456789ABCDEF"[low ? byte & 15 : byte >> 4];
        }
        AppendText(array, ni, text);
        p += (count + 1) / 2;
        break;
      }
      // 'x' and 'X' with a count move from the current position, 'X' no further back than the
      // start; "x*" goes to the end, which finishes the loop. '@' with a count is measured from
      // the start and can return to bytes already read.
      case u'x': p = count < 0 ? end : p + count; break;
      case u'X': p = count < 0 ? 0 : std::max<int64_t>(0, p - count); break;
      case u'@': p = count < 0 ? left : count; break;
      case u'm': {
        std::string text = Base64(data + p, uint64_t(left));
        AppendText(array, ni, std::u16string(text.begin(), text.end()));
        // The text above took the rest of the octet whatever the count, so the walk ends here and
        // later items are not looked at.
        p = end;
        k = items.size();
        break;
      }
      case u'p': Throw(RXSNotSupportedUnpackLP());
      case u'P': Throw(RXSNotSupportedUnpackP());
      case u'u': Throw(RXSNotSupportedUuencode());
      default: Throw(RXSNotSupportedBER());
    }
  }
  *result = made;
  return Ok;
}

}  // namespace RXS
