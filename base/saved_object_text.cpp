#include "base/saved_object_text.h"

#include <vector>

#include "base/bsl_file_object.h"
#include "base/text_encoding.h"

void SavedObjectWriter::WriteText(const EWideString* text) {
  if (error != 0) return;
  if (file == nullptr) {
    error = 1;
    return;
  }
  const EWideString empty;
  if (!file->WriteWideString(text != nullptr ? *text : empty)) error = 1;
}

EWideString SavedObjectReader::ReadText() {
  EWideString result;
  if (error != 0) return result;
  if (file == nullptr) {
    error = 1;
    return result;
  }
  unsigned char head[4];
  std::uint32_t count = 0;
  if (file->Read(head, 4) != 4) {
    error = 1;
  } else {
    count = head[0] | std::uint32_t{head[1]} << 8 | std::uint32_t{head[2]} << 16 |
            std::uint32_t{head[3]} << 24;
    if (count > kMaxUnits) {
      error = 3;
      count = 0;
    }
  }
  if (error == 0) {
    // Refuse counts the rest of the file cannot hold before reading anything.
    const std::uint64_t length = file->GetLength();
    const std::uint64_t position = file->GetPosition();
    if (length < position || (length - position) / 2 < count) error = 1;
  }
  if (error == 0) {
    std::vector<unsigned char> bytes(std::size_t{count} * 2);
    if (count != 0 && file->Read(bytes.data(), bytes.size()) != bytes.size()) {
      error = 1;
    } else {
      std::vector<char16_t> units(count);
      for (std::uint32_t i = 0; i < count; ++i) {
        units[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
      }
      if (!DecodeUTF16ToWide(units.data(), count, result)) error = 1;
    }
  }
  if (error != 0) result.ReleaseBuffer();
  return result;
}
