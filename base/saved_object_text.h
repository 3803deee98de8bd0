// Wide strings in saved script objects: an unsigned 32-bit count of UTF-16 units followed
// by the little-endian units. Writer and reader keep a sticky error word: once it is set,
// later calls do nothing.
#pragma once

#include <cstdint>

#include "base/e_wide_string.h"

class BSLFileObject;

struct SavedObjectWriter {
  BSLFileObject* file = nullptr;
  std::uintptr_t error = 0;  // 0 = no error

  // Writes the text (null as the empty text); a failed write sets error 1.
  void WriteText(const EWideString* text);
};

struct SavedObjectReader {
  // Counts above this are refused (error 3) before anything is allocated.
  static constexpr std::uint32_t kMaxUnits = 8388608;

  BSLFileObject* file = nullptr;
  std::uintptr_t error = 0;  // 0 = no error, 1 = short or malformed data, 3 = too long

  // Reads one text; on any error the result is empty.
  EWideString ReadText();
};
