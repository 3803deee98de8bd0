// The message box: shown by the host application, while the calling thread waits for the
// answer without holding the script runtime's system lock.
#pragma once

#include <cstdint>

namespace SSystem {

// Button sets.
enum : uint32_t {
  kMessageBoxOk = 0,
  kMessageBoxOkCancel = 1,
  kMessageBoxYesNo = 2,
  kMessageBoxYesNoCancel = 3,
  kMessageBoxRetryCancel = 4,
  kMessageBoxAbortRetryIgnore = 5,
};

// Answers.
enum : int32_t {
  kMessageBoxIdOk = 0,
  kMessageBoxIdCancel = 1,
  kMessageBoxIdYes = 2,
  kMessageBoxIdNo = 3,
  kMessageBoxIdRetry = 4,
  kMessageBoxIdAbort = 5,
  kMessageBoxIdIgnore = 6,
};

// The id of the button pressed; -1 for a type above 5. When the host cannot be reached the
// answer is the box's own dismiss button (Cancel where the box has one).
int32_t MessageBox(const wchar_t *message, const wchar_t *caption, uint32_t type);

}  // namespace SSystem
