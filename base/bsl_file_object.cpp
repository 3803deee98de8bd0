#include "base/bsl_file_object.h"

#include <vector>

#include "base/e_wide_string.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BSLFileObject, "BSLFileObject", BSLObject)

BSLFileObject::~BSLFileObject() = default;

int BSLFileObject::SetEndOfFile() { return 1; }

std::uint64_t BSLFileObject::GetLargeLength() { return GetLength(); }

std::uint64_t BSLFileObject::LargeSeek(std::int64_t offset, int origin) {
  return Seek(offset, origin);
}

std::uint64_t BSLFileObject::GetLargePosition() { return GetPosition(); }

BSLFileObject* BSLFileObject::OpenFile(const wchar_t*, std::uint32_t) { return nullptr; }

bool BSLFileObject::WriteWideString(const EWideString& text) {
  const wchar_t* chars = text.GetText();
  const std::uint32_t length = text.GetLength();
  std::vector<std::uint8_t> units;
  units.reserve(std::size_t{length} * 2);
  auto put = [&units](std::uint32_t unit) {
    units.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    units.push_back(static_cast<std::uint8_t>(unit >> 8));
  };
  for (std::uint32_t i = 0; i < length; ++i) {
    const auto c = static_cast<std::uint32_t>(chars[i]);
    if (c > 0x10FFFF) return false;
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + (c & 0x3FF));
    } else {
      put(c);
    }
  }
  if (units.size() / 2 > 0xFFFFFFFFu) return false;
  const auto count = static_cast<std::uint32_t>(units.size() / 2);
  const std::uint8_t header[4] = {
      static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
      static_cast<std::uint8_t>(count >> 16), static_cast<std::uint8_t>(count >> 24)};
  if (Write(header, sizeof header) != sizeof header) return false;
  if (units.empty()) return true;
  return Write(units.data(), units.size()) == units.size();
}
