// The channel through which the engine asks the host application to show a dialog: the host
// layer installs its hook at start-up; without one, dialogs cannot be shown.
#pragma once

#include <cstddef>
#include <cstdint>

namespace SSystem {

enum : uint32_t {
  kHostDialogDefaultButton = 0x1,
  kHostDialogCancelButton = 0x2,
};

struct HostDialogButton {
  uint32_t flags;     // kHostDialogDefaultButton, kHostDialogCancelButton
  int32_t id;         // the answer when this button is chosen
  const char *label;  // UTF-8
};
static_assert(sizeof(HostDialogButton) == 16);
static_assert(offsetof(HostDialogButton, label) == 8);

// Posts the dialog to the host and blocks until it answers; returns the chosen id, or -1
// when no session exists or it is stopping. Texts are UTF-8.
using HostDialogHook = int32_t (*)(const char *caption, const char *message,
                                   const HostDialogButton *buttons, uint32_t count);

// Installs the hook (null removes it) and returns the previous one.
HostDialogHook SetHostDialogHook(HostDialogHook hook);
HostDialogHook GetHostDialogHook();

}  // namespace SSystem
