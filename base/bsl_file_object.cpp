#include "base/bsl_file_object.h"

#include <bit>
#include <cstring>
#include <vector>

#include "base/e_wide_string.h"
#include "base/text_encoding.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BSLFileObject, "BSLFileObject", BSLObject)

BSLFileObject::~BSLFileObject() = default;

int BSLFileObject::SetEndOfFile() { return 1; }

std::uint64_t BSLFileObject::GetLargeLength() { return GetLength(); }

std::uint64_t BSLFileObject::SeekTarget(std::uint64_t position, std::uint64_t length, std::int64_t offset,
                                        int origin) {
  std::uint64_t base;
  switch (origin) {
    case kSeekBegin: base = 0; break;
    case kSeekCurrent: base = position; break;
    case kSeekEnd: base = length; break;
    default: return position;
  }
  if (offset < 0) {
    const std::uint64_t back = 0 - static_cast<std::uint64_t>(offset);
    return back > base ? 0 : base - back;
  }
  const auto forward = static_cast<std::uint64_t>(offset);
  return forward <= ~std::uint64_t{0} - base ? base + forward : position;
}

std::uint64_t BSLFileObject::LargeSeek(std::int64_t offset, int origin) {
  return Seek(offset, origin);
}

std::uint64_t BSLFileObject::GetLargePosition() { return GetPosition(); }

BSLFileObject* BSLFileObject::OpenFile(const wchar_t*, std::uint32_t) { return nullptr; }

bool BSLFileObject::WriteWideString(const EWideString& text) {
  return WriteWideChars(text.GetText(), text.GetLength());
}

bool BSLFileObject::WriteWideChars(const wchar_t* chars, std::uint32_t length) {
  // The count and then the units, in one write. Names are short, so most fit the local
  // buffer; an image writes thousands of them.
  constexpr std::uint32_t kLocalChars = 64;
  std::uint8_t local[4 + kLocalChars * 4];
  std::vector<std::uint8_t> heap;
  std::uint8_t* out = local;
  if (length > kLocalChars) {
    heap.resize(4 + std::size_t{length} * 4);
    out = heap.data();
  }
  const std::size_t bytes = StoreWideUnits(chars, length, out + 4);
  if (bytes == kNotUnicode) return false;
  const auto count = static_cast<std::uint32_t>(bytes / 2);
  out[0] = static_cast<std::uint8_t>(count);
  out[1] = static_cast<std::uint8_t>(count >> 8);
  out[2] = static_cast<std::uint8_t>(count >> 16);
  out[3] = static_cast<std::uint8_t>(count >> 24);
  return Write(out, 4 + bytes) == 4 + bytes;
}

std::size_t BSLFileObject::StoreWideUnits(const wchar_t* chars, std::uint32_t length, std::uint8_t* units) {
  // Almost every name lies below U+10000: one unit a character, written in one pass; the
  // rare text above it is written again with its surrogate pairs.
  std::uint32_t seen = 0;
  for (std::uint32_t i = 0; i < length; ++i) {
    const auto c = static_cast<std::uint32_t>(chars[i]);
    seen |= c;
    const auto unit = static_cast<std::uint16_t>(c);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(units + 2 * i, &unit, 2);
    } else {
      units[2 * i] = static_cast<std::uint8_t>(unit);
      units[2 * i + 1] = static_cast<std::uint8_t>(unit >> 8);
    }
  }
  if (seen < 0x10000) return std::size_t{length} * 2;
  std::size_t bytes = 0;
  for (std::uint32_t i = 0; i < length; ++i) {
    const auto c = static_cast<std::uint32_t>(chars[i]);
    if (c < 0x10000) {
      units[bytes] = static_cast<std::uint8_t>(c);
      units[bytes + 1] = static_cast<std::uint8_t>(c >> 8);
      bytes += 2;
      continue;
    }
    if (c > 0x10FFFF) return kNotUnicode;
    const std::uint32_t high = 0xD800 + ((c - 0x10000) >> 10), low = 0xDC00 + (c & 0x3FF);
    units[bytes] = static_cast<std::uint8_t>(high);
    units[bytes + 1] = static_cast<std::uint8_t>(high >> 8);
    units[bytes + 2] = static_cast<std::uint8_t>(low);
    units[bytes + 3] = static_cast<std::uint8_t>(low >> 8);
    bytes += 4;
  }
  // The count is 32 bits.
  return bytes / 2 > 0xFFFFFFFFu ? kNotUnicode : bytes;
}

bool BSLFileObject::ReadWideString(EWideString& out) {
  std::uint8_t head[4];
  if (Read(head, sizeof head) != sizeof head) return false;
  const std::uint32_t count = head[0] | std::uint32_t{head[1]} << 8 |
                              std::uint32_t{head[2]} << 16 | std::uint32_t{head[3]} << 24;
  return ReadWideStringUnits(count, out);
}

bool BSLFileObject::ReadWideStringUnits(std::uint32_t count, EWideString& out) {
  // Refuse a count the rest of the file cannot hold before allocating for it.
  const std::uint64_t length = GetLargeLength();
  const std::uint64_t position = GetLargePosition();
  if (length < position || (length - position) / 2 < count) return false;
  if (count == 0) {
    EWideString empty;
    out = empty;
    return true;
  }
  std::vector<std::uint8_t> bytes(std::size_t{count} * 2);
  if (Read(bytes.data(), bytes.size()) != bytes.size()) return false;
  std::vector<char16_t> units(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    units[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  }
  return DecodeUTF16ToWide(units.data(), count, out);
}
