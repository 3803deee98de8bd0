/*
 * Turns a type number into a fixed button set, converts the texts and passes them to the host
 * hook. The system lock is given up completely around that blocking call and taken back to the
 * same depth afterwards. Failures come back as negative numbers and are turned into the set's
 * dismiss answer.
 */
#include "system/platform/message_box.h"

#include <string>

#include "system/platform/host_dialog.h"
#include "system/platform/utf8_text.h"
#include "system/thread/system_locks.h"

namespace SSystem {

namespace {

constexpr uint32_t kDefault = kHostDialogDefaultButton;
constexpr uint32_t kCancel = kHostDialogCancelButton;

struct ButtonSet {
  HostDialogButton buttons[3];
  uint32_t count;
};

// Indexed directly by the type, so the order must follow the kMessageBox button set values, and
// the range check in MessageBox must grow with the table.
const ButtonSet kButtonSets[6] = {
    {{{kDefault | kCancel, kMessageBoxIdOk, "OK"}}, 1},
    {{{kDefault, kMessageBoxIdOk, "OK"}, {kCancel, kMessageBoxIdCancel, "Cancel"}}, 2},
    {{{kDefault, kMessageBoxIdYes, "Yes"}, {kCancel, kMessageBoxIdNo, "No"}}, 2},
    {{{kDefault, kMessageBoxIdYes, "Yes"},
      {0, kMessageBoxIdNo, "No"},
      {kCancel, kMessageBoxIdCancel, "Cancel"}},
     3},
    {{{kDefault, kMessageBoxIdRetry, "Retry"}, {kCancel, kMessageBoxIdCancel, "Cancel"}}, 2},
    {{{kCancel, kMessageBoxIdAbort, "Abort"},
      {kDefault, kMessageBoxIdRetry, "Retry"},
      {0, kMessageBoxIdIgnore, "Ignore"}},
     3},
};

// The answer of a box that was dismissed rather than answered: its cancel button.
int32_t DismissAnswer(const ButtonSet &set) {
  for (uint32_t i = 0; i < set.count; ++i) {
    if (set.buttons[i].flags & kCancel) {
      return set.buttons[i].id;
    }
  }
  // Each set in the table marks a cancel button, so this serves only a set added without one.
  // Yes/No is dismissed as No, Abort/Retry/Ignore as Abort.
  return kMessageBoxIdCancel;
}

int32_t AskHost(const char *caption, const char *message, const ButtonSet &set) {
  HostDialogHook hook = GetHostDialogHook();
  if (!hook) {
    return -1;
  }
  try {
    return hook(caption, message, set.buttons, set.count);
  } catch (...) {
    // An exception passing through here would skip the lock restore in MessageBox.
    return -1;
  }
}

}  // namespace

int32_t MessageBox(const wchar_t *message, const wchar_t *caption, uint32_t type) {
  if (type > kMessageBoxAbortRetryIgnore) {
    return -1;
  }
  const ButtonSet &set = kButtonSets[type];
  const std::string message_utf8 = WideToUTF8Text(message);
  const std::string caption_utf8 = caption ? WideToUTF8Text(caption) : "RuxalTez Launcher";

  // Other threads may take the system lock while the host answers.
  const int32_t depth = UnlockAllSystem();
  const int32_t result = AskHost(caption_utf8.c_str(), message_utf8.c_str(), set);
  // A depth of 0 means there is nothing to take back.
  if (depth > 0 && SystemLock) {
    SystemLock->LockRestore(depth);
  }
  return result < 0 ? DismissAnswer(set) : result;
}

}  // namespace SSystem
