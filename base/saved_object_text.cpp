/*
 * Writes and reads length-prefixed wide strings through the file pointer, returning early when
 * error is already set, so that a caller can make several calls and test error once at the end.
 */
#include "base/saved_object_text.h"

#include "base/bsl_file_object.h"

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
    // Bytes 02 01 00 00 give 258 whatever the host's byte order.
    count = head[0] | std::uint32_t{head[1]} << 8 | std::uint32_t{head[2]} << 16 |
            std::uint32_t{head[3]} << 24;
    if (count > kMaxUnits) {
      error = 3;
      count = 0;
    }
  }
  if (error == 0 && !file->ReadWideStringUnits(count, result)) error = 1;
  if (error != 0) result.ReleaseBuffer();
  return result;
}
